#pragma once

namespace glintdeck {

// The ways the program runs on a Linux desktop. Each Wayland desktop lets an overlay through to its
// own windows (and lets a program hear the pointer and hold keys) only in a way of its own, so each
// one the program knows is a path of its own; every other desktop is reached through X11.
enum class DesktopPath {
    X11,           // an X11 session, or a Wayland desktop the program has no own way for
    KdeWayland,    // KDE Plasma's KWin in a Wayland session
    GnomeWayland,  // GNOME Shell in a Wayland session
};

// The path for a session described by the values of WAYLAND_DISPLAY, XDG_SESSION_TYPE,
// XDG_CURRENT_DESKTOP and QT_QPA_PLATFORM (null when unset). A user who chose Qt's X11 platform
// themselves gets the X11 path, as before there were other paths.
DesktopPath desktopPathFor(const char* waylandDisplay, const char* sessionType, const char* currentDesktop,
                           const char* qtPlatform);

// The path for this process's environment.
DesktopPath currentDesktopPath();

} // namespace glintdeck
