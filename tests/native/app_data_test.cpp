#include "data/all_displays.h"
#include "data/app_data.h"
#include "fake_shell.h"
#include "startup.h"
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

// Expected messages are built with strerror at run time, so they match the wording of the C
// library the tests run on.
std::string sysText(int err) { return std::strerror(err); }

// Each test owns the three variables the folder depends on.
class AppDataTest : public ::testing::Test {
protected:
    ScopedEnv env;
    TempDir tmp;
    // A failed assertion here makes GoogleTest skip the test body, so no test builds paths on an
    // empty base.
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        // The folder choice falls from one variable to the next, so a value left from the machine
        // would decide a row: an inherited XDG_DATA_HOME would win over the HOME a test sets.
        for (const char* name : {"XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) env.set(name, nullptr);
    }
};

// The difference between nullptr and an empty string matters only to the failure message here;
// both reach appDataDirFor as an empty string.
struct FolderCase {
    const char* xdgDataHome;  // nullptr: unset
    const char* home;
    const char* runtimeDir;
    const char* tmpdir;
    const char* expected;
};

TEST_F(AppDataTest, FolderFollowsTheDataHomeThenHomeThenAFolderOfTheUsersAlone) {
    // The uid is a plain argument, so the test does not depend on who runs it. It shows up only in
    // the temporary-folder rows, whose last name ends in -1234.
    const uid_t uid = 1234;
    // The rows pin both the order and the fallbacks. In the third, an empty data home is passed
    // over and /home/u wins although a runtime folder is set; in the seventh, no data home and no
    // home leave the runtime folder. A trailing slash must not double: /x/data and /x/data/ give
    // the same path.
    const FolderCase cases[] = {
        {"/x/data", "/home/u", "/run/user/1234", "/t", "/x/data/com.oxlen.glintdeck"},
        {"/x/data/", "/home/u", nullptr, "/t", "/x/data/com.oxlen.glintdeck"},
        {"", "/home/u", "/run/user/1234", "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        {nullptr, "/home/u", nullptr, "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        {nullptr, "/home/u/", nullptr, nullptr, "/home/u/.local/share/com.oxlen.glintdeck"},
        // A relative data home is invalid by the base-directory rules.
        {"relative/data", "/home/u", nullptr, "/t", "/home/u/.local/share/com.oxlen.glintdeck"},
        // Without a home: the runtime folder, which is the user's alone ...
        {nullptr, nullptr, "/run/user/1234", "/t", "/run/user/1234/oxlen-glintdeck"},
        {nullptr, "", "/run/user/1234/", nullptr, "/run/user/1234/oxlen-glintdeck"},
        // ... else a name of this user's in the temporary folder, never one that all users share.
        {nullptr, nullptr, "relative/run", "/t", "/t/oxlen-glintdeck-1234"},
        {nullptr, nullptr, nullptr, "/t", "/t/oxlen-glintdeck-1234"},
        {nullptr, "", "", "/t/", "/t/oxlen-glintdeck-1234"},
        {nullptr, nullptr, nullptr, nullptr, "/tmp/oxlen-glintdeck-1234"},
        {nullptr, nullptr, nullptr, "", "/tmp/oxlen-glintdeck-1234"},
    };
    // Building a std::string from a null pointer is undefined, so unset becomes empty text first.
    auto text = [](const char* v) { return std::string(v ? v : ""); };
    for (const FolderCase& c : cases) {
        EXPECT_EQ(appDataDirFor(text(c.xdgDataHome), text(c.home), text(c.runtimeDir), text(c.tmpdir), uid), c.expected)
            << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)") << " XDG_RUNTIME_DIR=" << (c.runtimeDir ? c.runtimeDir : "(unset)")
            << " TMPDIR=" << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(AppDataTest, TheProgramTakesTheFolderFromItsEnvironmentAndThePasswordDatabase) {
    // getpwuid returns static storage that a later lookup may overwrite, so the home is copied
    // into a string before resolveAppDataDir runs.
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
        // A relative home names no folder of the user's: it would be looked up from wherever the
        // program was started.
        {nullptr, "relative/home", fromDatabase},
    };
    // With a usable TMPDIR, a resolver that went on to the temporary folder without asking the
    // password database would return a different path and fail the fallback rows.
    env.set("TMPDIR", tmp.path());
    for (const Case& c : cases) {
        // Both variables are set on every pass, null included, so a row cannot inherit the value
        // of the one before.
        env.set("XDG_DATA_HOME", c.xdgDataHome);
        env.set("HOME", c.home);
        EXPECT_EQ(resolveAppDataDir(), c.expected) << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
                                                   << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST_F(AppDataTest, StartUpCreatesTheFolderWithParentsAndIgnoresFailures) {
    // The mask makes the two modes tell apart: a parent asked for as 0777 becomes 0777 & ~027 =
    // 0750, while the folder itself has to come out as 0700.
    const mode_t oldMask = ::umask(027);
    env.set("HOME", tmp.path());
    const std::string dir = resolveAppDataDir();
    createAppDataDir(dir);
    createAppDataDir(dir);  // an existing folder is no error either
    ::umask(oldMask);
    EXPECT_EQ(modeOf(dir), 0700u) << "the folder itself is the user's alone";
    EXPECT_EQ(modeOf(tmp / ".local"), 0750u) << "parents 0777 before the mask";
    EXPECT_TRUE(listDir(dir).empty());

    // A regular file in the middle of the path makes creating anything below it fail, even for
    // root, so this failure does not depend on permission bits.
    ASSERT_TRUE(writeFile(tmp / "file", "x"));
    createAppDataDir(tmp / "file/sub/com.oxlen.glintdeck");  // must not throw or abort
    EXPECT_EQ(readFile(tmp / "file"), "x");
}

// A data home that is a file (or under one) leaves the program without its folder, which it says in
// one line, as it says of a refused folder; an existing folder says nothing.
TEST_F(AppDataTest, StartUpSaysWhenTheFolderCannotBeMade) {
    ASSERT_TRUE(writeFile(tmp / "share", "x"));
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "share/com.oxlen.glintdeck", "cannot be made (" + std::string(std::strerror(ENOTDIR)) + ")"},
        {tmp / "share/deeper/com.oxlen.glintdeck", "cannot be made (" + std::string(std::strerror(ENOTDIR)) + ")"},
        {tmp / "fine/com.oxlen.glintdeck", ""},
        {tmp / "fine/com.oxlen.glintdeck", ""},  // the second start finds it there
    };
    for (const auto& [dir, said] : cases) {
        testing::internal::CaptureStderr();
        prepareAppDataDir(dir);
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line, said.empty() ? "" : "[oxlen-glintdeck] application data folder " + dir + " " + said +
                                                 ": running without it\n")
            << dir;
    }
    EXPECT_EQ(readFile(tmp / "share"), "x");
}

TEST_F(AppDataTest, FlagExistsForAnyEntryOfThatNameFollowingLinks) {
    struct Case {
        const char* what;
        // Receives a path that does not exist yet, so each row that wants a folder has to make it
        // before putting an entry inside.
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
             // The link's text is relative and resolves from the folder the link is in, so
             // onboarded leads to the target file beside it.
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
        // The counter gives each row a fresh path, numbered by its position in the table.
        const std::string dir = tmp / ("case" + std::to_string(n++));
        c.make(dir);
        const auto before = listDir(dir);
        EXPECT_EQ(isOnboarded(dir), c.expected) << c.what;
        EXPECT_EQ(listDir(dir), before) << c.what << ": the question writes nothing";
    }
    // case0 is the path of the first row, which makes nothing, so it is still missing here.
    // Another row put in front of it would break these two checks.
    EXPECT_FALSE(isOnboarded(tmp / "case0")) << "asking twice";
    EXPECT_FALSE(std::filesystem::exists(tmp / "case0")) << "asking creates no folder";
}

TEST_F(AppDataTest, CompletingWritesOneByteAndLeavesNothingElse) {
    // Neither a nor b exists, so completeOnboarding has to make the parents itself; no
    // createAppDataDir call comes first.
    const std::string dir = tmp / "a/b/com.oxlen.glintdeck";
    ASSERT_FALSE(isOnboarded(dir));
    // The second pass meets the flag left by the first and must succeed with the same contents and
    // listing.
    for (int call = 1; call <= 2; ++call) {
        const Status s = completeOnboarding(dir);
        EXPECT_TRUE(s.ok()) << "call " << call << ": " << s.error();
        EXPECT_EQ(readFile(dir + "/onboarded"), "1") << "call " << call;
        EXPECT_EQ(listDir(dir), std::vector<std::string>{"onboarded"}) << "call " << call << ": no temporary left";
        EXPECT_TRUE(isOnboarded(dir));
    }
    // Longer text than the flag shows up a write that fails to cut the old contents: it would
    // leave "1omething longer".
    ASSERT_TRUE(writeFile(dir + "/onboarded", "something longer"));
    EXPECT_TRUE(completeOnboarding(dir).ok());
    EXPECT_EQ(readFile(dir + "/onboarded"), "1") << "an existing file is replaced, not appended to";

    // A new flag is created 0666 before the mask, as a plain file write would make it.
    ASSERT_TRUE(std::filesystem::remove(dir + "/onboarded"));
    // The old flag is removed first so that the mode is that of a newly made file: 0666 & ~027 =
    // 0640.
    const mode_t oldMask = ::umask(027);
    const Status s = completeOnboarding(dir);
    ::umask(oldMask);
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(modeOf(dir + "/onboarded"), 0640u);
}

TEST_F(AppDataTest, CompletingReportsEachFailedStepWithItsPrefix) {
    // Two kinds of obstacle: a regular file where a folder is needed, and a folder where the flag
    // file is needed. The latter comes both filled and empty, because an empty folder is easy to
    // remove by mistake and a filled one is not.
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
    // The prefix names the step that failed. A regular file above the wanted folder gives ENOTDIR
    // at either depth; the file standing at the folder's own path gives EEXIST; a folder in the
    // flag's place lets the first step pass and fails the write with EISDIR.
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
    // The obstacles must survive the failed calls: the file keeps its text, and both folders named
    // onboarded stay in place.
    EXPECT_EQ(readFile(tmp / "file"), "x");
    EXPECT_EQ(listDir(tmp / "withfolder"), std::vector<std::string>{"onboarded"}) << "no temporary left";
    EXPECT_EQ(readFile(tmp / "withfolder/onboarded/inside"), "kept");
    EXPECT_EQ(listDir(tmp / "withemptyfolder"), std::vector<std::string>{"onboarded"});
    EXPECT_TRUE(isOnboarded(tmp / "withfolder")) << "a folder of that name counts as set";
}

// Root ignores permission bits, so there the body runs in a child process that has given up
// its privileges; the answers come back one per line. nullopt when privileges cannot be dropped.
std::optional<std::vector<std::string>> runUnprivileged(const std::function<std::vector<std::string>()>& body) {
    // Permission bits already bind an ordinary user, so the body runs in this process and its
    // answers come back directly.
    if (::geteuid() != 0) return body();
    const auto out = inBoundedChild(
        [&body] {
            std::string text;
            // The answers travel as one text, so an answer must not contain a line break itself.
            // An empty one still takes a line and keeps its position.
            for (const std::string& line : body()) text += line + "\n";
            return text;
        },
        30,
        [] {
            const uid_t nobody = 65534;
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Called by root, setuid replaces the real, effective and saved ids
            // together, so the child cannot go back.
            return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
        });
    if (!out) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*out);
    // Undoes the joining: "a\n\nb\n" becomes a, an empty answer and b, and the last line break
    // adds no extra entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(AppDataTest, CompletingInReadOnlyFoldersFailsWithPermissionDenied) {
    // Only the locked folder may stand in the way of the unprivileged user.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    // Mode 0555 lets the folder be listed and entered but not written, so looking for the flag
    // works while creating an entry fails.
    const std::string locked = tmp / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // The unprivileged user's own folder, read-only: a folder of another user's is refused before
    // any write is tried.
    if (::geteuid() == 0) {
        // The owner has to be the same id that runUnprivileged switches to, otherwise the refusal
        // for a foreign owner would hide the EACCES expected below.
        ASSERT_EQ(::chown(locked.c_str(), 65534, 65534), 0);
    }
    const auto answers = runUnprivileged([&] {
        // The first call finds its folder in place and fails at writing the flag; the second must
        // make a folder inside the locked one and fails a step earlier. Hence the two different
        // prefixes below.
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

TEST_F(AppDataTest, WithoutHomeTheFlagLivesInAFolderOfTheUsersAlone) {
    // Unlike the table of paths, this uses the real user id, because the folder is created on disk
    // and its owner counts when the flag is read and written.
    const std::string dir = appDataDirFor("", "", "", tmp.path(), ::geteuid());
    EXPECT_EQ(dir, tmp / ("oxlen-glintdeck-" + std::to_string(::geteuid())));
    createAppDataDir(dir);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_FALSE(isOnboarded(dir));
    EXPECT_TRUE(completeOnboarding(dir).ok());
    EXPECT_EQ(readFile(dir + "/onboarded"), "1");
}

// lstat looks at the link itself, where stat would follow it. A path that cannot be examined
// answers false, so false alone does not prove that a file is there.
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A data folder that another user owns, or that others may write into, may hold their files: a
// flag that hides the first-run window, a link that turns a write of ours against a file of the
// user's. Such a folder is used like one that cannot be made.
TEST_F(AppDataTest, AFolderOfAnotherUserOrOpenToOthersIsNeitherReadNorWritten) {
    const bool root = ::geteuid() == 0;
    const struct group* own = ::getgrgid(::getegid());
    const struct passwd* me = ::getpwuid(::geteuid());
    // Whether group write is acceptable depends on the account running the test: a user whose
    // group has the user's own name expects the 0770 folder to be accepted, while one whose group
    // is a shared "staff" expects a refusal. If either lookup fails, a refusal is expected.
    const bool usersOwnGroup = own && me && std::string(own->gr_name) == me->pw_name;
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> plant;  // turns the folder holding the files into the case
        // Doubles as the expected answer for every function called in the loop: a refused folder
        // reads as not set and fails both writes.
        bool refused;
        bool needsRoot;
    };
    const Case cases[] = {
        {"the user's own private folder", [](const std::string&) {}, false, false},
        {"owned by another user", [](const std::string& d) { ::chown(d.c_str(), 65534, 65534); }, true, true},
        // Debian's user private groups: group write by the user's own group is the user's alone.
        {"writable by the user's own group",
         [](const std::string& d) {
             ::chown(d.c_str(), ::geteuid(), ::getegid());
             ::chmod(d.c_str(), 0770);
         },
         !usersOwnGroup, false},
        {"writable by a group of others",
         [](const std::string& d) {
             ::chown(d.c_str(), ::geteuid(), 65534);
             ::chmod(d.c_str(), 0770);
         },
         true, true},
        {"writable by everyone", [](const std::string& d) { ::chmod(d.c_str(), 0777); }, true, false},
        {"sticky and writable by everyone", [](const std::string& d) { ::chmod(d.c_str(), 01777); }, true, false},
        {"a link of the user's to a private folder",
         [](const std::string& d) {
             // The folder moves aside with its files and the link takes over its name, so the flag
             // and the choice are still reachable under the same path.
             std::filesystem::rename(d, d + ".real");
             ::symlink((d + ".real").c_str(), d.c_str());
         },
         false, false},
        {"a link of another user's to a private folder",
         [](const std::string& d) {
             // lchown changes the owner of the link, where chown would follow it and give away the
             // folder. The folder behind stays private and the user's own, so only the link's
             // owner can cause the refusal.
             std::filesystem::rename(d, d + ".real");
             ::symlink((d + ".real").c_str(), d.c_str());
             ::lchown(d.c_str(), 65534, 65534);
         },
         true, true},
        {"a link to a folder writable by everyone",
         [](const std::string& d) {
             // Here the link is the user's own and the mode of the folder behind it must cause the
             // refusal, so checking the link alone would not be enough.
             std::filesystem::rename(d, d + ".real");
             ::chmod((d + ".real").c_str(), 0777);
             ::symlink((d + ".real").c_str(), d.c_str());
         },
         true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;  // only root can give a folder to another user
        ScopedEnv local;
        const std::string data = tmp / ("data" + std::to_string(n++));
        const std::string dir = data + "/com.oxlen.glintdeck";
        // The folder is made and filled while still private, and only then turned into the case. A
        // refused folder therefore really holds a set flag and an "on" choice, and a false answer
        // below comes from the refusal, not from missing files.
        ASSERT_EQ(makeAppDataDir(dir), 0);
        ASSERT_TRUE(writeFile(dir + "/onboarded", "1"));
        ASSERT_TRUE(writeFile(dir + "/" + kAllDisplaysFile, "on\n"));
        c.plant(dir);
        const auto before = listDir(dir);
        const mode_t modeBefore = modeOf(dir);

        EXPECT_EQ(isOnboarded(dir), !c.refused) << c.what;
        EXPECT_EQ(readAllDisplays(dir), !c.refused) << c.what;
        const Status completed = completeOnboarding(dir);
        // Asks for the opposite of the stored "on", so a write that got through would change the
        // file.
        const Status chosen = writeAllDisplays(dir, false);
        if (c.refused) {
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // check; the reason after the colon is left open.
            EXPECT_EQ(completed.error().rfind("create app data dir: ", 0), 0u) << c.what << ": " << completed.error();
            EXPECT_EQ(chosen.error().rfind("create app data dir: ", 0), 0u) << c.what << ": " << chosen.error();
            EXPECT_EQ(readFile(dir + "/" + kAllDisplaysFile), "on\n") << c.what << ": nothing written";
            EXPECT_EQ(listDir(dir), before) << c.what;
        } else {
            EXPECT_TRUE(completed.ok()) << c.what << ": " << completed.error();
            EXPECT_TRUE(chosen.ok()) << c.what << ": " << chosen.error();
        }

        // Start-up: one line on standard error for a refused folder, none otherwise, and the
        // folder is left as it was found.
        local.set("XDG_DATA_HOME", data);
        // Confirms that the folder planted above is the very one the program would choose with
        // this data home.
        EXPECT_EQ(resolveAppDataDir(), dir);
        testing::internal::CaptureStderr();
        prepareAppDataDir(dir);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_EQ(said.rfind("[oxlen-glintdeck] application data folder " + dir + " refused (", 0), 0u) << c.what << ": " << said;
        }
        // Counting line breaks catches a second message that the prefix check would let pass.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.refused ? 1 : 0) << c.what << ": " << said;
        EXPECT_EQ(modeOf(dir), modeBefore) << c.what;
    }
}

// A link in the folder where a file of ours goes is replaced by the file; the file the link
// points to, wherever it is, is never written, and a missing one is not made.
TEST_F(AppDataTest, OurFilesReplaceALinkAndNeverWriteThroughIt) {
    struct Case {
        const char* what;
        const char* name;
        // Brings both writers to one signature, since writeAllDisplays takes a choice besides the
        // folder.
        std::function<Status(const std::string& dir)> write;
        std::string written;
    };
    const Case cases[] = {
        {"first-run flag", kOnboardedFlag, [](const std::string& d) { return completeOnboarding(d); }, "1"},
        {"all-displays choice", kAllDisplaysFile, [](const std::string& d) { return writeAllDisplays(d, true); }, "on\n"},
    };
    for (const Case& c : cases) {
        // An existing target shows a write through the link by its changed text; a missing one
        // shows it by a file appearing where the dangling link points.
        for (const bool targetExists : {true, false}) {
            TempDir base;
            const std::string dir = base / "app";
            // The target lies beside the data folder, not in it, so the listing at the end should
            // hold just the one file.
            const std::string target = base / "victim";
            ASSERT_EQ(makeAppDataDir(dir), 0);
            if (targetExists) {
                ASSERT_TRUE(writeFile(target, "precious"));
            }
            ASSERT_EQ(::symlink(target.c_str(), (dir + "/" + c.name).c_str()), 0);

            const Status s = c.write(dir);
            EXPECT_TRUE(s.ok()) << c.what << ": " << s.error();
            // Checked apart from the contents, because reading through a link left in place could
            // give the expected text too.
            EXPECT_FALSE(isLink(dir + "/" + c.name)) << c.what << ": the link is replaced";
            EXPECT_EQ(readFile(dir + "/" + c.name), c.written) << c.what;
            if (targetExists) {
                EXPECT_EQ(readFile(target), "precious") << c.what << ": the target is untouched";
            } else {
                EXPECT_FALSE(std::filesystem::exists(target)) << c.what << ": no file made where the link pointed";
            }
            EXPECT_EQ(listDir(dir), std::vector<std::string>{c.name}) << c.what << ": no temporary left";
        }
    }
}

TEST_F(AppDataTest, FirstRunWindowIsShownThenFocusedOnlyWithoutTheFlag) {
    struct Case {
        const char* what;
        bool flag;
        // Holds call names without parentheses, unlike the recorded calls. A failing call is still
        // expected in the records, so the rows test what was asked for, not what succeeded.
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
            // The flag is set by the real writer, so this row also checks that
            // showOnboardingIfNeeded looks for what completeOnboarding leaves.
            ASSERT_TRUE(completeOnboarding(dir.path()).ok());
        }
        FakeShell shell;
        shell.failing = c.failing;
        // With no such window, not even a failed show or focus may be recorded, although the flag
        // is absent.
        if (c.removeOnboarding) shell.removeWindow("onboarding");
        showOnboardingIfNeeded(shell, dir.path());
        EXPECT_EQ(shell.records(), c.expected) << c.what;
    }
}

} // namespace
} // namespace glintdeck::test
