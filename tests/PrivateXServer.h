#pragma once

#include <string>
#include <sys/types.h>

// An X server of this test process's own. Test processes run side by side, and
// on one shared server without a window manager a window of one process takes
// the focus from another's: the framework then dismisses the menu of the
// process no longer in front. With a server each, no process can see another's
// windows, focus or grabs.
//
// The server is a bare Xvfb, so it has no window manager, and with it no
// WM_PROTOCOLS atom until some client creates one. The framework only looks
// that atom up and then sets the property on every window it makes, which with
// atom 0 is an X error that ends the process. start() therefore creates the
// window manager's atoms and keeps one connection open, so that the server
// keeps them: it forgets its atoms when its last client leaves.
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();

    // Starts Xvfb and points DISPLAY at it. False when no server could start;
    // DISPLAY is then left as it was.
    bool start();

    const std::string& display() const noexcept { return name; }

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

private:
    void keepWindowManagerAtoms();

    pid_t server = -1;
    std::string name;
    void* xlib = nullptr;
    void* atomsConnection = nullptr; // held, so that the server keeps its atoms
};
