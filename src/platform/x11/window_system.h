#pragma once

#include "platform/window_system.h"

namespace glintdeck {

// The overlay needs what only X11 gives a client (staying above other windows, covering the
// screen, letting clicks through) and reads input the X11 way, so in a Wayland session it runs
// through XWayland unless the user chose Qt's platform themselves. Arguments are the values of
// WAYLAND_DISPLAY, XDG_SESSION_TYPE and QT_QPA_PLATFORM, nullptr when unset.
bool runsThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* qtPlatform);

} // namespace glintdeck
