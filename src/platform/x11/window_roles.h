#pragma once

#include "base/status.h"

#include <cstdint>

namespace glintdeck {

// Marks the overlay's window, on the display named by $DISPLAY, as one that taskbars and pagers
// skip (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER), keeping the states already set, and as a
// desktop window (_NET_WM_WINDOW_TYPE_DESKTOP first, the types already set after it), around which
// compositors draw no shadow.
Status markX11OverlayWindow(std::uintptr_t window);

// Sets the input focus, on the display named by $DISPLAY, to the overlay's mapped window, stamped
// with the server's current time.
Status focusX11OverlayWindow(std::uintptr_t window);

} // namespace glintdeck
