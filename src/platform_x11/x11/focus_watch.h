#pragma once

#include "x11/xlib.h"

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;
struct xcb_get_property_reply_t;

namespace glintdeck {

// Knows whether a window that may have the keyboard is a password prompt, on a connection owned
// by someone else (a keyboard source), whose event queue feeds it through take(). It re-reads the
// windows only when an event says something changed, so an unchanged answer costs nothing.
//
// Two windows may have the keyboard, and either being a prompt hides keys: the window manager's
// _NET_ACTIVE_WINDOW (of each screen's root), and the top-level window of the input focus, on
// whichever screen it is. A prompt can take the focus
// without the window manager hearing of it, and a window manager can leave the property naming a
// window that is gone; the focus is asked in every case.
class FocusWatch {
public:
    // The root windows' events the watch needs; whoever owns the connection selects them on every
    // screen's root (with those of the other watches of the same connection) before making the watch.
    static constexpr long kRootEvents = PropertyChangeMask | FocusChangeMask;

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
    bool isRoot(XcbWindow window) const;
    std::vector<XcbWindow> activeWindows();
    XcbWindow inputFocus();
    XcbWindow topLevel(XcbWindow window);
    void watch(XcbWindow focus, std::vector<XcbWindow> tops);
    bool readIsPrompt(XcbWindow window);
    std::string decodeName(const xcb_get_property_reply_t* reply);

    Display* display_;
    xcb_connection_t* connection_;
    std::vector<XcbWindow> roots_;  // every screen's root: each may have a window manager of its own
    XcbAtom netActiveWindow_ = 0;
    XcbAtom netWmName_ = 0;
    XcbAtom wmState_ = 0;
    XcbAtom utf8String_ = 0;
    // The windows whose events are selected now, with their masks.
    std::vector<std::pair<XcbWindow, uint32_t>> watched_;
    XcbWindow focus_ = 0;  // the input focus, 0 for none
    std::vector<XcbWindow> tops_;  // the active windows and the focus's top-level, as far as known
    bool dirty_ = true;
    bool prompt_ = false;
};

} // namespace glintdeck
