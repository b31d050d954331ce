#include "controls/commands.h"
#include "data/app_data.h"
#include "fake_shell.h"
#include "platform/platform.h"
#include "shell/command_call.h"
#include "shell/command_routing.h"
#include "startup.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace glintdeck;
using glintdeck::test::FakeShell;

namespace {

// Starts as a failure with an empty payload, so a command that does not reply cannot pass for a
// success.
struct Answer {
    bool ok = false;
    std::string payload;
};

Answer call(CommandHandler& handler, const std::string& name, const QJsonObject& args = {}) {
    Answer out;
    // The reply writes into a local by reference, so this helper suits commands that answer before
    // the handler returns; a later reply would write to a dead object.
    CommandCall c(name, commandArgs(args), "settings", [&out](bool ok, const std::string& payload) {
        out.ok = ok;
        out.payload = payload;
    });
    handler(c);
    return out;
}

} // namespace

// Everything start-up asks of a platform, answered by the null one: the program comes up with
// its windows, hotkeys and tray, and nothing of the desktop behind it.
TEST(NullPlatform, CarriesAWholeStartWithoutADesktop) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const std::unique_ptr<Platform> platform = createNullPlatform();
    EXPECT_EQ(platform->chooseWindowSystem(), "");
    EXPECT_TRUE(platform->checkDisplay().ok());
    EXPECT_FALSE(platform->overlayWithheld().has_value()) << "no desktop keeps the overlay off";
    auto gate = platform->overlayGate([](bool, const std::string&) {});
    ASSERT_TRUE(gate.ok());
    EXPECT_TRUE(gate.value()->mayMap()) << "the overlay is never held back waiting for the desktop";
    EXPECT_EQ(gate.value()->reason(), "");
    EXPECT_TRUE(platform->start().ok()) << "no desktop side to bring up";
    EXPECT_TRUE(platform->markOverlayWindow(0).ok());
    EXPECT_TRUE(platform->focusOverlayWindow(0).ok());

    auto shortcuts = platform->globalShortcuts([](const Shortcut&, ShortcutState) {});
    ASSERT_TRUE(shortcuts.ok());
    FakeShell shell;
    int pointers = 0, keyboards = 0;
    std::unique_ptr<LoginItem> item = platform->loginItem({"Oxlen Glintdeck", "/usr/bin/oxlen-glintdeck"});
    std::unique_ptr<SystemOpener> opener = platform->systemOpener();
    AppContext context(
        resolveAppDataDir(), *item, *opener,
        [&] {
            ++pointers;
            return platform->pointerSource();
        },
        [&] {
            ++keyboards;
            return platform->keyboardSource();
        },
        platform->overlayWithheld());
    testing::internal::CaptureStderr();
    const Status s = setupStep(shell, context, *shortcuts.value());
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s.ok()) << s.error();
    const auto records = shell.records();
    EXPECT_NE(std::find(records.begin(), records.end(), "onboarding.show()"), records.end());
    EXPECT_EQ(records.back(), "buildTray(main-tray)");
    EXPECT_EQ(std::make_pair(pointers, keyboards), std::make_pair(1, 1)) << "one source per sampler";
    EXPECT_EQ(log.find("thread up"), std::string::npos) << "no input to read, so no sampler runs: " << log;

    CommandHandler handler = makeCommandHandler(context);
    EXPECT_EQ(call(handler, "overlay_withheld").payload, "null");
    EXPECT_EQ(call(handler, "autostart_is_enabled").payload, "false");
    EXPECT_TRUE(call(handler, "autostart_set", QJsonObject{{"enabled", true}}).ok);
    EXPECT_EQ(call(handler, "autostart_is_enabled").payload, "true");
    const Answer opened = call(handler, "open_external_url", QJsonObject{{"url", "https://example.com/"}});
    EXPECT_FALSE(opened.ok) << "nothing can be opened, and the page hears so";
    EXPECT_EQ(opened.payload, "this platform has no system opener") << "a web address passes the check";
    const Answer refused = call(handler, "open_external_url", QJsonObject{{"url", "file:///etc/passwd"}});
    EXPECT_EQ(refused.payload, "only web addresses (http, https) are opened") << "the same rule as on a desktop";
    platform->stop();
}
