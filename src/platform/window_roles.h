#pragma once

#include "shell/status.h"

#include <cstdint>

namespace glintdeck {

// What panels and pagers must know about the overlay that Qt's window flags cannot say on every
// window system: it is no application window, so no taskbar, window list or pager shows it.
// `window` is the native handle of a top-level window that is not shown yet; the marks last
// across hide and show.
Status markOverlayWindow(std::uintptr_t window);

} // namespace glintdeck
