#include "platform/platform.h"
#include "x11/window_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace glintdeck;

TEST(WindowSystem, WaylandSessionsRunThroughXWaylandUnlessTheUserChoseQtsPlatform) {
    // nullptr stands for an unset variable and "" for one set to nothing; the table has rows for
    // both because they must lead to the same answer.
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
    // The message replaces nullptr with "(unset)", as streaming a null `const char*` is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(runsThroughXWayland(c.waylandDisplay, c.sessionType, c.qtPlatform), c.xwayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / " << (c.sessionType ? c.sessionType : "(unset)")
            << " / " << (c.qtPlatform ? c.qtPlatform : "(unset)");
}

// The X11 platform keeps the overlay off in every Wayland session, whichever Qt platform the user
// chose: an X11 window there does not let input through to the desktop's own windows. Read from
// the process's environment, as the program reads it.
TEST(WindowSystem, TheOverlayIsWithheldInEveryWaylandSessionWhateverQtsPlatform) {
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        const char* qtPlatform;
        bool withheld;
    };
    // The Qt platform has no say here: "wayland-0", "wayland", "xcb" is withheld, although the
    // same three values give false for XWayland in the test above.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, "x11", nullptr, false},
        {nullptr, "x11", "xcb", false},
        {"", "", nullptr, false},
        {nullptr, "Wayland", nullptr, false},
        {"wayland-0", nullptr, nullptr, true},
        {"/run/user/1000/wayland-1", "x11", nullptr, true},
        {nullptr, "wayland", nullptr, true},
        {"wayland-0", "wayland", "xcb", true},
        {"wayland-0", "wayland", "wayland", true},
        {nullptr, "wayland", "offscreen", true},
        {"wayland-0", nullptr, "", true},
    };
    // An empty optional means the variable was unset, which keeps it apart from one set to "" when
    // it is put back.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved[] = {{"WAYLAND_DISPLAY", {}}, {"XDG_SESSION_TYPE", {}}, {"QT_QPA_PLATFORM", {}}};
    // Copies the text, because the pointer from getenv may no longer be valid once setenv or
    // unsetenv changes the variable.
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;
    const auto put = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };

    // Created once, before the variables change, so overlayWithheld has to read the environment at
    // each call; an answer kept from creation would fail some rows.
    const std::unique_ptr<Platform> platform = createPlatform();
    for (const Case& c : cases) {
        put("WAYLAND_DISPLAY", c.waylandDisplay);
        put("XDG_SESSION_TYPE", c.sessionType);
        put("QT_QPA_PLATFORM", c.qtPlatform);
        const std::optional<OverlayWithheld> withheld = platform->overlayWithheld();
        const std::string what = std::string(c.waylandDisplay ? c.waylandDisplay : "(unset)") + " / " +
                                 (c.sessionType ? c.sessionType : "(unset)") + " / " + (c.qtPlatform ? c.qtPlatform : "(unset)");
        EXPECT_EQ(withheld.has_value(), c.withheld) << what;
        // The same values passed directly must give the answer the platform reached through the
        // environment.
        EXPECT_EQ(isWaylandSession(c.waylandDisplay, c.sessionType), c.withheld) << what;
        if (withheld) {
            EXPECT_NE(withheld->reason.find("Wayland session"), std::string::npos) << withheld->reason;
            EXPECT_NE(withheld->remedy.find("X11 session"), std::string::npos) << withheld->remedy;
        }
    }
    // The loop above uses EXPECT, which does not leave the test, so a failing row still gets here
    // and later tests find the environment as it was.
    for (const Saved& s : saved) put(s.name, s.value ? s.value->c_str() : nullptr);
}
