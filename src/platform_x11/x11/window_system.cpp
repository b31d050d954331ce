#include "x11/window_system.h"

#include <cstdlib>
#include <cstring>

#include "x11/connection.h"

namespace glintdeck {

namespace {
bool given(const char* value) { return value && *value; }
} // namespace

bool isWaylandSession(const char* waylandDisplay, const char* sessionType) {
    return given(waylandDisplay) || (given(sessionType) && std::strcmp(sessionType, "wayland") == 0);
}

std::optional<OverlayWithheld> x11OverlayWithheld(const char* waylandDisplay, const char* sessionType) {
    if (!isWaylandSession(waylandDisplay, sessionType)) return std::nullopt;
    return OverlayWithheld{"in a Wayland session it would take every click from the desktop's own windows, and this "
                           "desktop has no way yet to let them through",
                           "log in to an X11 session to use the overlay"};
}

bool runsThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* qtPlatform) {
    // Qt takes an empty platform variable as unset, and so does this rule.
    if (given(qtPlatform)) return false;
    return isWaylandSession(waylandDisplay, sessionType);
}

std::string chooseX11WindowSystem() {
    if (!runsThroughXWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                             std::getenv("QT_QPA_PLATFORM")))
        return {};
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return "Wayland session: running through XWayland, so pointer, keys and hotkeys are seen only while an X11 "
           "window is under the pointer or focused";
}

Status checkX11Display() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return Status::failure("no X display: DISPLAY is not set");
    auto opened = x11::Connection::open(name);
    return opened ? Status::success() : Status::failure(opened.error());
}

} // namespace glintdeck
