#include "data/all_displays.h"
#include "data/app_data.h"
#include "controls/commands.h"
#include "fake_shell.h"
#include "controls/hotkeys.h"
#include "input/input_payloads.h"
#include "base/log.h"
#include "input/mouse_sampler.h"
#include "temp_home.h"
#include "input/key_route.h"
#include "overlays/overlay_keeper.h"
#include "input/pointer_overlay.h"
#include "shell/command_routing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

using Records = std::vector<std::string>;

// ---- the choice's file ----

TEST(AllDisplaysChoice, OnlyTheWordOnMeansOn) {
    // Blanks are dropped around the word but not inside it, and case counts. The explicit length 3
    // keeps the NUL in the string, which a plain literal would lose; a NUL is no blank, so the
    // text means off. The last entry shows that the text check itself has no size limit: 4096
    // blanks before the word still read as on.
    const std::pair<std::string, bool> cases[] = {
        {"on", true},          {"on\n", true},       {"  on\r\n", true},  {"\ton \n\n", true},
        {"off\n", false},      {"", false},          {"ON", false},       {"On\n", false},
        {"1", false},          {"true", false},      {"yes", false},      {"on on", false},
        {"on\non", false},     {"onn", false},       {"o n", false},      {std::string("on\0", 3), false},
        {"\xef\xbb\xbfon", false},                   {std::string(4096, ' ') + "on", true},
    };
    for (const auto& [text, on] : cases) EXPECT_EQ(allDisplaysFromText(text), on) << '"' << text << '"';
}

TEST(AllDisplaysChoice, AbsentUnreadableOrOddFilesMeanOff) {
    TempDir dir;
    EXPECT_FALSE(readAllDisplays(dir.path())) << "no file";
    EXPECT_FALSE(readAllDisplays(dir / "missing")) << "no folder";
    // A folder under the file's name exists but cannot be read as a file; it has to be removed
    // again before the same path can hold one.
    std::filesystem::create_directory(dir / kAllDisplaysFile);
    EXPECT_FALSE(readAllDisplays(dir.path())) << "a folder in the file's place";
    std::filesystem::remove(dir / kAllDisplaysFile);
    writeFile(dir / kAllDisplaysFile, "garbage\x01\x02");
    EXPECT_FALSE(readAllDisplays(dir.path())) << "other bytes";
    writeFile(dir / kAllDisplaysFile, "on\n");
    // The same folder and name now read as on, so the refusals above come from what was there and
    // not from a wrong path.
    EXPECT_TRUE(readAllDisplays(dir.path()));
}

// The choice is read on the main thread before any overlay exists: a FIFO there would wait for a
// writer forever, a device or a huge file would be read without end. Each read runs in a child
// that is killed should it wait or grow, so such a fault fails here instead of hanging the tests.
TEST(AllDisplaysChoice, OnlyASmallRegularFileIsReadAndNothingWaits) {
    TempDir dir;
    // These two are the targets of the links planted below; if either could not be made, a
    // dangling link would read as off for the wrong reason, hence the ASSERTs.
    ASSERT_TRUE(writeFile(dir / "on-file", "on\n"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // plant gets the full path of the choice's file in a new folder and puts something there; on
    // is the answer expected from reading it.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        bool on;
    };
    // The sizes sit on both sides of the limit: 2 + 4094 = 4096 bytes are still read, 2 + 4095 =
    // 4097 are refused although the text would mean on. For a link, the kind of its target
    // decides: one to a small regular file is read, those to a FIFO or a device are not.
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false},
        {"a link to a FIFO", [&](const std::string& p) { ::symlink((dir / "fifo").c_str(), p.c_str()); }, false},
        {"a link to /dev/zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); }, false},
        {"a link to /dev/null", [](const std::string& p) { ::symlink("/dev/null", p.c_str()); }, false},
        // "on" followed by blanks reads as on, whatever its length, once read.
        {"4 KiB saying on", [](const std::string& p) { writeFile(p, "on" + std::string(4094, ' ')); }, true},
        {"one byte over 4 KiB", [](const std::string& p) { writeFile(p, "on" + std::string(4095, ' ')); }, false},
        {"16 MiB saying on", [](const std::string& p) { writeFile(p, "on" + std::string(16u << 20, '\n')); }, false},
        {"a link to a file saying on", [&](const std::string& p) { ::symlink((dir / "on-file").c_str(), p.c_str()); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case, since the planted entries share one file name and
        // would collide.
        const std::string app = dir / ("app" + std::to_string(n++));
        ASSERT_EQ(makeAppDataDir(app), 0);
        c.plant(app + "/" + kAllDisplaysFile);
        // The answer comes back from the child as text; an empty optional means that the child
        // gave none.
        const std::optional<std::string> answer =
            inBoundedChild([&] { return std::string(readAllDisplays(app) ? "on" : "off"); }, 20);
        // Must be an ASSERT: the next line dereferences the answer.
        ASSERT_TRUE(answer.has_value()) << c.what << ": the read waited or grew until it was stopped";
        EXPECT_EQ(*answer, c.on ? "on" : "off") << c.what;
    }
}

// The path has two missing levels, data and app, so the first write has to make both. The second
// write replaces a file that is already there, and the listing at the end would show any leftover
// of either.
TEST(AllDisplaysChoice, WrittenWholeAndReadBack) {
    TempDir dir;
    const std::string app = dir / "data/app";
    ASSERT_TRUE(writeAllDisplays(app, true)) << "the folder is made when missing";
    EXPECT_EQ(readFile(app + "/" + kAllDisplaysFile), std::optional<std::string>("on\n"));
    EXPECT_TRUE(readAllDisplays(app));
    ASSERT_TRUE(writeAllDisplays(app, false));
    EXPECT_EQ(readFile(app + "/" + kAllDisplaysFile), std::optional<std::string>("off\n"));
    EXPECT_FALSE(readAllDisplays(app));
    // No temporary file is left beside it.
    EXPECT_EQ(listDir(app), (std::vector<std::string>{kAllDisplaysFile}));

    // A plain file where a parent folder should be makes the folder step fail, so the error
    // carries that step's prefix. Only the start of the message is compared, as the rest may
    // differ between systems.
    writeFile(dir / "file", "x");
    const Status s = writeAllDisplays(dir / "file/app", true);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.error().rfind("create app data dir: ", 0), 0u) << s.error();
    // Here the folder exists, but another folder occupies the file's own path: the first step
    // passes and the write fails, which the different prefix tells apart.
    std::filesystem::create_directories(dir / (std::string("blocked/") + kAllDisplaysFile));
    const Status t = writeAllDisplays(dir / "blocked", true);
    EXPECT_FALSE(t);
    EXPECT_EQ(t.error().rfind("write all-displays choice: ", 0), 0u) << t.error();
}

// ---- the commands ----

struct NoLoginItem : LoginItem {
    // Lets an AppContext be built without touching the real login items or opening anything: both
    // structs answer success at once, and the login item reads as not enabled.
    Status enable() override { return Status::success(); }
    Status disable() override { return Status::success(); }
    Result<bool> isEnabled() override { return Result<bool>::value(false); }
};
struct NoOpener : SystemOpener {
    Status check(const std::string&) const override { return Status::success(); }
    Status open(const std::string&) override { return Status::success(); }
};

// Runs commands against a context rooted in a temporary folder. The context is built from dir,
// loginItem and opener, so these must stay declared before it: members are initialised in the
// order of declaration.
struct CommandRun {
    NoLoginItem loginItem;
    NoOpener opener;
    TempDir dir;
    AppContext context{dir.path(), loginItem, opener, {}, {}};
    std::vector<bool> followed;

    // followed collects each value that the context's switch reports, in order. The callback
    // captures this, so a CommandRun must stay where it was built and not be copied or moved.
    CommandRun() { context.allDisplays.follow([this](bool on) { followed.push_back(on); }); }

    // [handled, ok, payload]
    std::tuple<bool, bool, std::string> call(const std::string& name, const char* args) {
        // A new handler for each call, so nothing carries over between calls except through the
        // context and the file.
        CommandHandler handler = makeCommandHandler(context);
        bool ok = false;
        std::string payload;
        bool handled = false;
        {
            // The inner block ends the call object before the results are read, so a reply given
            // as late as its destruction would still be seen. Without a reply, ok stays false and
            // the payload empty.
            CommandCall c(name, commandArgs(QJsonDocument::fromJson(QByteArray(args)).object()), "settings",
                          [&](bool o, const std::string& p) {
                              ok = o;
                              payload = p;
                          });
            handled = handler(c);
        }
        return {handled, ok, payload};
    }
};

// The query answers false before any file exists, and a successful set answers null. The file is
// compared between the calls to show that the choice really reached the disk.
TEST(AllDisplaysCommands, SetKeepsTheChoiceThenTellsTheOverlaysAndIsEnabledReadsTheFile) {
    CommandRun r;
    EXPECT_EQ(r.call("all_displays_is_enabled", "{}"), std::make_tuple(true, true, std::string("false")));
    EXPECT_EQ(r.call("all_displays_set", R"({"enabled":true})"), std::make_tuple(true, true, std::string("null")));
    EXPECT_EQ(readFile(r.dir / kAllDisplaysFile), std::optional<std::string>("on\n"));
    EXPECT_EQ(r.call("all_displays_is_enabled", "{}"), std::make_tuple(true, true, std::string("true")));
    EXPECT_EQ(r.call("all_displays_set", R"({"enabled":false})"), std::make_tuple(true, true, std::string("null")));
    EXPECT_EQ(r.call("all_displays_is_enabled", "{}"), std::make_tuple(true, true, std::string("false")));
    // One report for each set, with the value set; the three queries in between report nothing.
    EXPECT_EQ(r.followed, (std::vector<bool>{true, false}));
}

TEST(AllDisplaysCommands, AChoiceThatCannotBeKeptChangesNothing) {
    CommandRun r;
    // A folder in the file's place makes the write fail while the argument is valid.
    std::filesystem::create_directories(r.dir / kAllDisplaysFile);
    const auto [handled, ok, payload] = r.call("all_displays_set", R"({"enabled":true})");
    EXPECT_TRUE(handled);
    EXPECT_FALSE(ok);
    EXPECT_EQ(payload.rfind("write all-displays choice: ", 0), 0u) << payload;
    // The followers hear of a choice only after it was written. Told earlier, the overlays would
    // show a choice that the file does not hold, and the next start would undo it.
    EXPECT_TRUE(r.followed.empty());
}

TEST(AllDisplaysCommands, ABadArgumentIsRejected) {
    CommandRun r;
    // No conversion to a boolean takes place: a missing value, the string "true", the number 1 and
    // null are each refused. The call still counts as handled, because the command's name is known
    // and only its argument is wrong.
    for (const char* args : {R"({})", R"({"enabled":"true"})", R"({"enabled":1})", R"({"enabled":null})"}) {
        const auto [handled, ok, payload] = r.call("all_displays_set", args);
        EXPECT_TRUE(handled) << args;
        EXPECT_FALSE(ok) << args;
    }
    // The argument is checked before anything is written or reported, so a refused call leaves no
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(r.dir / kAllDisplaysFile));
    EXPECT_TRUE(r.followed.empty());
}

// ---- placement of a set of monitors ----

MonitorInfo monitor(const char* name, DisplayInfo d, bool primary = false) { return {name, d, primary}; }

// x, y, width, height and scale. The areas touch without overlapping: kRight starts at x = 1440,
// where kLeft ends, and kBelow at y = 900, below both. A point therefore belongs to one monitor at
// most.
const DisplayInfo kLeft{0, 0, 1440, 900, 1.0};
const DisplayInfo kRight{1440, 0, 1440, 900, 1.0};
const DisplayInfo kBelow{0, 900, 1920, 1080, 1.0};

// One keeper over a fake shell with settable monitors. start() must come before change(),
// choose(), targets() and mainAlone(), as keeper is null until then. log holds what the latest of
// start(), change() and choose() wrote to stderr.
struct KeeperRun {
    TestContext app;
    FakeShell shell;
    std::shared_ptr<OverlayKeeper> keeper;
    std::string log;

    explicit KeeperRun(std::vector<MonitorInfo> monitors) {
        // Ties the shell to the drawing mode that hotkey() changes and start() hands to the
        // keeper, so one state is behind them all and its turns appear in the records.
        shell.followDrawingMode(app.context.drawingMode);
        setMonitors(std::move(monitors));
    }
    void hotkey(const char* key, ShortcutState state) { onHotkey(shell, app.context, Shortcut{key, ModNone}, state); }

    // Keeps the shell's two answers in step: the list for displays() and the one display for
    // primaryDisplay(). A list without a primary monitor leaves the latter at none.
    void setMonitors(std::vector<MonitorInfo> monitors) {
        shell.monitors = std::move(monitors);
        shell.display = DisplayQuery::none();
        for (const MonitorInfo& m : shell.monitors)
            if (m.primary) shell.display = DisplayQuery::found(m.display);
    }
    Records start(bool on) {
        // Clearing first leaves out whatever the set-up recorded. Each capture of stderr has to be
        // ended before another begins, as GoogleTest allows one at a time.
        shell.clearRecords();
        testing::internal::CaptureStderr();
        keeper = OverlayKeeper::start(shell, *shell.window("main"), app.context.drawingMode, on);
        log = testing::internal::GetCapturedStderr();
        return shell.records();
    }
    // Plays one notification to its end. The keeper waits for a burst to be over before it places,
    // so without the advance the records would still be empty; kLongestWait is the longest it
    // holds back.
    Records change(std::vector<MonitorInfo> monitors) {
        setMonitors(std::move(monitors));
        shell.clearRecords();
        testing::internal::CaptureStderr();
        shell.changeDisplays();
        shell.advance(OverlayKeeper::kLongestWait);
        log = testing::internal::GetCapturedStderr();
        return shell.records();
    }
    // Does not advance the clock, unlike change(): what is returned has to have happened inside
    // setAllDisplays() itself.
    Records choose(bool on) {
        shell.clearRecords();
        testing::internal::CaptureStderr();
        keeper->setAllDisplays(on);
        log = testing::internal::GetCapturedStderr();
        return shell.records();
    }
    // "label@x,y×ratio size" for every published target.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        // Held in a variable for the whole loop: a range-for over the dereferenced temporary would
        // let go of the list before the first step.
        auto t = keeper->frame()->targets();
        for (const TargetFrame& f : *t)
            out.push_back(f.label + "@" + std::to_string(f.frame.originX) + "," + std::to_string(f.frame.originY) + "x" +
                          shortestDouble(f.frame.pixelRatio) + " " + std::to_string(f.width) + "x" +
                          std::to_string(f.height));
        return out;
    }
    // Only `main`'s frame is published: its events go to every page, as with one overlay always.
    bool mainAlone() const {
        // The "@" closes the label, so one that merely begins with "main" does not match.
        const std::vector<std::string> t = targets();
        return t.size() == 1 && t[0].rfind("main@", 0) == 0;
    }
};

// The primary monitor is the second in the list, so main lands at x = 1440 by its flag and not by
// its position in the list.
TEST(AllDisplaysPlacement, OffPlacesTheOneOverlayExactlyAsAlwaysAndAsksForNoOtherMonitor) {
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true)});
    EXPECT_EQ(r.start(false), (Records{"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)"}));
    EXPECT_EQ(r.log, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1440x900) scale=1\n");
    EXPECT_TRUE(r.mainAlone()) << r.targets().size();
    // M2 is new, but the primary monitor is the one main already covers. The change costs one
    // query and no placement.
    EXPECT_EQ(r.change({monitor("M0", kLeft), monitor("M1", kRight, true), monitor("M2", kBelow)}),
              (Records{"primaryDisplay()"}));
}

// Main is placed before the list of monitors is asked for, since the others are judged against its
// area. Its visibility is read before the new window is created, as that decides between shown and
// hidden. The new window then gets its flags first, and its size and position after them.
TEST(AllDisplaysPlacement, OnGivesEveryOtherMonitorItsOwnOverlayPlacedLikeMain) {
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true)});
    EXPECT_EQ(r.start(true), (Records{
                                 "primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)", "displays()",
                                 "main.isVisible()", "createWindow(overlay:M0,index.html?peer,shown)", "overlay:M0.setAlwaysOnTop(true)",
                                 "overlay:M0.setIgnoreCursorEvents(true)", "overlay:M0.setSize(1440,900)",
                                 "overlay:M0.setPosition(0,0)",
                             }));
    EXPECT_EQ(r.log, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1440x900) scale=1\n"
                     "[oxlen-glintdeck] monitor (overlay:M0): pos=(0,0) size=(1440x900) scale=1\n");
    // Main leads the published list, though M0 comes first among the monitors.
    EXPECT_EQ(r.targets(), (std::vector<std::string>{"main@1440,0x1 1440x900", "overlay:M0@0,0x1 1440x900"}));
    // The main frame, which a single overlay converts with, is what it always was.
    EXPECT_EQ(r.keeper->frame()->read(), (OverlayFrame{1440, 0, 1.0}));
}

TEST(AllDisplaysPlacement, MonitorsThatComeAndGoGetAndLoseOverlaysInOneBurst) {
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true)});
    r.start(true);
    // Only M2 gets calls: main and the overlay on M0 are still where they were placed, so neither
    // is moved or made again.
    const Records plugged = r.change({monitor("M0", kLeft), monitor("M1", kRight, true), monitor("M2", kBelow)});
    EXPECT_EQ(plugged, (Records{"primaryDisplay()", "displays()", "main.isVisible()", "createWindow(overlay:M2,index.html?peer,shown)",
                                "overlay:M2.setAlwaysOnTop(true)", "overlay:M2.setIgnoreCursorEvents(true)",
                                "overlay:M2.setSize(1920,1080)", "overlay:M2.setPosition(0,900)"}));
    EXPECT_EQ(r.targets().size(), 3u);

    // M0 unplugged and M2 rescaled in one burst of notifications: one placement.
    DisplayInfo rescaled = kBelow;
    // Nothing but the scale differs. That is enough to count as another display, so the overlay is
    // placed again with the same size and position.
    rescaled.scaleFactor = 2;
    // Sets the list without setMonitors(): M1 is still the primary monitor, so the shell's answer
    // for that one stays right.
    r.shell.monitors = {monitor("M1", kRight, true), monitor("M2", rescaled)};
    r.shell.clearRecords();
    testing::internal::CaptureStderr();
    // All five notifications arrive before the clock moves and thus fall into one burst. Were each
    // one placed, primaryDisplay() would be recorded five times below.
    for (int i = 0; i < 5; ++i) r.shell.changeDisplays();
    r.shell.advance(OverlayKeeper::kLongestWait);
    r.log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.shell.records(), (Records{"primaryDisplay()", "displays()", "destroyWindow(overlay:M0)",
                                          "overlay:M2.setSize(1920,1080)", "overlay:M2.setPosition(0,900)"}));
    EXPECT_EQ(r.log, "[oxlen-glintdeck] overlay overlay:M0 removed\n"
                     "[oxlen-glintdeck] monitor (overlay:M2): pos=(0,900) size=(1920x1080) scale=2\n");
    EXPECT_EQ(r.shell.window("overlay:M0"), nullptr);

    // The primary monitor moves to M2: main follows it, M1 gets an overlay, M2's goes.
    r.change({monitor("M1", kRight), monitor("M2", kBelow, true)});
    // M2 now belongs to main, so an overlay of its own would cover the same area twice; M1 lost
    // main and needs one in its place.
    EXPECT_EQ(r.targets(), (std::vector<std::string>{"main@0,900x1 1920x1080", "overlay:M1@1440,0x1 1440x900"}));
    EXPECT_EQ(r.shell.window("overlay:M2"), nullptr);

    // Down to one monitor: no other overlay, and every page hears the one frame again.
    r.change({monitor("M2", kBelow, true)});
    EXPECT_TRUE(r.mainAlone()) << r.targets().size();
    EXPECT_EQ(r.shell.window("overlay:M1"), nullptr);
}

TEST(AllDisplaysPlacement, SwitchingTakesEffectAtOnceAndAFailedQueryKeepsTheOverlays) {
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true)});
    r.start(false);
    // Entry 0 is the query for the primary monitor. Entry 1 shows that the others were asked for
    // at once, with no clock advanced.
    EXPECT_EQ(r.choose(true)[1], "displays()");
    EXPECT_NE(r.shell.window("overlay:M0"), nullptr);

    // Only the list of monitors fails; the primary monitor can still be found. An empty answer
    // must not be taken for "no other monitor", or one failed query would destroy the overlays.
    r.shell.failing.insert("displays");
    r.shell.changeDisplays();
    r.shell.advance(OverlayKeeper::kLongestWait);
    EXPECT_NE(r.shell.window("overlay:M0"), nullptr) << "a query that failed removes nothing";
    // Both frames stay published too, so each page goes on hearing positions in its own pixels.
    EXPECT_EQ(r.targets().size(), 2u);
    r.shell.failing.clear();

    // Switching off needs no list of monitors: the keeper destroys the overlays it made, and main,
    // already in place, is not touched.
    EXPECT_EQ(r.choose(false), (Records{"primaryDisplay()", "destroyWindow(overlay:M0)"}));
    EXPECT_EQ(r.log, "[oxlen-glintdeck] overlay overlay:M0 removed\n");
    EXPECT_TRUE(r.mainAlone()) << r.targets().size();
}

TEST(AllDisplaysPlacement, ANewOverlayIsHiddenWhileMainIsAndAMirrorNeedsNone) {
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true), monitor("M1-copy", kRight)});
    // Has to happen before start(): an overlay takes over main's visibility at the moment it is
    // created.
    r.shell.window("main")->hide();
    const Records made = r.start(true);
    EXPECT_NE(std::find(made.begin(), made.end(), "createWindow(overlay:M0,index.html?peer,hidden)"), made.end());
    // This copy has the same position, size and scale as the primary monitor, so main already
    // covers it.
    EXPECT_EQ(r.shell.window("overlay:M1-copy"), nullptr);
    // A monitor without a name is known by its place in the list.
    r.change({monitor("", kLeft), monitor("M1", kRight, true)});
    // The unnamed monitor is at index 0, which gives "overlay:0". The index counts the whole list,
    // the primary monitor included.
    EXPECT_NE(r.shell.window("overlay:0"), nullptr);
}

// ---- what each page hears ----

class OneReading : public PointerSource {
public:
    // Returns the same reading at each call: a position in device pixels, the left button held,
    // and dy as the vertical wheel movement.
    OneReading(double x, double y, int dy = 0) : x_(x), y_(y), dy_(dy) {}
    std::optional<PointerReading> read() override { return PointerReading{x_, y_, true, false, false, 0, dy_}; }

private:
    double x_, y_;
    int dy_;
};

// The label must name an existing window, as the result of the lookup is dereferenced unchecked.
FakeWindow& fakeWindow(FakeShell& shell, const std::string& label) { return static_cast<FakeWindow&>(*shell.window(label)); }

// For tests that care whether a call was made, not when.
bool has(const Records& records, const std::string& entry) {
    return std::find(records.begin(), records.end(), entry) != records.end();
}

TEST(AllDisplaysPlacement, MixedScalesPlaceEachOverlayInItsMonitorsPixelsAndConvertWithEachWindowsOwnRatio) {
    const DisplayInfo rightAt2{1440, 0, 1440, 900, 2.0};
    KeeperRun r({monitor("M0", kLeft), monitor("M1", rightAt2, true)});
    fakeWindow(r.shell, "main").pixelRatio = 2;
    EXPECT_EQ(r.start(true), (Records{
                                 "primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)", "displays()",
                                 "main.isVisible()", "createWindow(overlay:M0,index.html?peer,shown)",
                                 "overlay:M0.setAlwaysOnTop(true)", "overlay:M0.setIgnoreCursorEvents(true)",
                                 "overlay:M0.setSize(1440,900)", "overlay:M0.setPosition(0,0)",
                             }));
    EXPECT_EQ(r.log, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1440x900) scale=2\n"
                     "[oxlen-glintdeck] monitor (overlay:M0): pos=(0,0) size=(1440x900) scale=1\n");
    EXPECT_EQ(r.targets(), (std::vector<std::string>{"main@1440,0x2 1440x900", "overlay:M0@0,0x1 1440x900"}));

    // Each page hears the pointer in its own logical pixels: root minus its origin, over its ratio.
    OneReading onRight(2160, 450);
    PointerOverlay pointer;
    ASSERT_TRUE(mousePass(r.shell, onRight, *r.keeper->frame(), pointer));
    EXPECT_EQ(r.shell.emittedTo("main", "mouse-update"),
              (Records{"{\"x\":360.0,\"y\":225.0,\"left\":true,\"right\":false,\"middle\":false}"}));
    EXPECT_EQ(r.shell.emittedTo("overlay:M0", "mouse-update"),
              (Records{"{\"x\":2160.0,\"y\":450.0,\"left\":true,\"right\":false,\"middle\":false}"}));

    // A window the toolkit left at another screen's ratio while monitors came and went (handed to
    // the primary screen while its own was gone for a moment) lies scaled off its monitor: it is
    // placed on its monitor again, once. Each frame follows the ratio its window reports, read anew
    // at each notification; a ratio that stays off is placed for no more.
    fakeWindow(r.shell, "overlay:M0").pixelRatio = 2;
    fakeWindow(r.shell, "main").pixelRatio = 1;
    EXPECT_EQ(r.change({monitor("M0", kLeft), monitor("M1", rightAt2, true)}),
              (Records{"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)", "displays()",
                       "overlay:M0.setSize(1440,900)", "overlay:M0.setPosition(0,0)"}));
    EXPECT_EQ(r.targets(), (std::vector<std::string>{"main@1440,0x1 1440x900", "overlay:M0@0,0x2 1440x900"}));
    EXPECT_EQ(r.change({monitor("M0", kLeft), monitor("M1", rightAt2, true)}), (Records{"primaryDisplay()", "displays()"}))
        << "placed once for its ratio";
    fakeWindow(r.shell, "overlay:M0").pixelRatio = 1;
    fakeWindow(r.shell, "main").pixelRatio = 2;
    EXPECT_EQ(r.change({monitor("M0", kLeft), monitor("M1", rightAt2, true)}), (Records{"primaryDisplay()", "displays()"}));
    EXPECT_EQ(r.targets(), (std::vector<std::string>{"main@1440,0x2 1440x900", "overlay:M0@0,0x1 1440x900"}));
    EXPECT_EQ(r.keeper->frame()->read(), (OverlayFrame{1440, 0, 2.0}));
    // Off its scale again later, once it had been on it: placed again, once more.
    fakeWindow(r.shell, "overlay:M0").pixelRatio = 2;
    const Records later = r.change({monitor("M0", kLeft), monitor("M1", rightAt2, true)});
    EXPECT_NE(std::find(later.begin(), later.end(), "overlay:M0.setPosition(0,0)"), later.end());
}

TEST(AllDisplaysPlacement, WithTheChoiceOffMainTakesThePrimaryMonitorsScaleWhateverTheOthers) {
    const DisplayInfo rightAt2{1440, 0, 1440, 900, 2.0};
    KeeperRun r({monitor("M0", kLeft), monitor("M1", rightAt2, true)});
    fakeWindow(r.shell, "main").pixelRatio = 2;
    EXPECT_EQ(r.start(false), (Records{"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)"}));
    // The ratio 2 comes from main's window. M0 has scale 1, but with the choice off its monitor is
    // never asked for and cannot affect the frame.
    EXPECT_EQ(r.keeper->frame()->read(), (OverlayFrame{1440, 0, 2.0}));
    EXPECT_TRUE(r.mainAlone()) << r.targets().size();
}

// A Wayland compositor's report: logical pixels, each output's corner where the toolkit has it.
class LogicalReading : public PointerSource {
public:
    LogicalReading(double x, double y) : x_(x), y_(y) {}
    std::optional<PointerReading> read() override {
        PointerReading r{x_, y_, false, false, false, 0, 0};
        // Marks the position as logical pixels, so it must not be treated as device pixels like
        // the one from OneReading.
        r.logical = true;
        return r;
    }

private:
    double x_, y_;
};

TEST(AllDisplaysPointer, ALogicalPositionIsTakenOnTheOutputThatHoldsItWithThatOutputsScale) {
    // Filled by hand, without a keeper. Each entry holds the label, the origin and ratio, then the
    // size in device pixels.
    OverlayFrameCell cell;
    // A scale-2 output of 1440 x 900 device pixels (720 x 450 logical), and beside it one at scale 1.
    cell.publish({
        {"main", {0, 0, 2.0}, 1440, 900},
        {"overlay:M1", {720, 0, 1.0}, 1440, 900},
    });
    auto pointer = std::make_shared<PointerOverlay>();
    // At (300, 200) the pointer is on main: device position 600, 400, which the other page hears
    // as 600 - 720 = -120 and 400. At (719.5, 449), just inside main's edge, the device position
    // is 1439, 898; main hears 719, the half dropped. At (1000, 100) it is past main's 720 logical
    // pixels, so the other output's scale 1 applies: 1000 - 720 = 280 there, and 1000 / 2 = 500
    // for main. Measured by its 1440 device pixels, main would wrongly claim this point.
    const struct {
        double x, y;
        const char* mainUpdate;
        const char* otherUpdate;
        const char* over;
    } cases[] = {
        {300, 200, "{\"x\":300.0,\"y\":200.0", "{\"x\":-120.0,\"y\":400.0", "main"},
        {719.5, 449, "{\"x\":719.0,\"y\":449.0", "{\"x\":719.0,\"y\":898.0", "main"},
        {1000, 100, "{\"x\":500.0,\"y\":50.0", "{\"x\":280.0,\"y\":100.0", "overlay:M1"},
    };
    for (const auto& c : cases) {
        // A new shell for each case, so one update per page is expected each time; the
        // PointerOverlay is shared and has to follow from case to case.
        FakeShell shell;
        LogicalReading at(c.x, c.y);
        ASSERT_TRUE(mousePass(shell, at, cell, *pointer));
        ASSERT_EQ(shell.emittedTo("main", "mouse-update").size(), 1u);
        // The expected texts stop after y, so only the beginning is compared and the buttons are
        // left out.
        EXPECT_EQ(shell.emittedTo("main", "mouse-update")[0].rfind(c.mainUpdate, 0), 0u)
            << c.x << "," << c.y << ": " << shell.emittedTo("main", "mouse-update")[0];
        EXPECT_EQ(shell.emittedTo("overlay:M1", "mouse-update")[0].rfind(c.otherUpdate, 0), 0u)
            << c.x << "," << c.y << ": " << shell.emittedTo("overlay:M1", "mouse-update")[0];
        EXPECT_EQ(pointer->get(), c.over) << c.x << "," << c.y;
    }
}

TEST(AllDisplaysPointer, EachOverlayHearsThePointerInItsOwnPixelsAndKeysGoWhereThePointerIs) {
    OverlayFrameCell cell;
    cell.publish({
        {"main", {1440, 0, 1.0}, 1440, 900},
        {"overlay:M0", {0, 0, 2.0}, 1440, 900},
    });
    auto pointer = std::make_shared<PointerOverlay>();
    FakeShell shell;
    OneReading onLeft(301, 41, 1);
    ASSERT_TRUE(mousePass(shell, onLeft, cell, *pointer));
    EXPECT_TRUE(shell.emitted("mouse-update").empty()) << "no broadcast while each page has its own frame";
    EXPECT_EQ(shell.emittedTo("main", "mouse-update"),
              (Records{"{\"x\":-1139.0,\"y\":41.0,\"left\":true,\"right\":false,\"middle\":false}"}));
    EXPECT_EQ(shell.emittedTo("overlay:M0", "mouse-update"),
              (Records{"{\"x\":150.0,\"y\":20.0,\"left\":true,\"right\":false,\"middle\":false}"}));
    EXPECT_EQ(shell.emittedTo("overlay:M0", "mouse-wheel"), (Records{"{\"dx\":0,\"dy\":1}"}));
    EXPECT_EQ(pointer->get(), "overlay:M0");

    auto frame = std::shared_ptr<const OverlayFrameCell>(&cell, [](const OverlayFrameCell*) {});
    KeyRoute keys(shell, frame, pointer);
    keys.send("keys-pressed", {"A"});
    EXPECT_EQ(shell.emittedTo("overlay:M0", "keys-pressed"), (Records{"{\"keys\":[\"A\"]}"}));
    // The others hear it too, to know what is held and used, but show no chip of it.
    EXPECT_EQ(shell.emittedTo("main", "keys-pressed"), (Records{"{\"keys\":[\"A\"],\"chips\":false}"}));
    EXPECT_TRUE(shell.emitted("keys-pressed").empty()) << "no broadcast while each page has its own frame";

    // In a gap between monitors the pointer still belongs to the one it left.
    OneReading inGap(5000, 5000);
    mousePass(shell, inGap, cell, *pointer);
    EXPECT_EQ(pointer->get(), "overlay:M0");
    OneReading onRight(2000, 10);
    mousePass(shell, onRight, cell, *pointer);
    EXPECT_EQ(pointer->get(), "main");
    keys.send("keys-down", {});
    EXPECT_EQ(shell.emittedTo("main", "keys-down"), (Records{"{\"keys\":[]}"}));
    EXPECT_EQ(shell.emittedTo("overlay:M0", "keys-down"), (Records{"{\"keys\":[],\"chips\":false}"}));
    // A quiet change shows a chip nowhere, the pointer's overlay included.
    shell.clearRecords();
    keys.sendQuietly("keys-down", {});
    EXPECT_EQ(shell.emittedTo("main", "keys-down"), (Records{"{\"keys\":[],\"chips\":false}"}));
    EXPECT_EQ(shell.emittedTo("overlay:M0", "keys-down"), (Records{"{\"keys\":[],\"chips\":false}"}));

    // One overlay again: everything is broadcast, as it always was, chips included wherever the
    // pointer was last.
    cell.publish({{"main", {1440, 0, 1.0}, 1440, 900}});
    shell.clearRecords();
    mousePass(shell, onLeft, cell, *pointer);
    keys.send("keys-pressed", {"B"});
    EXPECT_EQ(shell.records(),
              (Records{"emit mouse-update {\"x\":-1139.0,\"y\":41.0,\"left\":true,\"right\":false,\"middle\":false}",
                       "emit mouse-wheel {\"dx\":0,\"dy\":1}", "emit keys-pressed {\"keys\":[\"B\"]}"}));
}

// ---- hotkeys and window events with several overlays ----

TEST(AllDisplaysHotkeys, DrawingModesGiveEveryOverlayThePointerAndTheOneUnderItTheKeyboard) {
    TestContext app;
    FakeShell shell;
    shell.followDrawingMode(app.context.drawingMode);
    shell.addWindow("overlay:M0").visible = true;
    shell.underPointer = {"settings", "overlay:M0"};
    shell.clearRecords();
    onHotkey(shell, app.context, Shortcut{"F2", ModNone}, ShortcutState::Pressed);
    EXPECT_EQ(shell.records(), (Records{"drawingMode(held)", "main.setIgnoreCursorEvents(false)",
                                        "overlay:M0.setIgnoreCursorEvents(false)", "overlay:M0.focus()",
                                        "emit annotation-mode true"}));
    shell.clearRecords();
    onHotkey(shell, app.context, Shortcut{"F2", ModNone}, ShortcutState::Released);
    // Each overlay gives the keyboard back if it has it: the pointer may have moved since the press.
    EXPECT_EQ(shell.records(), (Records{"drawingMode(off)", "main.setIgnoreCursorEvents(true)",
                                        "overlay:M0.setIgnoreCursorEvents(true)", "main.returnFocus()",
                                        "overlay:M0.returnFocus()", "emit annotation-mode false"}));
    // Nowhere over an overlay: main takes the keyboard.
    shell.underPointer = {};
    shell.clearRecords();
    onHotkey(shell, app.context, Shortcut{"F3", ModNone}, ShortcutState::Pressed);
    EXPECT_EQ(shell.records()[3], "main.focus()");
}

TEST(AllDisplaysHotkeys, AnOverlayMadeWhileAModeIsHeldTakesThePointerAndLeavesTheModeWithTheOthers) {
    // A monitor plugged in during F2.
    KeeperRun r({monitor("M0", kLeft), monitor("M1", kRight, true)});
    r.start(true);
    r.hotkey("F2", ShortcutState::Pressed);
    const Records plugged = r.change({monitor("M0", kLeft), monitor("M1", kRight, true), monitor("M2", kBelow)});
    EXPECT_TRUE(has(plugged, "overlay:M2.setIgnoreCursorEvents(false)"));
    EXPECT_FALSE(has(plugged, "overlay:M2.setIgnoreCursorEvents(true)"));
    r.shell.clearRecords();
    r.hotkey("F2", ShortcutState::Released);
    EXPECT_EQ(r.shell.records(), (Records{"drawingMode(off)", "main.setIgnoreCursorEvents(true)",
                                          "overlay:M0.setIgnoreCursorEvents(true)", "overlay:M2.setIgnoreCursorEvents(true)",
                                          "main.returnFocus()", "overlay:M0.returnFocus()", "overlay:M2.returnFocus()",
                                          "emit annotation-mode false"}));
    // Out of the mode, a new overlay lets the pointer through as always.
    const Records later = r.change({monitor("M1", kRight, true), monitor("M3", kBelow)});
    EXPECT_TRUE(has(later, "overlay:M3.setIgnoreCursorEvents(true)"));

    // The choice switched on during F3.
    KeeperRun off({monitor("M0", kLeft), monitor("M1", kRight, true)});
    off.start(false);
    off.hotkey("F3", ShortcutState::Pressed);
    EXPECT_TRUE(has(off.choose(true), "overlay:M0.setIgnoreCursorEvents(false)"));
    off.shell.clearRecords();
    off.hotkey("F3", ShortcutState::Released);
    EXPECT_TRUE(has(off.shell.records(), "overlay:M0.setIgnoreCursorEvents(true)"));
}

TEST(AllDisplaysHotkeys, HideShowAndClearActOnEveryOverlay) {
    TestContext app;
    FakeShell shell;
    shell.addWindow("overlay:M0").visible = true;
    shell.clearRecords();
    onHotkey(shell, app.context, Shortcut{"F5", ModNone}, ShortcutState::Pressed);
    onHotkey(shell, app.context, Shortcut{"F5", ModNone}, ShortcutState::Pressed);
    onHotkey(shell, app.context, Shortcut{"F4", ModNone}, ShortcutState::Pressed);
    // Only main is asked whether it is visible, and the answer holds for all: the first F5 hides
    // both overlays, the second shows both. Asking each for itself could leave them in opposite
    // states. Clearing is one broadcast, not a call per window.
    EXPECT_EQ(shell.records(), (Records{"main.isVisible()", "main.hide()", "overlay:M0.hide()", "main.isVisible()",
                                        "main.show()", "overlay:M0.show()", "emit clear-annotations null"}));
}

TEST(AllDisplaysHotkeys, EscapeInADrawingModeClearsEveryOverlayOnlyWhenThereAreSeveral) {
    FakeShell shell;
    WindowEvent escape{WindowEvent::Kind::EscapeInMode};
    shell.clearRecords();
    onWindowEvent(shell, *shell.window("main"), escape);
    EXPECT_TRUE(shell.records().empty()) << "one overlay clears itself, as it always did";
    shell.addWindow("overlay:M0");
    // The key was pressed in the second overlay, but the broadcast reaches main's page as well, so
    // drawings on both monitors go together.
    onWindowEvent(shell, *shell.window("overlay:M0"), escape);
    EXPECT_EQ(shell.records(), (Records{"emit clear-annotations null"}));
    // The settings close guard still holds.
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    shell.clearRecords();
    onWindowEvent(shell, *shell.window("settings"), close);
    // The handler writes its decision into the event, so the test reads it back from there: the
    // window is hidden and stays available instead of being closed.
    EXPECT_TRUE(close.closePrevented);
    EXPECT_EQ(shell.records(), (Records{"settings.hide()"}));
}

} // namespace
} // namespace glintdeck::test
