/*
 * Checks the vetting of the two environment settings that can open the web engine's remote
 * debugging: the endpoint and the Chromium flags. Each call takes both as asked and returns what
 * the engine may keep, with one refusal message for each setting that was cut. The first test
 * varies the endpoint with the flags unset; the second varies the flags beside an acceptable
 * endpoint.
 */
#include "shell/remote_debugging.h"

#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

TEST(RemoteDebugging, TheEndpointListensOnLoopbackOnly) {
    struct Case {
        std::optional<std::string> asked;
        std::optional<std::string> given;  // what the engine is left with
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", ""},
        // A port alone: the engine binds it to 127.0.0.1.
        {"9400", "9400"},
        {"127.0.0.1:9400", "127.0.0.1:9400"},
        // The engine splits at the last colon and reads what is left of it as an address literal.
        {"[::1]:9400", "::1:9400"},
        {"0.0.0.0:9400", std::nullopt},
        {"192.168.1.20:9400", std::nullopt},
        {"127.0.0.2:9400", std::nullopt},
        {"localhost:9400", std::nullopt},
        {"[::]:9400", std::nullopt},
        {"::1:9400", std::nullopt},
        {":9400", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:94a0", std::nullopt},
        {"127.0.0.1:9400 ", std::nullopt},
        {"0", std::nullopt},
        {"x127.0.0.1:9400", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string what = c.asked ? '"' + *c.asked + '"' : std::string("unset");
        const VettedRemoteDebugging v = vetRemoteDebugging({c.asked, std::nullopt});
        EXPECT_EQ(v.env.endpoint, c.given) << what;
        EXPECT_FALSE(v.env.chromiumFlags.has_value()) << what;
        // Unset and empty values ask for nothing, so losing them is no refusal; neither is the
        // rewriting of "[::1]:9400", which leaves a value behind.
        const bool refused = c.asked && !c.asked->empty() && !c.given;
        // Fatal on a mismatch, because the first refusal is read next and must exist.
        ASSERT_EQ(v.refusals.size(), refused ? 1u : 0u) << what;
        if (refused) {
            EXPECT_NE(v.refusals[0].find("QTWEBENGINE_REMOTE_DEBUGGING"), std::string::npos) << what;
            // A refusal has to fit on one log line.
            EXPECT_EQ(v.refusals[0].find('\n'), std::string::npos) << what;
        }
    }
}

TEST(RemoteDebugging, TheFlagsLoseAnAddressOtherThanLoopback) {
    struct Case {
        const char* asked;
        const char* given;  // nullptr: unchanged, nothing said
    };
    const Case cases[] = {
        {"--disable-gpu", nullptr},
        {"", nullptr},
        {"--remote-debugging-address=127.0.0.1 --disable-gpu", nullptr},
        {"--remote-debugging-address=::1", nullptr},
        {"--remote-debugging-address=0.0.0.0", ""},
        {"--disable-gpu --remote-debugging-address=0.0.0.0", "--disable-gpu"},
        {"--remote-debugging-address=0.0.0.0 --disable-gpu", "--disable-gpu"},
        {"--disable-gpu -remote-debugging-address=10.0.0.1 --no-sandbox", "--disable-gpu --no-sandbox"},
        {"--remote-debugging-address", ""},
        {"--remote-debugging-address= --disable-gpu", "--disable-gpu"},
        {"--remote-debugging-address=[::1]", ""},
        {"--remote-debugging-address=0.0.0.0 --remote-debugging-address=127.0.0.1",
         "--remote-debugging-address=127.0.0.1"},
        // Other switches that only begin alike stay.
        {"--remote-debugging-addressbook=x --remote-debugging-port=9400", nullptr},
        {"--a  --b", nullptr},
    };
    for (const Case& c : cases) {
        // The endpoint is one that passes, so any refusal counted below comes from the flags.
        const VettedRemoteDebugging v = vetRemoteDebugging({"9400", std::string(c.asked)});
        EXPECT_EQ(v.env.endpoint, std::optional<std::string>("9400")) << c.asked;
        EXPECT_EQ(v.env.chromiumFlags, std::optional<std::string>(c.given ? c.given : c.asked)) << c.asked;
        ASSERT_EQ(v.refusals.size(), c.given ? 1u : 0u) << c.asked;
        if (c.given) {
            EXPECT_NE(v.refusals[0].find("--remote-debugging-address"), std::string::npos) << c.asked;
        }
    }
    // Both refused: one line each.
    EXPECT_EQ(vetRemoteDebugging({"0.0.0.0:1", "--remote-debugging-address=0.0.0.0"}).refusals.size(), 2u);
}

} // namespace
} // namespace glintdeck::test
