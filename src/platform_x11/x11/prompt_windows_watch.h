#pragma once

#include "x11/xlib.h"

#include <cstdint>
#include <set>
#include <vector>

struct xcb_connection_t;

namespace glintdeck {

// Knows whether any window on any screen is a password prompt or a screen locker by its class,
// whichever window has the keyboard: a locker is an override-redirect window that no window
// manager announces and that may never take the focus, and a prompt may grab the keyboard while
// the focus stays on the terminal that asked for it.
//
// It follows the root's children as they are mapped and unmapped, on a connection owned by
// someone else whose event queue feeds it through take(), and reads a window's tree once, when it
// is mapped: a frame of a reparenting window manager holds the client a few levels down.
class PromptWindowsWatch {
public:
    // The root windows' events the watch needs; whoever owns the connection selects them on every
    // screen's root before making the watch, which then reads the windows already mapped.
    static constexpr long kRootEvents = SubstructureNotifyMask;

    explicit PromptWindowsWatch(Display* display);
    PromptWindowsWatch(const PromptWindowsWatch&) = delete;
    PromptWindowsWatch& operator=(const PromptWindowsWatch&) = delete;

    // Looks at one event of the connection's queue; true when it was one of the watch's own.
    bool take(const XEvent& event);
    bool anyMapped();

private:
    using XcbWindow = uint32_t;

    bool isRoot(XcbWindow window) const;
    XcbWindow rootChildHolding(XcbWindow window);
    bool holdsPromptOrLocker(XcbWindow top);
    bool viewable(XcbWindow window);

    xcb_connection_t* connection_;
    std::vector<XcbWindow> roots_;  // every screen's root
    std::set<XcbWindow> unread_;  // windows whose tree changed since the last question
    std::set<XcbWindow> found_;   // mapped children of the root that hold a prompt or a locker
};

} // namespace glintdeck
