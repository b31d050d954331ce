#pragma once

#include "platform/platform.h"
#include "base/status.h"

#include <optional>
#include <string>

namespace glintdeck {

// A Wayland session, whichever window system the program itself was told to use. Arguments are the
// values of WAYLAND_DISPLAY and XDG_SESSION_TYPE, nullptr when unset.
bool isWaylandSession(const char* waylandDisplay, const char* sessionType);

// Why the X11 overlay stays off the screen in a Wayland session: there an X11 window's empty input
// shape need not become an empty input region of its XWayland surface (it does not on the XWayland
// of Debian 12), so the overlay would take every click from the desktop's own windows, and this
// platform has no desktop's own way to let them through. Nothing outside a Wayland session.
std::optional<OverlayWithheld> x11OverlayWithheld(const char* waylandDisplay, const char* sessionType);

// The program's windows are X11 windows (the overlay relies on what an X server gives a client:
// staying above other windows, covering the screen, an input shape) and it reads input the X11
// way, so in a Wayland session it runs through XWayland unless the user chose Qt's platform
// themselves. Arguments are the values of WAYLAND_DISPLAY, XDG_SESSION_TYPE and QT_QPA_PLATFORM,
// nullptr when unset.
bool runsThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* qtPlatform);

// Chooses Qt's xcb platform when runsThroughXWayland says so, from the process's environment.
// Returns the line for the log about it, or nothing.
std::string chooseX11WindowSystem();

// Whether the X display named by $DISPLAY can be opened.
Status checkX11Display();

} // namespace glintdeck
