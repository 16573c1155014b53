/*
 * Launches a private Xvfb as a forked child, reads its display number back through a pipe, and
 * points DISPLAY at it. Once it has a display, a connection opened through libX11 loaded at run
 * time interns the window manager atoms and stays open, so the server keeps them. The destructor
 * closes that connection first, then terminates and reaps the server.
 */
#include "PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr const char* screenGeometry = "1920x1440x24";
} // namespace

PrivateXServer::~PrivateXServer()
{
    if (atomsConnection != nullptr && xlib != nullptr)
        if (const auto closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (xlib, "XCloseDisplay")))
            closeDisplay (atomsConnection);

    // A server is only set after a successful fork and is reset to -1 when start fails, so only a
    // live child is killed.
    if (server > 0)
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
    }
}

bool PrivateXServer::start()
{
    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return false;

    const pid_t child = fork();

    if (child < 0)
    {
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        return false;
    }

    if (child == 0)
    {
        // The server goes with the test process, however the test process ends.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        close (pipeEnds[0]);

        // Standard output becomes the pipe, because -displayfd 1 below makes Xvfb report its
        // display number on descriptor 1.
        if (pipeEnds[1] != STDOUT_FILENO)
        {
            dup2 (pipeEnds[1], STDOUT_FILENO);
            close (pipeEnds[1]);
        }

        if (const int devNull = open ("/dev/null", O_WRONLY); devNull >= 0)
            dup2 (devNull, STDERR_FILENO);

        execlp ("Xvfb", "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screenGeometry,
                static_cast<char*> (nullptr));
        // Reached only when Xvfb cannot be executed; the closed pipe then yields no digits and
        // start fails.
        _exit (127);
    }

    // Closing the parent's write end lets read return end of file once the child exits without
    // writing.
    close (pipeEnds[1]);
    server = child;

    // Xvfb writes its display number and a line end once it accepts clients.
    std::string number;
    char c = 0;

    for (;;)
    {
        const auto got = read (pipeEnds[0], &c, 1);

        if (got < 0 && errno == EINTR)
            continue;

        // Stops at the line end, at end of file or an error, or after nine characters.
        if (got != 1 || c == '\n' || number.size() > 8)
            break;

        number += c;
    }

    close (pipeEnds[0]);

    if (number.empty())
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
        server = -1;
        return false;
    }

    name = ":" + number;
    setenv ("DISPLAY", name.c_str(), 1);
    keepWindowManagerAtoms();
    return true;
}

void PrivateXServer::keepWindowManagerAtoms()
{
    // Loading libX11 at run time means the tests need no link-time dependency on it; any failure
    // here just leaves the atoms uncreated.
    xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (xlib == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (xlib, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    atomsConnection = openDisplay (name.c_str());

    if (atomsConnection == nullptr)
        return;

    // An only_if_exists of 0 makes the server create each atom if it is missing.
    for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (atomsConnection, atom, 0);
}
