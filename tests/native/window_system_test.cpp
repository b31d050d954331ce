#include "platform/x11/window_system.h"

#include <gtest/gtest.h>

using namespace glintdeck;

TEST(WindowSystem, WaylandSessionsRunThroughXWaylandUnlessTheUserChoseQtsPlatform) {
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        const char* qtPlatform;
        bool xwayland;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},           // plain X11, nothing said
        {nullptr, "x11", nullptr, false},
        {"wayland-0", nullptr, nullptr, true},        // a Wayland display is enough
        {"wayland-1", "x11", nullptr, true},
        {nullptr, "wayland", nullptr, true},          // so is the session type
        {"", "wayland", nullptr, true},
        {"", "", nullptr, false},                     // empty counts as unset
        {"wayland-0", "wayland", "", true},
        {"wayland-0", "wayland", "wayland", false},   // the user's choice stands
        {"wayland-0", "wayland", "xcb", false},
        {nullptr, "wayland", "offscreen", false},
        {nullptr, "Wayland", nullptr, false},         // session types are lower case
        {nullptr, "tty", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runsThroughXWayland(c.waylandDisplay, c.sessionType, c.qtPlatform), c.xwayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / " << (c.sessionType ? c.sessionType : "(unset)")
            << " / " << (c.qtPlatform ? c.qtPlatform : "(unset)");
}
