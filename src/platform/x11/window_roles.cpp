#include "platform/x11/window_roles.h"

#include "platform/x11/connection.h"
#include <X11/Xatom.h>

#include <memory>
#include <string>

namespace glintdeck {

namespace {

// Adds atoms to a window's _NET_WM_STATE, keeping those already there (the toolkit writes its
// own states into the same list when it maps the window and keeps what it finds).
void addStates(Display* display, Window window, Atom* states, int count) {
    const Atom property = XInternAtom(display, "_NET_WM_STATE", x11::kFalse);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Atom list[32];
    int have = 0;
    if (XGetWindowProperty(display, window, property, 0, 32, x11::kFalse, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* old = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < n && have < 32; ++i) list[have++] = static_cast<Atom>(old[i]);
    }
    if (data) XFree(data);
    for (int i = 0; i < count && have < 32; ++i) {
        bool present = false;
        for (int j = 0; j < have; ++j) present = present || list[j] == states[i];
        if (!present) list[have++] = states[i];
    }
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list),
                    have);
}

} // namespace

Status markX11OverlayWindow(std::uintptr_t id) {
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();
    const Window window = static_cast<Window>(id);
    // The window is the toolkit's, made on another connection: should it be gone already, that
    // is this request's failure, not the process's.
    x11::ErrorTrap trap(*connection);

    // Said for every tool that reads them (panels, pagers, window pickers), whether or not a
    // window manager manages the window.
    Atom skip[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", x11::kFalse),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", x11::kFalse)};
    addStates(display, window, skip, 2);

    // Applied before the toolkit's next request (the map) reaches the server.
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the overlay's window cannot be marked: X error " + std::to_string(error));
    return Status::success();
}

Status focusX11OverlayWindow(std::uintptr_t id) {
    auto opened = x11::Connection::open(nullptr);
    if (!opened) return Status::failure(opened.error());
    const std::unique_ptr<x11::Connection> connection = opened.takeValue();
    x11::ErrorTrap trap(*connection);
    // The toolkit stamps its focus request with the last time it heard from the server, which may
    // be older than a window manager's latest focus change: the server then ignores the request.
    // A window manager that refocuses its own client whenever a hotkey's grab starts (i3) stamps
    // that with its own last time, older than this one, so the server ignores it instead.
    XSetInputFocus(connection->display(), static_cast<Window>(id), RevertToParent, CurrentTime);
    if (const int error = trap.sync(); error != 0)
        return Status::failure("the overlay's window cannot take the keyboard: X error " + std::to_string(error));
    return Status::success();
}

} // namespace glintdeck
