#pragma once

#include "overlays/overlay_frame.h"
#include "shell/shell.h"

#include <optional>
#include <string>

namespace glintdeck {

// Places the overlay over the whole primary display, in physical pixels. Every failure is logged
// and start-up goes on with the overlay as it is. Returns the display it was placed on, if any.
std::optional<DisplayInfo> placeOverlay(Shell& shell, Window& overlay);

// Sizes and moves an overlay over `display`, logging the display and any failure. `main` writes
// the line it always wrote; another overlay names itself in it (`label`).
void placeOverlayOn(const DisplayInfo& display, Window& overlay, const std::string& label = {});

// The display of a query, or nothing with the reason logged.
std::optional<DisplayInfo> foundDisplay(const DisplayQuery& query);

bool sameDisplay(const DisplayInfo& a, const DisplayInfo& b);

// Whether a window placed on `display` still draws at that display's scale. While monitors come
// and go the toolkit may hand a window to another screen (one of its monitors gone for a moment)
// and keep it there once its own is back: its area is then scaled by the other screen's ratio,
// off its monitor, although its display never changed. A window that cannot tell counts as placed.
bool onDisplayScale(Window& window, const DisplayInfo& display);

// The frame of an overlay placed on `display`: the display's corner, and the window's own ratio
// (what its page's CSS pixels are made of), the display's where the window cannot tell.
OverlayFrame frameOf(Window& window, const DisplayInfo& display);

} // namespace glintdeck
