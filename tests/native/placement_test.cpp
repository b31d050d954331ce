#include "fake_shell.h"
#include "window_set.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace glintdeck;
using glintdeck::test::FakeShell;

namespace {

struct Placement {
    std::vector<std::string> requests;
    std::string log;
};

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
        EXPECT_EQ(p.requests, (std::vector<std::string>{"primaryDisplay()", c.size, c.position}));
    }
}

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
    shell.failing = {"main.setSize", "main.setPosition"};
    const Placement p = place(shell);
    EXPECT_EQ(p.log,
              "[oxlen-glintdeck] monitor: pos=(0,0) size=(1440x900) scale=1\n"
              "[oxlen-glintdeck] set_size failed: main.setSize failed\n"
              "[oxlen-glintdeck] set_position failed: main.setPosition failed\n");
    EXPECT_EQ(p.requests,
              (std::vector<std::string>{"primaryDisplay()", "main.setSize(1440,900)", "main.setPosition(0,0)"}));
}

TEST(OverlayPlacement, ConversionsBackFromDoubleSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct U { double in; uint32_t out; } unsignedCases[] = {
        {1440.0, 1440u}, {1439.9, 1439u}, {-5.0, 0u}, {nan, 0u}, {5e9, 4294967295u}, {inf, 4294967295u}};
    for (const U& c : unsignedCases) EXPECT_EQ(saturateToU32(c.in), c.out) << c.in;
    struct I { double in; int32_t out; } signedCases[] = {
        {-1280.0, -1280}, {-3.9, -3}, {nan, 0}, {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {-inf, -2147483647 - 1}};
    for (const I& c : signedCases) EXPECT_EQ(saturateToI32(c.in), c.out) << c.in;
}
