#include "platform/platform.h"
#include "temp_home.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace glintdeck::test {
namespace {

// A stand-in `xdg-open` that writes its parent, argument count and arguments, one per line,
// and moves the record into place only when it is complete.
const char* kRecorder = R"(#!/bin/sh
out="$(dirname "$0")/record"
{ echo "$PPID"; echo "$#"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$out.tmp"
mv "$out.tmp" "$out"
)";

// The opener runs detached, so its record appears some time after open() returned. The limit
// only bounds a broken run; a working one is done in milliseconds.
std::optional<std::string> waitForFile(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (auto content = readFile(path)) return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

class SystemOpenerTest : public ::testing::Test {
protected:
    TempDir bin;
    ScopedEnv env;
    std::unique_ptr<SystemOpener> opener = createPlatform()->systemOpener();

    void installRecorder(mode_t mode) {
        ASSERT_TRUE(writeFile(bin / "xdg-open", kRecorder));
        ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), mode), 0);
    }
};

TEST_F(SystemOpenerTest, StartsXdgOpenWithTheAddressAsItsOneArgument) {
    installRecorder(0755);
    env.set("PATH", "/nonexistent:" + bin.path() + ":/usr/bin:/bin");
    const std::string addresses[] = {
        "https://example.com/a b?q=$HOME;echo hi&x=`id`|'\"*  two spaces",
        "",
        "-h",
    };
    for (const std::string& address : addresses) {
        std::filesystem::remove(bin / "record");
        const Status s = opener->open(address);
        ASSERT_TRUE(s.ok()) << s.error();
        const std::optional<std::string> record = waitForFile(bin / "record");
        ASSERT_TRUE(record.has_value()) << "the opener never ran for \"" << address << '"';
        std::istringstream lines(*record);
        std::string parent, count, arg;
        std::getline(lines, parent);
        std::getline(lines, count);
        std::getline(lines, arg);
        EXPECT_EQ(count, "1") << address;
        EXPECT_EQ(arg, address) << "no shell, no splitting, no expansion";
        EXPECT_NE(parent, std::to_string(::getpid())) << "the opener is not a child we would have to reap";
    }
}

// The platform's own opener answers the check that every page's request passes before anything
// is opened: web addresses only on this desktop, whatever a system elsewhere has a place for.
TEST_F(SystemOpenerTest, ChecksAddressesByTheOneRuleForWebAddresses) {
    struct Case {
        std::string address;
        bool admitted;
    };
    const Case cases[] = {
        {"https://example.com/", true},
        {"HTTP://EXAMPLE.COM", true},
        {"https://ví-dụ.vn/đường", true},
        {"file:///etc/passwd", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", false},
        {"mailto:someone@example.com", false},
        {"-h", false},
        {"", false},
        {"https:///path", false},
        {"https://example.com/\n--help", false},
    };
    for (const Case& c : cases) {
        const Status s = opener->check(c.address);
        EXPECT_EQ(s.ok(), c.admitted) << c.address;
        if (!c.admitted) {
            EXPECT_EQ(s.error(), "only web addresses (http, https) are opened") << c.address;
        }
    }
}

TEST_F(SystemOpenerTest, FailureToStartRejectsWithTheSystemsText) {
    struct Case {
        const char* what;
        int scriptMode;  // 0: no script
        std::string expected;
    };
    const Case cases[] = {
        {"not on the search path", 0, std::strerror(ENOENT)},
        // The search takes only files that can be run, so one that cannot is not found.
        {"present but not executable", 0644, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(bin / "xdg-open");
        if (c.scriptMode) installRecorder(static_cast<mode_t>(c.scriptMode));
        env.set("PATH", bin.path());
        const Status s = opener->open("https://example.com");
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_EQ(s.error(), c.expected) << c.what;
    }
}

TEST_F(SystemOpenerTest, AnExecFailureInTheChildComesBackAsItsText) {
    // Executable but without a "#!" line: found on the path, then refused by the kernel, with
    // no fallback to a shell.
    ASSERT_TRUE(writeFile(bin / "xdg-open", "echo started > \"$(dirname \"$0\")/record\"\n"));
    ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), 0755), 0);
    env.set("PATH", bin.path());
    const Status s = opener->open("https://example.com");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.error(), std::strerror(ENOEXEC));
    EXPECT_FALSE(std::filesystem::exists(bin / "record"));
}

} // namespace
} // namespace glintdeck::test
