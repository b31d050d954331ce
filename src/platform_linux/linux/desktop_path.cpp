#include "linux/desktop_path.h"

#include "x11/window_system.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace glintdeck {

namespace {

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME"); a desktop is named by one of
// its entries, never by a part of one.
bool namesDesktop(const char* currentDesktop, const std::string& name) {
    if (!currentDesktop) return false;
    std::istringstream entries(currentDesktop);
    for (std::string entry; std::getline(entries, entry, ':');) {
        if (entry == name) return true;
    }
    return false;
}

} // namespace

DesktopPath desktopPathFor(const char* waylandDisplay, const char* sessionType, const char* currentDesktop,
                           const char* qtPlatform) {
    if (!isWaylandSession(waylandDisplay, sessionType)) return DesktopPath::X11;
    if (qtPlatform && std::string(qtPlatform).rfind("xcb", 0) == 0) return DesktopPath::X11;
    if (namesDesktop(currentDesktop, "KDE")) return DesktopPath::KdeWayland;
    if (namesDesktop(currentDesktop, "GNOME")) return DesktopPath::GnomeWayland;
    return DesktopPath::X11;
}

DesktopPath currentDesktopPath() {
    return desktopPathFor(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                          std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("QT_QPA_PLATFORM"));
}

} // namespace glintdeck
