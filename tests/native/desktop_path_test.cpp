#include "linux/desktop_path.h"

#include <gtest/gtest.h>

namespace glintdeck {
namespace {

struct PathCase {
    const char* name;
    const char* waylandDisplay;
    const char* sessionType;
    // Colon-separated, and compared by whole entry: "ubuntu:GNOME" gives GnomeWayland, while
    // "KDEish:GNOME-Flashback" gives X11 although both of its entries contain a known name.
    const char* currentDesktop;
    const char* qtPlatform;
    DesktopPath path;
};

TEST(DesktopPath, FollowsTheSessionTheDesktopAndTheUsersOwnChoiceOfQtPlatform) {
    const PathCase cases[] = {
        {"X11 session of Plasma", nullptr, "x11", "KDE", nullptr, DesktopPath::X11},
        {"Plasma on Wayland", "wayland-0", "wayland", "KDE", nullptr, DesktopPath::KdeWayland},
        {"GNOME on Wayland, distribution prefix", "wayland-0", "wayland", "ubuntu:GNOME", nullptr,
         DesktopPath::GnomeWayland},
        {"Wayland told only by the session type", nullptr, "wayland", "GNOME", nullptr, DesktopPath::GnomeWayland},
        {"sway has no path of its own", "wayland-1", "wayland", "sway", nullptr, DesktopPath::X11},
        {"a name only part of an entry", "wayland-0", "wayland", "KDEish:GNOME-Flashback", nullptr, DesktopPath::X11},
        {"no desktop named", "wayland-0", "wayland", nullptr, nullptr, DesktopPath::X11},
        {"the user chose XWayland", "wayland-0", "wayland", "KDE", "xcb", DesktopPath::X11},
        {"the user chose XWayland with options", "wayland-0", "wayland", "GNOME", "xcb:foo", DesktopPath::X11},
    };
    for (const PathCase& c : cases) {
        // All rows fail at this same line, so the row's name goes into the message. EXPECT lets
        // the later rows run after a mismatch.
        EXPECT_EQ(desktopPathFor(c.waylandDisplay, c.sessionType, c.currentDesktop, c.qtPlatform), c.path) << c.name;
    }
}

} // namespace
} // namespace glintdeck
