// A bare X server, as the tests run under, has no window manager, and so no
// WM_PROTOCOLS atom until some client creates it. JUCE only looks that atom up
// and then sets the property on every window it makes, which with atom 0 is an
// X error that ends the process. Creating the atoms before any test runs lets
// components go on the desktop as they do on a real one.
//
// Test processes running side by side share the one server, and JUCE asks it
// about windows (the focused one among them) that another process may just
// have closed. A program built as an application ignores such errors, as JUCE
// sets it up to; a plug-in relies on its host for that, and here the test
// process is the host.

#include <dlfcn.h>

#include <initializer_list>

namespace
{
    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            void* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

            if (library == nullptr)
                return;

            using ErrorHandler = int (*) (void*, void*);
            using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

            const auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler"));

            if (openDisplay == nullptr || internAtom == nullptr || setErrorHandler == nullptr)
                return;

            setErrorHandler ([] (void*, void*) { return 0; });

            // Left open: the server forgets its atoms when its last client leaves.
            void* display = openDisplay (nullptr);

            if (display == nullptr)
                return;

            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" })
                internAtom (display, name, 0);
        }
    };

    const WindowManagerAtoms windowManagerAtoms;
} // namespace
