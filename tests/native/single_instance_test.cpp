/*
 * Checks which lock path is picked for a given pair of folders, and what a claim reports when the
 * lock is free, already held, or replaced by a link. Before a test the fixture points the
 * environment at a temporary home, so locks from a real session do not get in the way. Claims go
 * through a wrapper that leaves their standard error in a shared string; the next claim overwrites
 * it, so it has to be checked first.
 */
#include "data/app_data.h"
#include "data/single_instance.h"
#include "temp_home.h"

#include <functional>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

using State = InstanceClaim::State;

class InstanceLockTest : public ::testing::Test {
protected:
    ScopedEnv env;
    TempDir tmp;
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        // A runtime folder inherited from the developer's session would be preferred over the data
        // folder, and the data folder case would then test the wrong path.
        for (const char* name : {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) env.set(name, nullptr);
        env.set("HOME", tmp / "home");
    }
    // The lock lives in the returned claim. Written as claim().state, the claim is a temporary, so
    // its lock is given up at the end of that expression.
    InstanceClaim claim() {
        testing::internal::CaptureStderr();
        InstanceClaim c = claimInstance();
        said = testing::internal::GetCapturedStderr();
        return c;
    }
    std::string said;
};

TEST_F(InstanceLockTest, TheLockIsInTheRuntimeFolderWhenItIsTheUsersAloneElseInTheDataFolder) {
    // Only root can hand a folder to another user, so the case that does so is skipped for other
    // accounts.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<std::string(const std::string& base)> runtimeDir;  // made under base
        std::function<void(const std::string& appDir)> plantData;
        bool inRuntime;  // else in the data folder, or nowhere when the data folder is refused
        // Takes precedence over inRuntime: the expected path is then empty.
        bool nowhere;
        bool needsRoot;
    };
    auto privateDir = [](const std::string& base) {
        ::mkdir((base + "/run").c_str(), 0700);
        return base + "/run";
    };
    auto none = [](const std::string&) {};
    const Case cases[] = {
        {"a private runtime folder", privateDir, none, true, false, false},
        {"no runtime folder", [](const std::string&) { return std::string(); }, none, false, false, false},
        {"a relative runtime folder", [](const std::string&) { return std::string("run"); }, none, false, false, false},
        {"a runtime folder that does not exist", [](const std::string& b) { return b + "/missing"; }, none, false, false, false},
        {"a runtime folder others may write into",
         [](const std::string& b) {
             ::mkdir((b + "/run").c_str(), 0700);
             ::chmod((b + "/run").c_str(), 0777);
             // The mode is set by chmod because mkdir's mode is cut by the umask: under 022, 0777
             // would come out as 0755 and others could not write.
             return b + "/run";
         },
         none, false, false, false},
        {"a runtime folder of another user's",
         [](const std::string& b) {
             ::mkdir((b + "/run").c_str(), 0700);
             ::chown((b + "/run").c_str(), 65534, 65534);
             // The mode stays 0700, so the owner is the only thing that makes this folder unfit.
             return b + "/run";
         },
         none, false, false, true},
        {"no runtime folder and a refused data folder", [](const std::string&) { return std::string(); },
         [](const std::string& app) {
             makeAppDataDir(app);
             ::chmod(app.c_str(), 0777);
         },
         false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        // A fresh base per case, case0, case1 and so on, keeps folders planted for one case from
        // changing the next.
        const std::string base = tmp / ("case" + std::to_string(n++));
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        const std::string runtime = c.runtimeDir(base);
        // Only the last case makes this folder beforehand; the others leave it missing and still
        // expect a path for it.
        const std::string app = base + "/data/com.oxlen.glintdeck";
        c.plantData(app);
        const std::string expected = c.nowhere ? std::string() : c.inRuntime ? runtime + "/" + kRuntimeLockName : app + "/" + kDataFolderLockName;
        EXPECT_EQ(instanceLockPath(runtime, app), expected) << c.what;
    }
}

TEST_F(InstanceLockTest, ASecondClaimOfTheSameUserFindsTheFirstUntilItEnds) {
    struct Case {
        const char* what;
        std::function<void(ScopedEnv&)> setUp;
    };
    const Case cases[] = {
        {"in the runtime folder",
         [&](ScopedEnv& e) {
             ::mkdir((tmp / "run").c_str(), 0700);
             e.set("XDG_RUNTIME_DIR", tmp / "run");
         }},
        {"in the data folder", [&](ScopedEnv& e) { e.set("XDG_DATA_HOME", tmp / "data"); }},
    };
    for (const Case& c : cases) {
        // Lies over the fixture's environment for one round. It is declared before the claims, so
        // they are destroyed first.
        ScopedEnv local;
        c.setUp(local);
        InstanceClaim first = claim();
        EXPECT_EQ(first.state, State::first) << c.what << ": " << said;
        EXPECT_EQ(said, "") << c.what;
        // Both claims come from this one process, so the lock must conflict within a process too.
        // A lock owned by the process as a whole, as with fcntl, would let the second claim in.
        InstanceClaim second = claim();
        EXPECT_EQ(second.state, State::alreadyRunning) << c.what;
        EXPECT_EQ(said, "") << c.what << ": the caller says it";

        // Another user's (here: another runtime folder's) copy is not kept out.
        {
            // In the second round the folder is already there and mkdir changes nothing; the claim
            // still succeeds because the first round's temporary has let its lock go.
            ScopedEnv other;
            ::mkdir((tmp / "other-run").c_str(), 0700);
            other.set("XDG_RUNTIME_DIR", tmp / "other-run");
            EXPECT_EQ(claim().state, State::first) << c.what;
        }

        // Only the lock is dropped while the claim object stays, which shows that the lock member
        // alone keeps others out.
        first.lock.reset();  // the first copy ends
        EXPECT_EQ(claim().state, State::first) << c.what << ": the lock goes with the copy that held it";
    }
}

// A lock file that is a link is never opened: whoever placed it could point it at a file of the
// user's. The program then runs unguarded, and says so.
TEST_F(InstanceLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    ::mkdir((tmp / "run").c_str(), 0700);
    env.set("XDG_RUNTIME_DIR", tmp / "run");
    ASSERT_TRUE(writeFile(tmp / "victim", "precious"));
    ASSERT_EQ(::symlink((tmp / "victim").c_str(), (tmp / (std::string("run/") + kRuntimeLockName)).c_str()), 0);
    EXPECT_EQ(claim().state, State::unguarded);
    // rfind with position 0 gives 0 only if the text begins with the prefix. Together with the
    // newline count this demands a single line of output.
    EXPECT_EQ(said.rfind("[oxlen-glintdeck] instance lock ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Unchanged content shows that the link's target was neither truncated nor written to.
    EXPECT_EQ(readFile(tmp / "victim"), "precious");
}

} // namespace
} // namespace glintdeck::test
