#include "shell/navigation_handover.h"

#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

using namespace std::chrono_literals;
using Clock = NavigationHandover::Clock;
using Request = NavigationHandover::Request;

const Clock::time_point kStart = Clock::time_point{} + 100s;
const char* kWeb = "https://example.com/";

TEST(NavigationHandover, OnlyALinkOfThePageToAWebAddressRightAfterTheUsersClickGoesToTheOpener) {
    struct Case {
        const char* what;
        Request request;
        bool handed;
    };
    const Case cases[] = {
        {"clicked link", {kWeb, true, true, kStart - 30ms}, true},
        {"http", {"http://example.com/", true, true, kStart - 30ms}, true},
        {"upper case", {"HTTPS://EXAMPLE.COM/", true, true, kStart - 30ms}, true},
        {"the user's input just within the activation", {kWeb, true, true, kStart - NavigationHandover::kActivation}, true},
        // A frame's navigation, or one the engine does not call a link.
        {"frame", {kWeb, false, true, kStart - 30ms}, false},
        {"form or other", {kWeb, true, false, kStart - 30ms}, false},
        // A script's navigation looks like a link's: without the user's input it is one.
        {"no input ever", {kWeb, true, true, std::nullopt}, false},
        {"input too long ago", {kWeb, true, true, kStart - NavigationHandover::kActivation - 1ms}, false},
        // Not a web address, even clicked.
        {"settings page", {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", true, true, kStart - 30ms}, false},
        {"file", {"file:///etc/passwd", true, true, kStart - 30ms}, false},
        {"data", {"data:text/html,<b>hi</b>", true, true, kStart - 30ms}, false},
        {"javascript", {"javascript:alert(1)", true, true, kStart - 30ms}, false},
        {"mail", {"mailto:a@example.com", true, true, kStart - 30ms}, false},
        {"blank", {"about:blank", true, true, kStart - 30ms}, false},
    };
    for (const Case& c : cases) {
        NavigationHandover handover;
        EXPECT_EQ(handover.admit(c.request, kStart), c.handed) << c.what;
    }
}

TEST(NavigationHandover, OneForEachInputAndAtMostOneASecond) {
    NavigationHandover handover;
    Request clicked{kWeb, true, true, kStart};
    EXPECT_TRUE(handover.admit(clicked, kStart + 10ms));
    // Five frames or script navigations after that one click: none.
    for (auto at : {11ms, 20ms, 140ms, 500ms, 1500ms}) EXPECT_FALSE(handover.admit(clicked, kStart + at)) << at.count();
    // A new click, but less than a second after the last handover.
    clicked.userInput = kStart + 900ms;
    EXPECT_FALSE(handover.admit(clicked, kStart + 950ms));
    // Its navigation still counts once the second is over.
    EXPECT_TRUE(handover.admit(clicked, kStart + 1010ms));
    // Dropped navigations neither use up an input nor restart the pause.
    clicked.userInput = kStart + 3000ms;
    EXPECT_FALSE(handover.admit({"file:///x", true, true, kStart + 3000ms}, kStart + 3001ms));
    EXPECT_FALSE(handover.admit({kWeb, false, true, kStart + 3000ms}, kStart + 3001ms));
    EXPECT_TRUE(handover.admit(clicked, kStart + 3002ms));
}

} // namespace
} // namespace glintdeck::test
