/*
 * Checks the tray's menu, icon and click handling without a desktop. buildTray hands a tray
 * description and a click handler to a FakeShell, which keeps the description in `tray`, the
 * handler in `trayHandler`, and the requests made of it as lines of text. Tests then read the
 * description, or call the handler with an item id and compare the recorded lines in order.
 * Because building the tray is itself recorded, the record has to be cleared between building and
 * clicking.
 */
#include "app_config.h"
#include "fake_shell.h"
#include "controls/hotkeys.h"
#include "controls/tray.h"

#include <QImage>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

class TrayTest : public ::testing::Test {
protected:
    TestContext app;
    FakeShell shell;
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // dereference `shell.tray` without checking it again.
        const Status s = buildTray(shell, app.context);
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_TRUE(shell.tray.has_value());
        // Drops the "buildTray(main-tray)" line, so that tests can compare the whole record with
        // just what a click caused.
        shell.clearRecords();
    }
};

TEST_F(TrayTest, MenuHasTheItemsInDisplayOrder) {
    struct Expected {
        const char* id;  // "" for a separator
        const char* label;
        bool enabled;
    };
    // Escapes rather than typed letters, so a decomposed accent or three dots cannot pass.
    const Expected expected[] = {
        {"tray-about", "Oxlen Glintdeck 1.0.0", false},
        {"", "", true},
        {"tray-toggle", "Hi\u1EC7n / \u1EA8n overlay (F5)", true},
        {"tray-spotlight", "B\u1EADt / t\u1EAFt spotlight (F1)", true},
        {"tray-clear", "Xo\u00E1 h\u00ECnh v\u1EBD + m\u0169i t\u00EAn (F4)", true},
        {"tray-settings", "Settings\u2026 (F6)", true},
        {"", "", true},
        {"tray-quit", "Quit", true},
    };
    const std::vector<TrayMenuItem>& menu = shell.tray->menu;
    // Must stop the test on a mismatch: the loop runs to the menu's size and would read past the
    // end of `expected` if the menu were longer.
    ASSERT_EQ(menu.size(), std::size(expected));
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].id, expected[i].id) << "position " << i + 1;
        // An empty id in the table demands a separator at that position. The label and enabled
        // values of those rows are fillers, skipped by the `continue` below.
        EXPECT_EQ(menu[i].separator(), std::string(expected[i].id).empty()) << "position " << i + 1;
        if (menu[i].separator()) continue;
        EXPECT_EQ(menu[i].label, expected[i].label) << "position " << i + 1;
        EXPECT_EQ(menu[i].enabled, expected[i].enabled) << "position " << i + 1;
    }
    // The table spells out name and version, and this ties the same label to the config constants.
    // A new version number therefore means editing the table too.
    EXPECT_EQ(menu[0].label, std::string(config::kProductName) + " " + config::kVersion);
}

TEST_F(TrayTest, IconIsTheCompiledInImage) {
    const TraySpec& tray = *shell.tray;
    EXPECT_EQ(tray.id, "main-tray");
    EXPECT_TRUE(tray.menuOnLeftClick);
    EXPECT_EQ(tray.iconResource, config::kDefaultIconResource);

    // The shell loads the image by that name: it is compiled in, 32 × 32, and not blank.
    const QImage icon(QString::fromStdString(tray.iconResource));
    // QImage is null when the resource name does not resolve or the image cannot be decoded.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    bool anyOpaque = false;
    // One pixel with alpha 255 is enough; an image that is translucent throughout still fails.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) anyOpaque |= qAlpha(icon.pixel(x, y)) == 255;
    EXPECT_TRUE(anyOpaque) << "the icon is not blank";
}

// Uses no fixture, since TrayTest's SetUp requires the build to succeed. The attempt is recorded
// even though it fails.
TEST(TrayBuild, AShellThatCannotBuildTheTrayFailsTheBuild) {
    TestContext app;
    FakeShell shell;
    shell.failing = {"tray"};
    const Status s = buildTray(shell, app.context);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "tray failed");
    EXPECT_EQ(shell.records(), std::vector<std::string>{"buildTray(main-tray)"});
}

TEST_F(TrayTest, HandlerActsByIdExactly) {
    struct Case {
        const char* id;
        bool withMain;
        bool mainVisible;
        std::vector<std::string> expected;
    };
    // Without a main window, toggle, spotlight and clear request nothing, while settings and quit
    // still work. Ids that differ only in case or by a trailing space or newline must do nothing.
    const Case cases[] = {
        {"tray-toggle", true, true, {"main.isVisible()", "main.hide()"}},
        {"tray-toggle", true, false, {"main.isVisible()", "main.show()"}},
        {"tray-spotlight", true, true, {"emit toggle-spotlight null"}},
        {"tray-clear", true, true, {"emit clear-annotations null"}},
        {"tray-settings", true, true, {"settings.show()", "settings.focus()"}},
        {"tray-quit", true, true, {"exit(0)"}},
        {"tray-toggle", false, false, {}},
        {"tray-spotlight", false, false, {}},
        {"tray-clear", false, false, {}},
        {"tray-settings", false, false, {"settings.show()", "settings.focus()"}},
        {"tray-quit", false, false, {"exit(0)"}},
        {"tray-about", true, true, {}},
        {"", true, true, {}},
        {"main-tray", true, true, {}},
        {"Tray-Quit", true, true, {}},
        {"TRAY-SETTINGS", true, true, {}},
        {"tray-quit ", true, true, {}},
        {"tray-toggle\n", true, true, {}},
        {"quit", true, true, {}},
        // Hotkey-only actions have no item.
        {"tray-annotation", true, true, {}},
        {"tray-paint", true, true, {}},
    };
    for (const Case& c : cases) {
        // A fresh context and shell for each row, so that a hidden window or an exit status cannot
        // carry over into the next. This `app` hides the fixture's.
        TestContext app;
        FakeShell s;
        if (!c.withMain) s.removeWindow("main");
        else static_cast<FakeWindow*>(s.window("main"))->visible = c.mainVisible;
        ASSERT_TRUE(buildTray(s, app.context).ok());
        s.clearRecords();
        s.trayHandler(c.id);
        const std::string what = std::string("\"") + c.id + "\"" + (c.withMain ? "" : " without main");
        EXPECT_EQ(s.records(), c.expected) << what;
        // The exit status must be set for exactly the "tray-quit" rows, with or without main;
        // "Tray-Quit" and "tray-quit " leave it empty.
        EXPECT_EQ(s.exitStatus.has_value(), std::string(c.id) == "tray-quit") << what;
        if (s.exitStatus) {
            EXPECT_EQ(*s.exitStatus, 0);
        }

        // The attached handler and onTrayItem are one and the same.
        FakeShell direct;
        // No tray is built on this shell and its record is not cleared, so this preparation must
        // not leave any lines in it.
        if (!c.withMain) direct.removeWindow("main");
        else static_cast<FakeWindow*>(direct.window("main"))->visible = c.mainVisible;
        onTrayItem(direct, app.context, c.id);
        EXPECT_EQ(direct.records(), c.expected) << what << " (onTrayItem)";
    }
}

// A key and a menu item that name the same action do the same thing, in the same order.
TEST(TrayAndHotkeys, AnItemAndItsKeyMakeTheSameRequests) {
    const std::pair<const char*, const char*> pairs[] = {
        {"tray-spotlight", "F1"}, {"tray-clear", "F4"}, {"tray-toggle", "F5"}, {"tray-settings", "F6"}};
    for (const auto& [item, key] : pairs) {
        TestContext app;
        FakeShell byTray, byKey;
        onTrayItem(byTray, app.context, item);
        onHotkey(byKey, app.context, Shortcut{key, ModNone}, ShortcutState::Pressed);
        // Without this, two actions that both did nothing would compare as equal.
        EXPECT_FALSE(byTray.records().empty()) << item;
        EXPECT_EQ(byTray.records(), byKey.records()) << item << " and " << key;
    }
}

// The second choice depends on the state the first one left: main starts visible and is hidden,
// then is found hidden and shown.
TEST_F(TrayTest, ChoosingToggleTwiceHidesThenShows) {
    shell.trayHandler("tray-toggle");
    shell.trayHandler("tray-toggle");
    EXPECT_EQ(shell.records(),
              (std::vector<std::string>{"main.isVisible()", "main.hide()", "main.isVisible()", "main.show()"}));
}

// A failed settings.show() does not stop the focus request, and a toggle whose visibility question
// fails goes on to hide main, not show it.
TEST_F(TrayTest, FailuresOfTheActionsAreIgnored) {
    shell.failing = {"settings.show", "emit", "main.isVisible"};
    shell.trayHandler("tray-settings");
    shell.trayHandler("tray-spotlight");
    shell.trayHandler("tray-toggle");
    EXPECT_EQ(shell.records(), (std::vector<std::string>{"settings.show()", "settings.focus()",
                                                         "emit toggle-spotlight null", "main.isVisible()",
                                                         "main.hide()"}));
}

} // namespace
} // namespace glintdeck::test
