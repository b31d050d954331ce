#pragma once

#include "base/status.h"

#include <cstdint>
#include <vector>

namespace glintdeck {

// Marks the overlay's window, on the display named by $DISPLAY, as one that taskbars and pagers
// skip (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER), keeping the states already set, and as a
// desktop window (_NET_WM_WINDOW_TYPE_DESKTOP first, the types already set after it), around which
// compositors draw no shadow.
Status markX11OverlayWindow(std::uintptr_t window);

// Cuts, on the display named by $DISPLAY, the top-level windows that hold the viewable ones of
// `windows` (frames and their borders) out of the overlay's bounding shape, in the overlay's own
// device pixels: a compositor paints nothing of the overlay there, whatever the stacking. With
// none of them viewable over the overlay, the overlay gets back its unshaped bounding (it then
// follows the overlay's size again). The input shape, which makes the overlay click-through, is
// left alone.
Status cutX11OverlayAround(std::uintptr_t overlay, const std::vector<std::uintptr_t>& windows);

// The input focus as it was before the overlay took it: a window, or None or PointerRoot.
struct X11FocusBefore {
    unsigned long focus = 0;
    bool known = false;
};

// Sets the input focus, on the display named by $DISPLAY, to the overlay's mapped window, stamped
// with the server's current time. What had the focus is kept in `before`, unless it was the
// overlay itself (taken again while it holds the keyboard).
Status focusX11OverlayWindow(std::uintptr_t window, X11FocusBefore& before);
// Sets the input focus back to what `before` holds, if the overlay's window still has it: to that
// window if it is still mapped, else to the window under the pointer (PointerRoot), as a fresh
// server has it. Then `before` is spent.
Status returnX11Focus(std::uintptr_t window, X11FocusBefore& before);

} // namespace glintdeck
