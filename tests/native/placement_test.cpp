#include "fake_shell.h"
#include "overlays/overlay_keeper.h"
#include "overlays/overlay_placement.h"
#include "base/saturate.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace glintdeck;
using glintdeck::test::FakeShell;
namespace test = glintdeck::test;

namespace {

// What one placement did: the requests in the order the shell got them, and the text written to
// standard error.
struct Placement {
    std::vector<std::string> requests;
    std::string log;
};

// The records are cleared first, so the result holds this call's requests alone even when a test
// places twice on one shell. Googletest allows one capture of standard error at a time, so each
// capture has to be collected before the next begins.
Placement place(FakeShell& shell) {
    shell.clearRecords();
    testing::internal::CaptureStderr();
    placeOverlay(shell, *shell.window("main"));
    Placement p;
    p.log = testing::internal::GetCapturedStderr();
    p.requests = shell.records();
    return p;
}

} // namespace

TEST(OverlayPlacement, DisplayRecordGivesMonitorLineAndPhysicalRequests) {
    struct Case {
        DisplayInfo display;
        const char* line;
        const char* size;
        const char* position;
    };
    // The size asked for is the display's physical size, not divided by the scale: 2880x1800 at
    // scale 2 is requested as 2880x1800, not 1440x900. The last row has an origin left of zero,
    // which must reach the window with its sign.
    const Case cases[] = {
        {{0, 0, 2880, 1800, 2.0}, "monitor: pos=(0,0) size=(2880x1800) scale=2", "main.setSize(2880,1800)",
         "main.setPosition(0,0)"},
        {{0, 0, 1920, 1080, 1.0}, "monitor: pos=(0,0) size=(1920x1080) scale=1", "main.setSize(1920,1080)",
         "main.setPosition(0,0)"},
        {{-1280, 200, 2560, 1440, 1.5}, "monitor: pos=(-1280,200) size=(2560x1440) scale=1.5",
         "main.setSize(2560,1440)", "main.setPosition(-1280,200)"},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        shell.display = DisplayQuery::found(c.display);
        const Placement p = place(shell);
        EXPECT_EQ(p.log, std::string("[oxlen-glintdeck] ") + c.line + "\n");
        // The whole list is compared, which fixes the order: query, then size, then position, with
        // nothing in between.
        EXPECT_EQ(p.requests, (std::vector<std::string>{"primaryDisplay()", c.size, c.position}));
    }
}

// An error and the absence of a display are separate outcomes with separate log lines, but both
// end after the query: no size or position is requested.
TEST(OverlayPlacement, QueryErrorAndNoDisplayLogAndLeaveTheWindowAlone) {
    FakeShell shell;
    shell.display = DisplayQuery::failure("display server went away");
    Placement p = place(shell);
    EXPECT_EQ(p.log, "[oxlen-glintdeck] primary_monitor err: display server went away\n");
    EXPECT_EQ(p.requests, std::vector<std::string>{"primaryDisplay()"});

    shell.display = DisplayQuery::none();
    p = place(shell);
    EXPECT_EQ(p.log, "[oxlen-glintdeck] no primary monitor\n");
    EXPECT_EQ(p.requests, std::vector<std::string>{"primaryDisplay()"});
}

TEST(OverlayPlacement, FailedResizeIsLoggedAndThePositionStillSet) {
    FakeShell shell;
    // Both requests fail, yet both must appear in the records. A placement that gave up after the
    // failed resize would lack the second log line and the position request.
    shell.failing = {"main.setSize", "main.setPosition"};
    const Placement p = place(shell);
    EXPECT_EQ(p.log,
              "[oxlen-glintdeck] monitor: pos=(0,0) size=(1440x900) scale=1\n"
              "[oxlen-glintdeck] set_size failed: main.setSize failed\n"
              "[oxlen-glintdeck] set_position failed: main.setPosition failed\n");
    EXPECT_EQ(p.requests,
              (std::vector<std::string>{"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(0,0)"}));
}

// Converting a double outside the target's range with a plain cast is undefined behaviour in C++,
// so the conversion must clamp. In-range values lose their fraction towards zero, and NaN becomes
// 0.
TEST(OverlayPlacement, ConversionsBackFromDoubleSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1439.9 gives 1439, a negative number stops at 0, and 5e9 stops at 4294967295, the largest
    // 32-bit value.
    struct U { double in; uint32_t out; } unsignedCases[] = {
        {1440.0, 1440u}, {1439.9, 1439u}, {-5.0, 0u}, {nan, 0u}, {5e9, 4294967295u}, {inf, 4294967295u}};
    for (const U& c : unsignedCases) EXPECT_EQ(saturatingCast<uint32_t>(c.in), c.out) << c.in;
    // Truncation goes towards zero, so -3.9 gives -3 and not -4. The smallest value is written as
    // a subtraction because 2147483648 does not fit in a 32-bit int.
    struct I { double in; int32_t out; } signedCases[] = {
        {-1280.0, -1280}, {-3.9, -3}, {nan, 0}, {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {-inf, -2147483647 - 1}};
    for (const I& c : signedCases) EXPECT_EQ(saturatingCast<int32_t>(c.in), c.out) << c.in;
}

namespace {

using std::chrono::milliseconds;

// A keeper over the fake shell, with standard error captured around every step.
struct Kept {
    // Declared before the shell and the keeper, so it is destroyed after them; the keeper is
    // started with a reference to both.
    DrawingMode drawingMode;  // never held here
    FakeShell shell;
    std::shared_ptr<OverlayKeeper> keeper;
    std::string log;

    // The display and the window's ratio must be set before the keeper starts, because starting
    // already places the window and publishes the first frame. The log of that first placement is
    // replaced by the next captured step.
    explicit Kept(DisplayInfo first = {0, 0, 1440, 900, 1.0}, double windowRatio = 1.0) {
        shell.display = DisplayQuery::found(first);
        overlay().pixelRatio = windowRatio;
        capture([&] { keeper = OverlayKeeper::start(shell, overlay(), drawingMode); });
    }
    // The cast holds because the windows of a fake shell are fake ones; it gives access to the
    // ratio the window will report.
    test::FakeWindow& overlay() { return static_cast<test::FakeWindow&>(*shell.window("main")); }
    // Records are cleared before the step and left in place after it, so a test can read them from
    // the shell until the next captured step.
    void capture(const std::function<void()>& step) {
        shell.clearRecords();
        testing::internal::CaptureStderr();
        step();
        log = testing::internal::GetCapturedStderr();
    }
    OverlayFrame frame() const { return keeper->frame()->read(); }
    // Notifications `gap` apart, then time enough for any burst to end.
    void storm(int changes, milliseconds gap) {
        // With one change and no gap, the closing advance alone carries the clock past the delayed
        // placement. Without it the placement would still be pending when the test compares.
        capture([&] {
            for (int i = 0; i < changes; ++i) {
                shell.changeDisplays();
                shell.advance(gap);
            }
            shell.advance(OverlayKeeper::kLongestWait);
        });
    }
};

size_t count(const std::vector<std::string>& v, const std::string& e) { return std::count(v.begin(), v.end(), e); }

} // namespace

TEST(OverlayKeeper, PublishesTheDisplayOriginAndTheWindowsOwnRatio) {
    struct Case {
        DisplayInfo display;
        double windowRatio;
        OverlayFrame frame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first three rows have display and window agreeing, the fourth has them differ, and the
    // rest give a ratio that cannot be used. Zero, a negative number, NaN and infinity must not
    // reach the frame, which holds 1 instead.
    const Case cases[] = {
        {{0, 0, 2880, 1800, 2}, 2, {0, 0, 2}},
        {{1440, 0, 1440, 900, 1}, 1, {1440, 0, 1}},
        {{-1280, 200, 2560, 1440, 1.5}, 1.5, {-1280, 200, 1.5}},
        // The window is what the page is drawn in: its ratio wins over the display's.
        {{0, 0, 2880, 1800, 2}, 1, {0, 0, 1}},
        {{0, 0, 1440, 900, 1}, 0, {0, 0, 1}},
        {{0, 0, 1440, 900, 1}, -1, {0, 0, 1}},
        {{0, 0, 1440, 900, 1}, nan, {0, 0, 1}},
        {{0, 0, 1440, 900, 1}, inf, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Kept k(c.display, c.windowRatio);
        EXPECT_EQ(k.frame(), c.frame) << c.display.x << " ratio " << c.windowRatio;
    }
    // Without the window's answer the display's scale is the best there is.
    DrawingMode drawingMode;  // never held here
    FakeShell shell;
    shell.display = DisplayQuery::found(DisplayInfo{0, 0, 2880, 1800, 2});
    // The shell is set up by hand here because the failure must be in place before the keeper
    // starts, and the fixture above offers no way to inject one that early.
    shell.failing = {"main.devicePixelRatio"};
    testing::internal::CaptureStderr();
    auto keeper = OverlayKeeper::start(shell, *shell.window("main"), drawingMode);
    testing::internal::GetCapturedStderr();
    // The ratio 2 can only have come from the display's scale, since asking the window fails.
    EXPECT_EQ(keeper->frame()->read(), (OverlayFrame{0, 0, 2}));
}

TEST(OverlayKeeper, PlacesAgainWhenThePrimaryDisplayChanges) {
    Kept k;
    struct Step {
        DisplayInfo display;
        double windowRatio;
        std::set<std::string> failing;
        std::string log;
        std::vector<std::string> requests;
        OverlayFrame frame;
    };
    // The steps build on each other, each one a change against the display before it. In the
    // second the origin stays and the size shrinks, and both requests fail; the frame is published
    // all the same and still names the display's origin.
    const Step steps[] = {
        {{1440, 0, 1440, 900, 1}, 1, {}, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1440x900) scale=1\n",
         {"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(1440,0)"}, {1440, 0, 1}},
        {{1440, 0, 1000, 700, 1}, 1, {"main.setSize", "main.setPosition"},
         "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1000x700) scale=1\n"
         "[oxlen-glintdeck] set_size failed: main.setSize failed\n"
         "[oxlen-glintdeck] set_position failed: main.setPosition failed\n",
         {"primaryDisplay()", "main.setSize(1000,700)", "main.setPosition(1440,0)"}, {1440, 0, 1}},
        {{0, 0, 2880, 1800, 2}, 2, {}, "[oxlen-glintdeck] monitor: pos=(0,0) size=(2880x1800) scale=2\n",
         {"primaryDisplay()", "main.setSize(2880,1800)", "main.setPosition(0,0)"}, {0, 0, 2}},
    };
    for (const Step& s : steps) {
        k.shell.display = DisplayQuery::found(s.display);
        k.shell.failing = s.failing;
        k.overlay().pixelRatio = s.windowRatio;
        // The display, the failures and the ratio are set before the notification, since the
        // keeper asks for them when it acts on it.
        k.storm(1, milliseconds(0));
        EXPECT_EQ(k.log, s.log);
        EXPECT_EQ(k.shell.records(), s.requests);
        EXPECT_EQ(k.frame(), s.frame);
    }
}

TEST(OverlayKeeper, ANotificationThatChangesNothingPlacesNothing) {
    Kept k({1440, 0, 1440, 900, 1});
    k.storm(3, milliseconds(400));
    EXPECT_EQ(k.log, "");
    EXPECT_EQ(count(k.shell.records(), "main.setSize(1440,900)"), 0u);
    EXPECT_EQ(k.frame(), (OverlayFrame{1440, 0, 1}));
    // The window alone changing its ratio (handed to a screen of another scale) changes the frame,
    // and the overlay is placed on its display again, once while it stays so.
    k.overlay().pixelRatio = 2;
    k.storm(1, milliseconds(0));
    EXPECT_EQ(k.log, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1440x900) scale=1\n");
    EXPECT_EQ(k.frame(), (OverlayFrame{1440, 0, 2}));
    k.storm(1, milliseconds(0));
    EXPECT_EQ(k.log, "");
}

TEST(OverlayKeeper, AFailingQueryKeepsTheLastGoodPlacement) {
    Kept k({1440, 0, 1440, 900, 1});
    k.shell.display = DisplayQuery::failure("display server went away");
    k.storm(1, milliseconds(0));
    EXPECT_EQ(k.log, "[oxlen-glintdeck] primary_monitor err: display server went away\n");
    // The query is on record and nothing follows it, so the window stays where it was.
    EXPECT_EQ(k.shell.records(), std::vector<std::string>{"primaryDisplay()"});
    EXPECT_EQ(k.frame(), (OverlayFrame{1440, 0, 1}));

    k.shell.display = DisplayQuery::none();
    k.storm(1, milliseconds(0));
    EXPECT_EQ(k.log, "[oxlen-glintdeck] no primary monitor\n");
    EXPECT_EQ(k.frame(), (OverlayFrame{1440, 0, 1}));

    // Back again: placed where the display now is.
    k.shell.display = DisplayQuery::found(DisplayInfo{0, 0, 1440, 900, 1});
    // The display comes back at another origin than the last good one, 0 instead of 1440, which
    // makes this a change that needs a placement.
    k.storm(1, milliseconds(0));
    EXPECT_EQ(k.log, "[oxlen-glintdeck] monitor: pos=(0,0) size=(1440x900) scale=1\n");
    EXPECT_EQ(k.frame(), (OverlayFrame{0, 0, 1}));
}

TEST(OverlayKeeper, AStormOfChangesEndsInOnePlacementOnTheFinalDisplay) {
    Kept k;
    // Ten changes inside a second, the display different after each; only the last one counts.
    k.capture([&] {
        for (int i = 0; i < 10; ++i) {
            // The last round has i = 9: an odd number gives x = 1440, and the width is 1440 - 9 =
            // 1431. Those are the numbers expected below.
            k.shell.display = DisplayQuery::found(DisplayInfo{i % 2 ? 1440 : 0, 0, 1440u - i, 900, 1});
            k.shell.changeDisplays();
            k.shell.advance(milliseconds(50));
        }
        k.shell.advance(milliseconds(2000));
    });
    EXPECT_EQ(k.log, "[oxlen-glintdeck] monitor: pos=(1440,0) size=(1431x900) scale=1\n");
    // One query for ten notifications: the displays in between are not even looked at.
    EXPECT_EQ(k.shell.records(),
              (std::vector<std::string>{"primaryDisplay()", "main.setSize(1431,900)", "main.setPosition(1440,0)"}));
    // No delayed task may be left, or a later advance of the clock could place the window again.
    EXPECT_EQ(k.shell.pendingTasks(), 0u);
}

// If every notification simply restarted the wait, changes 50 ms apart would put the placement off
// until the stream ended. The longest wait puts a bound on that delay.
TEST(OverlayKeeper, AStreamThatNeverPausesIsStillFollowed) {
    Kept k;
    int placements = 0;
    k.capture([&] {
        for (int i = 0; i < 60; ++i) {
            k.shell.display = DisplayQuery::found(DisplayInfo{0, 0, 1440u - i, 900, 1});
            k.shell.changeDisplays();
            k.shell.advance(milliseconds(50));
        }
        k.shell.advance(milliseconds(2000));
    });
    // Matches by prefix because the width differs from one placement to the next.
    for (const std::string& r : k.shell.records()) placements += r.rfind("main.setSize", 0) == 0;
    // Three seconds of changes: placed at most once per longest wait, and at least that often.
    EXPECT_GE(placements, 3000 / static_cast<int>(OverlayKeeper::kLongestWait.count()));
    // The extra one allows for the placement after the stream has stopped. Were the longest wait
    // 1000 ms, the bounds would be 3 and 4.
    EXPECT_LE(placements, 3000 / static_cast<int>(OverlayKeeper::kLongestWait.count()) + 1);
    EXPECT_EQ(k.shell.records().back(), "main.setPosition(0,0)");
    // The last round has i = 59, so the final width is 1440 - 59 = 1381, and it must be requested
    // exactly once.
    EXPECT_EQ(count(k.shell.records(), "main.setSize(1381,900)"), 1u) << "the last display is placed";
}
