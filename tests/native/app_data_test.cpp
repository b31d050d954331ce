#include "app_data.h"
#include "fake_shell.h"
#include "temp_home.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glintdeck::test {
namespace {

std::string sysText(int err) { return std::strerror(err); }

// Each test owns the three variables the folder depends on.
class AppDataTest : public ::testing::Test {
protected:
    ScopedEnv env;
    TempDir tmp;
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        for (const char* name : {"XDG_DATA_HOME", "HOME", "TMPDIR"}) env.set(name, nullptr);
    }
};

struct FolderCase {
    const char* xdgDataHome;  // nullptr: unset
    const char* home;
    const char* tmpdir;
    const char* expected;
};

TEST_F(AppDataTest, FolderFollowsTheDataHomeThenHomeThenTemporaryFolder) {
    const FolderCase cases[] = {
        {"/x/data", "/home/u", "/t", "/x/data/com.oxlen.glintdeck"},
        {"/x/data/", "/home/u", "/t", "/x/data/com.oxlen.glintdeck"},
        {"", "/home/u", "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        {nullptr, "/home/u", "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        {nullptr, "/home/u/", nullptr, "/home/u/.local/share/com.oxlen.glintdeck"},
        // A relative data home is invalid by the base-directory rules.
        {"relative/data", "/home/u", "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        {nullptr, nullptr, "/t", "/t/oxlen-glintdeck"},
        {nullptr, "", "/t/", "/t/oxlen-glintdeck"},
        {nullptr, nullptr, nullptr, "/tmp/oxlen-glintdeck"},
        {nullptr, nullptr, "", "/tmp/oxlen-glintdeck"},
    };
    auto text = [](const char* v) { return std::string(v ? v : ""); };
    for (const FolderCase& c : cases) {
        EXPECT_EQ(appDataDirFor(text(c.xdgDataHome), text(c.home), text(c.tmpdir)), c.expected)
            << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)") << " TMPDIR=" << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(AppDataTest, TheProgramTakesTheFolderFromItsEnvironmentAndThePasswordDatabase) {
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir && *entry->pw_dir);
    const std::string fromDatabase = std::string(entry->pw_dir) + "/.local/share/com.oxlen.glintdeck";
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/com.oxlen.glintdeck"},
        {nullptr, "/home/u", "/home/u/.local/share/com.oxlen.glintdeck"},
        // Without HOME the password database knows the home, as it does for the login item.
        {nullptr, nullptr, fromDatabase},
        {"", "", fromDatabase},
        {"relative/data", nullptr, fromDatabase},
    };
    env.set("TMPDIR", tmp.path());
    for (const Case& c : cases) {
        env.set("XDG_DATA_HOME", c.xdgDataHome);
        env.set("HOME", c.home);
        EXPECT_EQ(resolveAppDataDir(), c.expected) << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
                                                   << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST_F(AppDataTest, StartUpCreatesTheFolderWithParentsAndIgnoresFailures) {
    const mode_t oldMask = ::umask(027);
    env.set("HOME", tmp.path());
    const std::string dir = resolveAppDataDir();
    createAppDataDir(dir);
    createAppDataDir(dir);  // an existing folder is no error either
    ::umask(oldMask);
    EXPECT_EQ(modeOf(dir), 0750u) << "0777 before the mask";
    EXPECT_EQ(modeOf(tmp / ".local"), 0750u) << "parents too";
    EXPECT_TRUE(listDir(dir).empty());

    ASSERT_TRUE(writeFile(tmp / "file", "x"));
    createAppDataDir(tmp / "file/sub/com.oxlen.glintdeck");  // must not throw or abort
    EXPECT_EQ(readFile(tmp / "file"), "x");
}

TEST_F(AppDataTest, FlagExistsForAnyEntryOfThatNameFollowingLinks) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> make;
        bool expected;
    };
    const Case cases[] = {
        {"no folder at all", [](const std::string&) {}, false},
        {"empty folder", [](const std::string& d) { ::mkdir(d.c_str(), 0777); }, false},
        {"the flag as written", [](const std::string& d) { ::mkdir(d.c_str(), 0777); writeFile(d + "/onboarded", "1"); }, true},
        {"an empty file", [](const std::string& d) { ::mkdir(d.c_str(), 0777); writeFile(d + "/onboarded", ""); }, true},
        {"other content", [](const std::string& d) { ::mkdir(d.c_str(), 0777); writeFile(d + "/onboarded", "no\n"); }, true},
        {"a folder", [](const std::string& d) { ::mkdir(d.c_str(), 0777); ::mkdir((d + "/onboarded").c_str(), 0777); }, true},
        {"a link to a file",
         [](const std::string& d) {
             ::mkdir(d.c_str(), 0777);
             writeFile(d + "/target", "");
             ::symlink("target", (d + "/onboarded").c_str());
         },
         true},
        {"a dangling link",
         [](const std::string& d) {
             ::mkdir(d.c_str(), 0777);
             ::symlink("missing", (d + "/onboarded").c_str());
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = tmp / ("case" + std::to_string(n++));
        c.make(dir);
        const auto before = listDir(dir);
        EXPECT_EQ(isOnboarded(dir), c.expected) << c.what;
        EXPECT_EQ(listDir(dir), before) << c.what << ": the question writes nothing";
    }
    EXPECT_FALSE(isOnboarded(tmp / "case0")) << "asking twice";
    EXPECT_FALSE(std::filesystem::exists(tmp / "case0")) << "asking creates no folder";
}

TEST_F(AppDataTest, CompletingWritesOneByteAndLeavesNothingElse) {
    const std::string dir = tmp / "a/b/com.oxlen.glintdeck";
    ASSERT_FALSE(isOnboarded(dir));
    for (int call = 1; call <= 2; ++call) {
        const Status s = completeOnboarding(dir);
        EXPECT_TRUE(s.ok()) << "call " << call << ": " << s.error();
        EXPECT_EQ(readFile(dir + "/onboarded"), "1") << "call " << call;
        EXPECT_EQ(listDir(dir), std::vector<std::string>{"onboarded"}) << "call " << call << ": no temporary left";
        EXPECT_TRUE(isOnboarded(dir));
    }
    ASSERT_TRUE(writeFile(dir + "/onboarded", "something longer"));
    EXPECT_TRUE(completeOnboarding(dir).ok());
    EXPECT_EQ(readFile(dir + "/onboarded"), "1") << "an existing file is replaced, not appended to";

    // A new flag is created 0666 before the mask, as a plain file write would make it.
    ASSERT_TRUE(std::filesystem::remove(dir + "/onboarded"));
    const mode_t oldMask = ::umask(027);
    const Status s = completeOnboarding(dir);
    ::umask(oldMask);
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(modeOf(dir + "/onboarded"), 0640u);
}

TEST_F(AppDataTest, CompletingReportsEachFailedStepWithItsPrefix) {
    ASSERT_TRUE(writeFile(tmp / "file", "x"));
    ASSERT_EQ(::mkdir((tmp / "withfolder").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((tmp / "withfolder/onboarded").c_str(), 0777), 0);
    ASSERT_TRUE(writeFile(tmp / "withfolder/onboarded/inside", "kept"));
    ASSERT_EQ(::mkdir((tmp / "withemptyfolder").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((tmp / "withemptyfolder/onboarded").c_str(), 0777), 0);

    struct Case {
        std::string dir;
        std::string expected;
    };
    const Case cases[] = {
        {tmp / "file/app", "create app data dir: " + sysText(ENOTDIR)},
        {tmp / "file/deeper/app", "create app data dir: " + sysText(ENOTDIR)},
        {tmp / "file", "create app data dir: " + sysText(EEXIST)},
        {tmp / "withfolder", "write onboarded flag: " + sysText(EISDIR)},
        {tmp / "withemptyfolder", "write onboarded flag: " + sysText(EISDIR)},
    };
    for (const Case& c : cases) {
        const Status s = completeOnboarding(c.dir);
        EXPECT_FALSE(s.ok()) << c.dir;
        EXPECT_EQ(s.error(), c.expected) << c.dir;
    }
    EXPECT_EQ(readFile(tmp / "file"), "x");
    EXPECT_EQ(listDir(tmp / "withfolder"), std::vector<std::string>{"onboarded"}) << "no temporary left";
    EXPECT_EQ(readFile(tmp / "withfolder/onboarded/inside"), "kept");
    EXPECT_EQ(listDir(tmp / "withemptyfolder"), std::vector<std::string>{"onboarded"});
    EXPECT_TRUE(isOnboarded(tmp / "withfolder")) << "a folder of that name counts as set";
}

// Root ignores permission bits, so there the body runs in a child process that has given up
// its privileges; the answers come back one per line. nullopt when privileges cannot be dropped.
std::optional<std::vector<std::string>> runUnprivileged(const std::function<std::vector<std::string>()>& body) {
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(77);
        std::string out;
        for (const std::string& line : body()) out += line + "\n";
        ssize_t ignored = ::write(fds[1], out.data(), out.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(AppDataTest, CompletingInReadOnlyFoldersFailsWithPermissionDenied) {
    // Only the locked folder may stand in the way of the unprivileged user.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const std::string locked = tmp / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const auto answers = runUnprivileged([&] {
        return std::vector<std::string>{
            completeOnboarding(locked).error(),
            completeOnboarding(locked + "/app").error(),
            isOnboarded(locked) ? "onboarded" : "not onboarded",
        };
    });
    if (!answers) GTEST_SKIP() << "cannot give up root's privileges here; the folder-under-a-file cases cover the same paths";
    EXPECT_EQ(*answers, (std::vector<std::string>{"write onboarded flag: " + sysText(EACCES),
                                                  "create app data dir: " + sysText(EACCES), "not onboarded"}));
    EXPECT_TRUE(listDir(locked).empty()) << "nothing written, no temporary left";
}

TEST_F(AppDataTest, WithoutHomeTheFlagLivesInTheTemporaryFolder) {
    const std::string dir = appDataDirFor("", "", tmp.path());
    EXPECT_EQ(dir, tmp / "oxlen-glintdeck");
    createAppDataDir(dir);
    EXPECT_FALSE(isOnboarded(dir));
    EXPECT_TRUE(completeOnboarding(dir).ok());
    EXPECT_EQ(readFile(tmp / "oxlen-glintdeck/onboarded"), "1");
}

TEST_F(AppDataTest, FirstRunWindowIsShownThenFocusedOnlyWithoutTheFlag) {
    struct Case {
        const char* what;
        bool flag;
        std::set<std::string> failing;
        bool removeOnboarding;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"flag absent", false, {}, false, {"onboarding.show()", "onboarding.focus()"}},
        {"flag present", true, {}, false, {}},
        {"show fails: focus still asked", false, {"onboarding.show"}, false, {"onboarding.show()", "onboarding.focus()"}},
        {"focus fails", false, {"onboarding.focus"}, false, {"onboarding.show()", "onboarding.focus()"}},
        {"no first-run window", false, {}, true, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.flag) {
            ASSERT_TRUE(completeOnboarding(dir.path()).ok());
        }
        FakeShell shell;
        shell.failing = c.failing;
        if (c.removeOnboarding) shell.removeWindow("onboarding");
        showOnboardingIfNeeded(shell, dir.path());
        EXPECT_EQ(shell.records(), c.expected) << c.what;
    }
}

} // namespace
} // namespace glintdeck::test
