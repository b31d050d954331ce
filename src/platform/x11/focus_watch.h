#pragma once

#include "platform/x11/xlib.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace glintdeck {

// Knows whether the window that has the keyboard is a password prompt, on a connection owned by
// someone else (an input poller), whose event queue feeds it through take(). It re-reads the
// windows only when an event says something changed, so an unchanged answer costs nothing.
//
// The focused window is _NET_ACTIVE_WINDOW where the window manager sets it, else the input
// focus's top-level window. Requests about other clients' windows go through XCB, which hands a
// failed request's error back to the caller: a window can vanish at any moment, and Xlib would
// give that error to the process-wide error handler, whose default ends the process.
class FocusWatch {
public:
    explicit FocusWatch(Display* display);
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;

    // Looks at one event of the connection's queue; true when it was one of the watch's own.
    bool take(const XEvent& event);
    bool passwordPrompt();

private:
    using XcbWindow = uint32_t;
    using XcbAtom = uint32_t;

    void resolve();
    XcbWindow activeWindow();
    XcbWindow inputFocus();
    XcbWindow topLevel(XcbWindow window);
    void watch(XcbWindow focus, XcbWindow top);
    bool selectEvents(XcbWindow window, uint32_t mask);
    bool readIsPrompt(XcbWindow window);

    xcb_connection_t* connection_;
    XcbWindow root_;
    XcbAtom netActiveWindow_ = 0;
    XcbAtom netWmName_ = 0;
    XcbAtom wmState_ = 0;
    // The windows whose events are selected now, with their masks.
    std::vector<std::pair<XcbWindow, uint32_t>> watched_;
    XcbWindow focus_ = 0;  // the input focus when that decides, else 0
    XcbWindow top_ = 0;
    bool dirty_ = true;
    bool prompt_ = false;
};

} // namespace glintdeck
