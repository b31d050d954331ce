#include "data/app_data.h"
#include "fake_shell.h"
#include "platform/platform.h"
#include "startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <set>

using namespace glintdeck;
using glintdeck::test::FakeShell;
using glintdeck::test::TestContext;

namespace {

// Registrations go into the shell's record so their place among the window requests shows.
class RecordingShortcuts : public GlobalShortcuts {
public:
    explicit RecordingShortcuts(FakeShell& shell) : shell_(shell) {}
    Status registerShortcut(const Shortcut& s) override {
        // Recorded before the refusal is decided, so a refused key still appears, as the last
        // record of a setup that it ended.
        shell_.record("register(" + s.key + "," + std::to_string(s.modifiers) + ")", "register");
        if (s.key == refuse) return Status::failure(s.key + " is already taken");
        return Status::success();
    }
    Status unregisterShortcut(const Shortcut& s) override {
        shell_.record("unregister(" + s.key + "," + std::to_string(s.modifiers) + ")", "register");
        return Status::success();
    }
    // Key to turn down; while empty it matches none of the function keys registered here.
    std::string refuse;

private:
    FakeShell& shell_;
};

struct StartupRun {
    // Declared first and so destroyed last: the folder outlives the context that was given its
    // path.
    QTemporaryDir home;
    FakeShell shell;
    // Keeps a reference to shell, so it must stay declared after it.
    RecordingShortcuts shortcuts{shell};
    std::atomic<int> sources{0};  // asked for by the samplers
    std::unique_ptr<Platform> platform = createNullPlatform();
    std::string said;  // standard error during the step
    std::unique_ptr<TestContext> app;  // made by run(), once the environment names the folder
    std::optional<OverlayWithheld> withheld;  // what the platform would say at start

    // Set on construction so that a test can plant files in the folder before run() resolves it.
    // The environment belongs to the whole process: with two runs alive at once, both would
    // resolve the later one's folder.
    StartupRun() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    }
    // The folder as main resolves it, under this run's home.
    std::string folder() const { return (home.path() + "/data/com.oxlen.glintdeck").toStdString(); }
    // The failing, refuse and withheld settings must be in place before this call. The folder is
    // resolved before the capture starts, so said holds only what the step itself writes.
    Status run() {
        // None: the samplers they are handed to end at once.
        app = std::make_unique<TestContext>(
            resolveAppDataDir(),
            [this] {
                // The callbacks reach back into this run. The context that receives them is
                // declared after the counter and the platform, so it is destroyed before them.
                ++sources;
                return platform->pointerSource();
            },
            [this] {
                ++sources;
                return platform->keyboardSource();
            });
        app->context.withheld = withheld;
        testing::internal::CaptureStderr();
        Status s = setupStep(shell, app->context, shortcuts);
        said = testing::internal::GetCapturedStderr();
        return s;
    }
    std::vector<std::string> records() const { return shell.records(); }
};

bool has(const std::vector<std::string>& r, const std::string& e) { return std::find(r.begin(), r.end(), e) != r.end(); }

} // namespace

TEST(SetupStep, RunsItsStepsInOrderOnAFreshAccount) {
    StartupRun s;
    ASSERT_TRUE(s.run().ok());
    // The whole list is compared, so an extra request fails the test just as a missing or
    // misplaced one does. No settings window appears because nothing is withheld.
    const std::vector<std::string> expected = {
        "primaryDisplay()",
        "main.setSize(1440,900)",
        "main.setPosition(0,0)",
        "main.setAlwaysOnTop(true)",
        "main.setIgnoreCursorEvents(true)",
        "register(F1,0)", "register(F2,0)", "register(F3,0)", "register(F4,0)", "register(F5,0)", "register(F6,0)",
        "onboarding.show()",
        "onboarding.focus()",
        "buildTray(main-tray)",
    };
    EXPECT_EQ(s.records(), expected);
    EXPECT_TRUE(QDir(QString::fromStdString(s.folder())).exists()) << "the data folder is made first";
}

TEST(SetupStep, AFailingStepEndsSetupWithItsErrorAndNothingAfterItRuns) {
    struct Case {
        const char* name;
        std::set<std::string> failing;
        std::string refuse;
        std::string error;
        const char* lastRecord;
    };
    const Case cases[] = {
        {"click-through refused", {"main.setIgnoreCursorEvents"}, "", "main.setIgnoreCursorEvents failed",
         "main.setIgnoreCursorEvents(true)"},
        {"F1 taken", {}, "F1", "F1 is already taken", "register(F1,0)"},
        {"F3 taken", {}, "F3", "F3 is already taken", "register(F3,0)"},
        {"tray cannot be built", {"tray"}, "", "tray failed", "buildTray(main-tray)"},
    };
    for (const Case& c : cases) {
        StartupRun s;
        // Failures are named without arguments: "main.setIgnoreCursorEvents" here, while the
        // record reads "main.setIgnoreCursorEvents(true)".
        s.shell.failing = c.failing;
        s.shortcuts.refuse = c.refuse;
        const Status status = s.run();
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.error) << c.name;
        // The failing request is itself the last record. With F3 taken, F1 and F2 are registered
        // before it and no unregister follows, so the step does not take them back.
        EXPECT_EQ(s.records().back(), c.lastRecord) << c.name;
        EXPECT_EQ(s.sources.load(), 0) << c.name << ": no sampler may start";
    }
}

TEST(SetupStep, IgnoredFailuresLetStartUpGoOn) {
    StartupRun s;
    // These failures are set together, so getting past one of them is not enough to pass.
    s.shell.failing = {"main.setAlwaysOnTop", "onboarding.show", "onboarding.focus", "primaryDisplay"};
    s.shell.display = DisplayQuery::failure("no screens");
    ASSERT_TRUE(s.run().ok());
    const auto r = s.records();
    EXPECT_TRUE(has(r, "register(F6,0)"));
    // Focus is still requested although show has just failed.
    EXPECT_TRUE(has(r, "onboarding.focus()"));
    EXPECT_EQ(r.back(), "buildTray(main-tray)");
}

TEST(SetupStep, WithTheFlagPresentNoFirstRunWindowAndWithoutMainNothingRuns) {
    {
        StartupRun s;
        QDir().mkpath(s.home.path() + "/data/com.oxlen.glintdeck");
        // The flag is left empty: its presence is what counts, not its content.
        QFile flag(s.home.path() + "/data/com.oxlen.glintdeck/onboarded");
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();
        ASSERT_TRUE(s.run().ok());
        EXPECT_FALSE(has(s.records(), "onboarding.show()"));
    }
    {
        // A flag in a folder that others may write into may be theirs: the window shows.
        StartupRun s;
        const QString dir = s.home.path() + "/data/com.oxlen.glintdeck";
        QDir().mkpath(dir);
        QFile flag(dir + "/onboarded");
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();
        // Qt's permission flags use one hex digit each for owner, user, group and other, so this
        // is 0x7777 and not octal 0777. It grants everyone read, write and execute.
        ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::Permissions(0x7777)));
        ASSERT_TRUE(s.run().ok());
        EXPECT_TRUE(has(s.records(), "onboarding.show()"));
        const std::string line = "[oxlen-glintdeck] application data folder " + dir.toStdString() +
                                 " refused (writable by other users): running without it\n";
        // Only the start is compared, so further lines may follow. If the output is shorter,
        // substr returns what there is and the comparison fails.
        EXPECT_EQ(s.said.substr(0, line.size()), line);
    }
    {
        StartupRun s;
        // With no main window the step fails before its first shell request, yet the folder
        // exists, so making the folder comes before looking for the window.
        s.shell.removeWindow("main");
        EXPECT_FALSE(s.run().ok());
        EXPECT_EQ(s.records(), std::vector<std::string>{});
        EXPECT_TRUE(QDir(QString::fromStdString(s.folder())).exists()) << "the data folder is made first";
    }
}

// Where the desktop can be asked to lift what keeps the overlay off (GNOME without the program's
// extension, whose hotkeys and tray may not work yet), the settings window opens at start with the
// way to do it; a desktop that offers nothing to do leaves it closed.
TEST(SetupStep, TheSettingsWindowOpensAtStartOnlyWhereTheDesktopOffersAWayToShowTheOverlay) {
    struct Case {
        const char* name;
        std::optional<OverlayWithheld> withheld;
        bool opens;
    };
    const Case cases[] = {
        {"nothing withheld", std::nullopt, false},
        {"withheld, nothing to do", OverlayWithheld{"no way", "log in to X11"}, false},
        {"withheld, an action", OverlayWithheld{"not enabled", "enable it", "Enable it", [] {
                                                    return Result<std::string>::value("done");
                                                }},
         true},
    };
    for (const Case& c : cases) {
        StartupRun s;
        s.withheld = c.withheld;
        ASSERT_TRUE(s.run().ok()) << c.name;
        const auto r = s.records();
        EXPECT_EQ(has(r, "settings.show()"), c.opens) << c.name;
        EXPECT_EQ(has(r, "settings.focus()"), c.opens) << c.name;
        if (c.opens) {
            // Compares positions in the record: the later show is the window on top. If the
            // first-run window was never shown, its search gives the end of the list and the check
            // fails too.
            EXPECT_GT(std::find(r.begin(), r.end(), "settings.show()"), std::find(r.begin(), r.end(), "onboarding.show()"))
                << "above the first-run window";
        }
    }
}

namespace {

// The null platform with every step of its life written down, and a start that may fail.
class RecordingPlatform final : public Platform {
public:
    explicit RecordingPlatform(std::vector<std::string>& record) : record_(record) {}
    std::string refuseStart;  // the start's failure, where not empty

    std::string chooseWindowSystem() override { return inner_->chooseWindowSystem(); }
    Status checkDisplay() override { return inner_->checkDisplay(); }
    std::optional<OverlayWithheld> overlayWithheld() override { return inner_->overlayWithheld(); }
    Result<std::unique_ptr<OverlayGate>> overlayGate(OverlayGateHandler handler) override {
        record_.push_back("overlayGate");
        return inner_->overlayGate(std::move(handler));
    }
    Result<std::unique_ptr<MonitorWatch>> monitorWatch(MonitorsHandler handler) override {
        return inner_->monitorWatch(std::move(handler));
    }
    Result<std::unique_ptr<GlobalShortcuts>> globalShortcuts(ShortcutHandler handler) override {
        record_.push_back("globalShortcuts");
        return inner_->globalShortcuts(std::move(handler));
    }
    std::unique_ptr<PointerSource> pointerSource() override { return inner_->pointerSource(); }
    std::unique_ptr<KeyboardSource> keyboardSource() override { return inner_->keyboardSource(); }
    std::unique_ptr<LoginItem> loginItem(const LoginItemSettings& s) override { return inner_->loginItem(s); }
    std::unique_ptr<SystemOpener> systemOpener() override { return inner_->systemOpener(); }
    Status markOverlayWindow(std::uintptr_t w) override { return inner_->markOverlayWindow(w); }
    Status focusOverlayWindow(std::uintptr_t w) override { return inner_->focusOverlayWindow(w); }
    Status start() override {
        record_.push_back("start");
        return refuseStart.empty() ? Status::success() : Status::failure(refuseStart);
    }
    void stop() override { record_.push_back("stop"); }

private:
    std::vector<std::string>& record_;
    std::unique_ptr<Platform> inner_ = createNullPlatform();
};

// The services start-up makes in main's step, as main makes them.
std::function<void()> makeServices(Platform& platform) {
    return [&platform] {
        ASSERT_TRUE(platform.overlayGate([](bool, const std::string&) {}).ok());
        ASSERT_TRUE(platform.globalShortcuts([](const Shortcut&, ShortcutState) {}).ok());
    };
}

} // namespace

// The desktop's side comes up only once what relies on it exists and before the loop delivers
// anything, and is taken down after the loop, before the application goes.
TEST(PlatformLife, ServicesThenStartThenTheLoopThenStop) {
    std::vector<std::string> record;
    RecordingPlatform platform(record);
    const Result<int> status = livePlatformLife(platform, makeServices(platform), [&record] {
        record.push_back("loop");
        return 3;
    });
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value(), 3) << "the loop's own status";
    EXPECT_EQ(record, (std::vector<std::string>{"overlayGate", "globalShortcuts", "start", "loop", "stop"}));
}

TEST(PlatformLife, AStartThatFailsRunsNoLoopAndStopsNothing) {
    std::vector<std::string> record;
    RecordingPlatform platform(record);
    platform.refuseStart = "the bus name com.oxlen.glintdeck is held by another program";
    const Result<int> status = livePlatformLife(platform, makeServices(platform), [&record] {
        record.push_back("loop");
        return 0;
    });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), platform.refuseStart);
    EXPECT_EQ(record, (std::vector<std::string>{"overlayGate", "globalShortcuts", "start"}));
}
