#include "fake_shell.h"
#include "base/saturate.h"
#include "input/input_payloads.h"
#include "input/mouse_sampler.h"
#include "overlays/overlay_keeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <vector>

namespace glintdeck {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MouseCoordinates, TruncateTowardZeroSaturateAndTurnNaNIntoZero) {
    // The lowest int32_t is written as -2147483647 - 1 because 2147483648 does not fit an int.
    // 2147483647.9 still truncates to the limit, while 3e9 has to be clamped, since a plain cast
    // of it would be undefined.
    const std::pair<double, int32_t> cases[] = {
        {0.0, 0},
        {100.7, 100},
        {1023.99, 1023},
        {-3.9, -3},
        {-0.5, 0},
        {-0.0, 0},
        {kNaN, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {3e9, 2147483647},
        {kInf, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.9, -2147483647 - 1},
        {-3e9, -2147483647 - 1},
        {-kInf, -2147483647 - 1},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(saturatingCast<int32_t>(in), out) << in;
        const double payload = payloadCoordinate(in);
        // Equality treats -0.0 and 0.0 as the same value, which is why the sign needs its own
        // check.
        EXPECT_EQ(payload, static_cast<double>(out)) << in;
        // -0.5 must give 0.0, not -0.0, or the payload would read "-0.0".
        EXPECT_FALSE(std::signbit(payload) && payload == 0) << in;
    }
}

TEST(MouseCoordinates, RootPositionLosesThePrimaryOriginAndThePixelRatio) {
    struct Case {
        double rootX, rootY;
        int32_t originX, originY;
        double ratio;
        double x, y;
    };
    // The origin is subtracted and the result divided by the ratio: 100 - 1920 gives -1820, and
    // 1001 / 2 gives 500.5. The fraction survives because truncation belongs to the later payload
    // step.
    const Case cases[] = {
        {523, 12, 0, 0, 1, 523, 12},          // primary at the origin, no scaling: root coordinates
        {100, 50, 1920, 0, 1, -1820, 50},     // primary right of another monitor
        {2000, 1300, 1920, 1080, 1, 80, 220}, // on the primary, which sits below and right
        {10, 10, 0, 300, 1, 10, -290},        // above the primary
        {1001, 503, 0, 0, 2, 500.5, 251.5},   // device pixels to logical pixels
        {300, 300, 0, 0, 0, 300, 300},        // a ratio that is no ratio leaves positions alone
        {300, 300, 0, 0, kNaN, 300, 300},
        {300, 300, 0, 0, -2, 300, 300},
        {300, 300, 0, 0, kInf, 300, 300},
    };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        rootToOverlay(c.rootX, c.rootY, c.originX, c.originY, c.ratio, x, y);
        EXPECT_EQ(x, c.x) << c.rootX << "," << c.rootY;
        EXPECT_EQ(y, c.y) << c.rootX << "," << c.rootY;
    }
}

TEST(MouseUpdatePayload, NumbersAreShortestWithAFractionalPart) {
    // Whole numbers keep a trailing .0, and no exponent appears even at 1e21. NaN and infinity
    // become null, as JSON has no number for them. The sign of -0.0 is kept at this level, so
    // payloadCoordinate has to drop it earlier.
    const std::pair<double, const char*> cases[] = {
        {523.0, "523.0"},
        {-12.0, "-12.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1000000.0, "1000000.0"},
        {2147483647.0, "2147483647.0"},
        {-2147483648.0, "-2147483648.0"},
        {1e21, "1000000000000000000000.0"},
        {0.5, "0.5"},
        {-3.25, "-3.25"},
        {0.1, "0.1"},
        {100.7, "100.7"},
        {kNaN, "null"},
        {kInf, "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(jsonNumber(value), text) << value;
}

TEST(MouseUpdatePayload, HasTheFiveMembersInOrder) {
    // Compared as raw text, so member order and spacing are checked too, which a parsed comparison
    // would miss.
    EXPECT_EQ(mouseUpdateJson({523, -12, true, false, false}),
              "{\"x\":523.0,\"y\":-12.0,\"left\":true,\"right\":false,\"middle\":false}");
    EXPECT_EQ(mouseUpdateJson({0, 0, false, true, true}),
              "{\"x\":0.0,\"y\":0.0,\"left\":false,\"right\":true,\"middle\":true}");
    EXPECT_EQ(mouseUpdateJson({-2147483648.0, 2147483647.0, false, false, false}),
              "{\"x\":-2147483648.0,\"y\":2147483647.0,\"left\":false,\"right\":false,\"middle\":false}");
}

// An aggregate whose wheel steps default to zero, so a script row can stop after the three
// buttons.
struct Reading {
    double x, y;
    bool left, right, middle;
    int dx = 0, dy = 0;  // wheel steps taken during the pass
};

// Plays readings back in order, then reports its source gone; tells the test when the sampler
// has dropped it, which is the last thing the sampler thread does.
class ScriptedMouse : public PointerSource {
public:
    ScriptedMouse(std::vector<Reading> script, std::shared_ptr<std::promise<void>> dropped)
        : script_(std::move(script)), dropped_(std::move(dropped)) {}
    // A promise accepts one value. A second source on the same promise would throw from this
    // noexcept destructor and end the process, so the factory may build one ScriptedMouse per run.
    ~ScriptedMouse() override { dropped_->set_value(); }
    std::optional<PointerReading> read() override {
        if (next_ >= script_.size()) return std::nullopt;
        const Reading& at = script_[next_++];
        return PointerReading{at.x, at.y, at.left, at.right, at.middle, at.dx, at.dy};
    }

private:
    std::vector<Reading> script_;
    size_t next_ = 0;
    std::shared_ptr<std::promise<void>> dropped_;
};

// Runs the real detached sampler over a script and waits until the thread has let go of everything.
struct MouseRun {
    DrawingMode drawingMode;  // never held here
    test::FakeShell shell;
    std::shared_ptr<const OverlayFrameCell> frame;  // none: the root at scale 1
    std::string log;
    bool ended = false;

    void run(std::vector<Reading> script, bool trust = true) {
        auto dropped = std::make_shared<std::promise<void>>();
        std::future<void> done = dropped->get_future();
        testing::internal::CaptureStderr();
        startMouseSampler(shell, [script, trust, dropped]() -> std::unique_ptr<PointerSource> {
                                     // Without trust there is no source, and so nothing for the sampler to drop.
                                     if (!trust) {
                                         dropped->set_value();
                                         return nullptr;
                                     }
                                     return std::make_unique<ScriptedMouse>(script, dropped);
                                 },
                          frame);
        log = testing::internal::GetCapturedStderr();
        ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
};

TEST(MouseSampler, EmitsEveryReadingConvertedEvenWhenNothingChanges) {
    MouseRun r;
    // Four readings must give four events, although the second repeats the first. In the third,
    // -0.5 becomes 0.0 and 1023.99 becomes 1023.0.
    r.run({{100.7, -3.9, false, false, false},
           {100.7, -3.9, false, false, false},
           {-0.5, 1023.99, true, true, false},
           {kNaN, 5, false, false, true}});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.log, "[oxlen-glintdeck] mouse thread up, scale=1\n");
    EXPECT_EQ(r.shell.emitted("mouse-update"),
              (std::vector<std::string>{
                  "{\"x\":100.0,\"y\":-3.0,\"left\":false,\"right\":false,\"middle\":false}",
                  "{\"x\":100.0,\"y\":-3.0,\"left\":false,\"right\":false,\"middle\":false}",
                  "{\"x\":0.0,\"y\":1023.0,\"left\":true,\"right\":true,\"middle\":false}",
                  "{\"x\":0.0,\"y\":5.0,\"left\":false,\"right\":false,\"middle\":true}",
              }));
}

// The frame comes from the placement, as in the program: the primary display's origin and the
// overlay window's own ratio, which counts as 1 when it is not a positive finite number.
TEST(MouseSampler, ConvertsWithTheFrameTheOverlayPlacementPublished) {
    struct Case {
        DisplayInfo display;
        double windowRatio;
        Reading reading;
        const char* line;
        const char* payload;
    };
    // Subtraction comes before division: with the primary at 2880 and ratio 2, 3000 gives (3000 -
    // 2880) / 2 = 60, whereas dividing first would give -1380. Truncation comes last: 1001 / 1.5
    // is about 667.33 and is sent as 667.0.
    const Case cases[] = {
        {{0, 0, 2880, 1800, 2}, 2, {1400, 900, true, false, false}, "scale=2",
         "{\"x\":700.0,\"y\":450.0,\"left\":true,\"right\":false,\"middle\":false}"},
        {{0, 0, 2160, 1350, 1.5}, 1.5, {1001, 500, false, false, false}, "scale=1.5",
         "{\"x\":667.0,\"y\":333.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{1440, 0, 1440, 900, 1}, 1, {1400, 450, false, false, false}, "scale=1",
         "{\"x\":-40.0,\"y\":450.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{2880, 0, 2880, 1800, 2}, 2, {3000, 10, false, false, false}, "scale=2",
         "{\"x\":60.0,\"y\":5.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{0, 0, 1440, 900, 1}, 0, {500, 300, false, false, false}, "scale=1",
         "{\"x\":500.0,\"y\":300.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{0, 0, 1440, 900, 1}, -2, {500, 300, false, false, false}, "scale=1",
         "{\"x\":500.0,\"y\":300.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{0, 0, 1440, 900, 1}, kNaN, {500, 300, false, false, false}, "scale=1",
         "{\"x\":500.0,\"y\":300.0,\"left\":false,\"right\":false,\"middle\":false}"},
        {{0, 0, 1440, 900, 1}, kInf, {500, 300, false, false, false}, "scale=1",
         "{\"x\":500.0,\"y\":300.0,\"left\":false,\"right\":false,\"middle\":false}"},
    };
    for (const Case& c : cases) {
        MouseRun r;
        r.shell.display = DisplayQuery::found(c.display);
        static_cast<test::FakeWindow*>(r.shell.window("main"))->pixelRatio = c.windowRatio;
        // Keeps the keeper's output out of the sampler's log, and ends before run() opens its own
        // capture.
        testing::internal::CaptureStderr();
        const auto keeper = OverlayKeeper::start(r.shell, *r.shell.window("main"), r.drawingMode);
        testing::internal::GetCapturedStderr();
        r.frame = keeper->frame();
        r.run({c.reading});
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.log, std::string("[oxlen-glintdeck] mouse thread up, ") + c.line + "\n") << c.line;
        EXPECT_EQ(r.shell.emitted("mouse-update"), std::vector<std::string>{c.payload}) << c.payload;
    }
}

TEST(MouseSampler, FailedEmissionsDoNotStopIt) {
    MouseRun r;
    r.shell.failing.insert("emit");
    r.run({{1, 1, false, false, false}, {2, 2, false, false, false}, {3, 3, false, false, false}});
    ASSERT_TRUE(r.ended);
    // The fake shell records an emission even when told to fail it, so three records show that the
    // sampler went on after the first failure.
    EXPECT_EQ(r.shell.emitted("mouse-update").size(), 3u);
}

TEST(MouseSampler, EndsQuietlyWithoutASourceOrAFactory) {
    MouseRun r;
    r.run({{1, 1, false, false, false}}, /*trust=*/false);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.log, "");
    EXPECT_TRUE(r.shell.records().empty());

    test::FakeShell shell;
    testing::internal::CaptureStderr();
    startMouseSampler(shell, [] { return std::unique_ptr<PointerSource>(); }, nullptr);
    startMouseSampler(shell, PointerSourceFactory(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shell.records().empty());
}

TEST(MouseSampler, WheelStepsFollowTheUpdateOfTheirPassAndOnlyWhenThereAreAny) {
    MouseRun r;
    r.run({{10, 20, false, false, false},
           {10, 20, false, false, false, 0, 3},
           {11, 20, false, false, false, 0, 0},
           {12, 20, false, false, false, -1, -2},
           {12, 20, false, false, false, 2, 0}});
    ASSERT_TRUE(r.ended);
    std::vector<std::string> events;
    // Cuts update records off at their JSON but keeps the payload of wheel records, leaving the
    // order of events and the steps sent.
    for (const std::string& record : r.shell.records())
        events.push_back(record.substr(0, record.find(" {")) + (record.find("mouse-wheel") != std::string::npos
                                                                     ? record.substr(record.find(" {"))
                                                                     : std::string()));
    // Five readings give five updates but three wheel events: the first and third rows have zero
    // steps on both axes. Movement on one axis is enough, as dx 2 with dy 0 shows, and signs are
    // kept.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "emit mouse-update",
                          "emit mouse-update",
                          "emit mouse-wheel {\"dx\":0,\"dy\":3}",
                          "emit mouse-update",
                          "emit mouse-update",
                          "emit mouse-wheel {\"dx\":-1,\"dy\":-2}",
                          "emit mouse-update",
                          "emit mouse-wheel {\"dx\":2,\"dy\":0}",
                      }));
}

} // namespace
} // namespace glintdeck
