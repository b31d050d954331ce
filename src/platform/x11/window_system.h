#pragma once

#include "shell/status.h"

#include <string>

namespace glintdeck {

// The overlay needs what only X11 gives a client (staying above other windows, covering the
// screen, letting clicks through) and reads input the X11 way, so in a Wayland session it runs
// through XWayland unless the user chose Qt's platform themselves. Arguments are the values of
// WAYLAND_DISPLAY, XDG_SESSION_TYPE and QT_QPA_PLATFORM, nullptr when unset.
bool runsThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* qtPlatform);

// Chooses Qt's xcb platform when runsThroughXWayland says so, from the process's environment.
// Returns the line for the log about it, or nothing.
std::string chooseX11WindowSystem();

// Whether the X display named by $DISPLAY can be opened.
Status checkX11Display();

} // namespace glintdeck
