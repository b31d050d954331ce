#include "mac/launch_agent.h"
#include "platform/platform.h"
#include "temp_home.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

// Used as it stands, space included, for the file names (with .desktop or .plist added) and for
// the Name and Label values.
const char* kName = "Oxlen Glintdeck";

// The complete file that enable() has to write, compared byte for byte. execValue must come
// already quoted and escaped, as nothing is done to it here.
std::string desktopEntry(const std::string& execValue) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Oxlen Glintdeck\n"
           "Exec=" + execValue + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Every test runs in a home of its own, with no XDG variable leaking in from outside.
class LoginItemTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so env goes before the folder that HOME points at.
    TempDir home;
    ScopedEnv env;
    void SetUp() override {
        // An empty path means there is no temporary folder. A fatal failure in SetUp skips the
        // test body, so no test goes on with an empty HOME.
        ASSERT_FALSE(home.path().empty());
        env.set("HOME", home.path());
        // Null stands for a variable that is not set, a different case from the empty string,
        // which has a row of its own below.
        env.set("XDG_CONFIG_HOME", nullptr);
    }
    // For tests that expect an answer: an error from isEnabled() fails the test with its message.
    // Tests that expect the error or must tell it apart call isEnabled() themselves.
    bool enabled(LoginItem& item) {
        Result<bool> r = item.isEnabled();
        EXPECT_TRUE(r.ok()) << r.error();
        return r.value();
    }
};

// XDG_CONFIG_HOME counts when it holds an absolute path. Unset, empty or relative, it gives way to
// .config under HOME.
TEST_F(LoginItemTest, AutostartEntryIsWrittenWhereTheConfigHomeSays) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&, ScopedEnv&)> setUp;  // returns the expected folder
    };
    const Case cases[] = {
        {"no XDG_CONFIG_HOME", [](const TempDir& h, ScopedEnv&) { return h / ".config/autostart"; }},
        {"empty XDG_CONFIG_HOME",
         [](const TempDir& h, ScopedEnv& e) {
             e.set("XDG_CONFIG_HOME", "");
             return h / ".config/autostart";
         }},
        {"relative XDG_CONFIG_HOME is ignored",
         [](const TempDir& h, ScopedEnv& e) {
             e.set("XDG_CONFIG_HOME", "relative/config");
             return h / ".config/autostart";
         }},
        {"XDG_CONFIG_HOME",
         [](const TempDir& h, ScopedEnv& e) {
             e.set("XDG_CONFIG_HOME", h / "cfg/deeper");
             return h / "cfg/deeper/autostart";
         }},
    };
    for (const Case& c : cases) {
        // A new home for each row, so the autostart folder is missing at first and enable() has to
        // make it with its parents: in the last row cfg, deeper and autostart.
        ScopedEnv local;
        TempDir h;
        local.set("HOME", h.path());
        // Must come before the item is made, so that the row's environment is in place whenever
        // the item reads it.
        const std::string folder = c.setUp(h, local);
        const std::string path = folder + "/Oxlen Glintdeck.desktop";
        auto item = createPlatform()->loginItem({kName, "/opt/oxlen/oxlen-glintdeck"});

        EXPECT_FALSE(enabled(*item)) << c.what;
        ASSERT_TRUE(item->enable().ok()) << c.what;
        EXPECT_EQ(readFile(path), desktopEntry("/opt/oxlen/oxlen-glintdeck")) << c.what;
        EXPECT_EQ(listDir(folder), std::vector<std::string>{"Oxlen Glintdeck.desktop"}) << c.what << ": no temporary left";
        // The mask 0077 picks the rights of group and others. A folder of mode 0755 would leave
        // 0055 here and fail.
        EXPECT_EQ(modeOf(folder) & 0077, 0u) << c.what << ": a new config folder is private";
        EXPECT_TRUE(enabled(*item)) << c.what;

        ASSERT_TRUE(item->enable().ok()) << c.what << ": enabling twice";
        EXPECT_EQ(listDir(folder), std::vector<std::string>{"Oxlen Glintdeck.desktop"}) << c.what;

        ASSERT_TRUE(item->disable().ok()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        EXPECT_FALSE(enabled(*item)) << c.what;
        EXPECT_TRUE(item->disable().ok()) << c.what << ": disabling an absent item is no error";
    }
}

// What a reader of the entry does with an Exec value: undo the string escapes first, then the
// quoting and the %% of the Exec key. Returns the arguments.
std::vector<std::string> readExec(const std::string& value) {
    // For the path /opt/a"b/x the file holds two backslashes before the inner quote. This first
    // pass makes them one, and the second pass then reads backslash and quote as a plain quote.
    // With the passes swapped, the inner quote would end the quoting too early.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char e = value[++i];
        // Any letter other than s, n, t and r stands for itself, which is how a doubled backslash
        // becomes one.
        unescaped += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    std::vector<std::string> args;
    std::string current;
    // inArg is kept apart from current so that a pair of quotes with nothing between them still
    // counts as an argument, an empty one.
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (quoted) {
            // Inside quotes a space is ordinary text, and a backslash takes the next character as
            // it is. A doubled percent sign becomes one both here and outside quotes.
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < unescaped.size()) current += unescaped[++i];
            else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') current += unescaped[++i];
            else current += c;
        } else if (c == ' ') {
            // A run of spaces adds no empty arguments, because inArg is already false at the
            // second space.
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            inArg = true;
            if (c == '"') quoted = true;
            else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') current += unescaped[++i];
            else current += c;
        }
    }
    // The last argument has no space after it to close it.
    if (inArg) args.push_back(current);
    return args;
}

TEST_F(LoginItemTest, ExecQuotesThePathByTheDesktopEntryRules) {
    struct Case {
        std::string executable;
        std::string execValue;  // as it appears in the file
    };
    // The raw strings show the text exactly as it stands in the file. A single backslash in the
    // path becomes four: doubled for the quoting, then doubled again as a string value. A tab or
    // line break needs the value escape alone, so it shows one backslash. A percent sign is
    // doubled but does not call for quotes by itself, while a space does.
    const Case cases[] = {
        {"/usr/bin/oxlen-glintdeck", "/usr/bin/oxlen-glintdeck"},
        {"/home/u/My Apps/oxlen-glintdeck", R"("/home/u/My Apps/oxlen-glintdeck")"},
        // Escaped inside the quotes, and that backslash escaped again as a string value: readers
        // undo the value escapes first.
        {"/opt/a\"b/x", R"("/opt/a\\"b/x")"},
        {"/opt/$HOME/`id`/x", R"("/opt/\\$HOME/\\`id\\`/x")"},
        {"/opt/a\\b/x", R"("/opt/a\\\\b/x")"},
        {"/opt/100%/x", "/opt/100%%/x"},
        {"/opt/100% sure/x", R"("/opt/100%% sure/x")"},
        {"/opt/it's/(x);&|<>~*?#/x", R"("/opt/it's/(x);&|<>~*?#/x")"},
        {"/opt/tab\there/x", R"("/opt/tab\there/x")"},
        {"/opt/line\nbreak/x", R"("/opt/line\nbreak/x")"},
        {"/opt/ví dụ/x", R"("/opt/ví dụ/x")"},
        {"/opt/a=b/x", "/opt/a=b/x"},
    };
    for (const Case& c : cases) {
        auto item = createPlatform()->loginItem({kName, c.executable});
        ASSERT_TRUE(item->enable().ok()) << c.executable;
        // Every row writes the same file, so this also relies on enable() replacing the entry of
        // the row before.
        EXPECT_EQ(readFile(home / ".config/autostart/Oxlen Glintdeck.desktop"), desktopEntry(c.execValue)) << c.executable;
        // Reads the table's own text, which the check above has matched to the file, so a wrongly
        // written row is caught as well.
        EXPECT_EQ(readExec(c.execValue), std::vector<std::string>{c.executable}) << "read back as one argument";
    }
}

// An entry is off when its [Desktop Entry] group says Hidden=true or
// X-GNOME-Autostart-enabled=false, with or without spaces around the equals sign. The same key in
// another group changes nothing, and an empty file counts as on because it is there.
TEST_F(LoginItemTest, AnEntrySwitchedOffByTheSessionCountsAsDisabled) {
    struct Case {
        const char* content;
        bool enabled;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=x\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
    };
    const std::string folder = home / ".config/autostart";
    std::filesystem::create_directories(folder);
    // One item serves all the rows, so isEnabled() has to look at the file afresh at each call; a
    // remembered answer would fail.
    auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(folder + "/Oxlen Glintdeck.desktop", c.content));
        EXPECT_EQ(enabled(*item), c.enabled) << c.content;
    }
    ASSERT_TRUE(item->enable().ok());
    EXPECT_TRUE(enabled(*item)) << "enabling rewrites a switched-off entry";
}

// A checkout that moved, or a build run before the program was installed, left an entry whose Exec
// no longer starts this program: it still counts as enabled, and enabling again points it here.
TEST_F(LoginItemTest, EnablingRewritesAnEntryThatStartsAnotherPath) {
    const std::string path = home / ".config/autostart/Oxlen Glintdeck.desktop";
    // A bare path, a quoted path with a line added by hand, and an entry with an argument and
    // fewer keys. The comparison below is with the whole file, so nothing of the old text may
    // survive, the added Comment line included.
    const std::string olds[] = {
        desktopEntry("/home/u/src/glintdeck/build/oxlen-glintdeck"),
        desktopEntry("\"/home/u/old checkout/build/oxlen-glintdeck\"") + "Comment=kept by hand\n",
        "[Desktop Entry]\nType=Application\nName=Oxlen Glintdeck\nExec=/usr/local/bin/oxlen-glintdeck --old\n",
    };
    for (const std::string& old : olds) {
        std::filesystem::create_directories(home / ".config/autostart");
        ASSERT_TRUE(writeFile(path, old));
        auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
        EXPECT_TRUE(enabled(*item)) << "presence is what counts: " << old;
        ASSERT_TRUE(item->enable().ok());
        EXPECT_EQ(readFile(path), desktopEntry("/usr/bin/oxlen-glintdeck")) << old;
        EXPECT_TRUE(enabled(*item));
    }
}

TEST_F(LoginItemTest, AutostartFailuresLeaveNothingHalfWritten) {
    // A plain file that serves as the config home below: no folder can be made under it, which
    // gives ENOTDIR.
    ASSERT_TRUE(writeFile(home / "file", "x"));
    {
        ScopedEnv local;
        local.set("XDG_CONFIG_HOME", home / "file");
        auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
        const Status s = item->enable();
        EXPECT_EQ(s.error(), std::string("create autostart folder: ") + std::strerror(ENOTDIR));
        // The ENOTDIR that enable() reports as an error means plain absence to isEnabled() and
        // disable(), since no entry can exist below a file.
        EXPECT_FALSE(enabled(*item));
        EXPECT_TRUE(item->disable().ok()) << "nothing can exist there";
    }
    {
        // A folder where the entry would go: the rename is refused, the temporary removed.
        std::filesystem::create_directories(home / ".config/autostart/Oxlen Glintdeck.desktop");
        auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
        EXPECT_EQ(item->enable().error(), std::string("write autostart entry: ") + std::strerror(EISDIR));
        EXPECT_EQ(listDir(home / ".config/autostart"), std::vector<std::string>{"Oxlen Glintdeck.desktop"});
        // A folder at the entry's own path is something that exists but cannot be read as an
        // entry, so here isEnabled() gives an error and not "disabled".
        EXPECT_EQ(item->isEnabled().error(), std::string("read autostart entry: ") + std::strerror(EISDIR));
        EXPECT_EQ(item->disable().error(), std::string("remove autostart entry: ") + std::strerror(EISDIR));
    }
    {
        auto item = createPlatform()->loginItem({kName, ""});
        EXPECT_FALSE(item->enable().ok()) << "no executable, no entry";
    }
}

// The entry is written whole into place: a link where it goes is replaced, and the file the link
// names (a start-up script of the user's, say) is never written.
TEST_F(LoginItemTest, EnablingReplacesALinkAndNeverWritesThroughIt) {
    const std::string folder = home / ".config/autostart";
    const std::string path = folder + "/Oxlen Glintdeck.desktop";
    // The second round leaves the link dangling. Opening such a link to create a file would make
    // the target, so that case needs a check of its own.
    for (const bool targetExists : {true, false}) {
        // Clears what the round before left, because symlink() fails when its path already exists.
        // The target lies outside .config and is removed separately.
        std::filesystem::remove_all(home / ".config");
        std::filesystem::create_directories(folder);
        const std::string target = home / "victim";
        std::filesystem::remove(target);
        if (targetExists) {
            ASSERT_TRUE(writeFile(target, "precious"));
        }
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);

        auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
        ASSERT_TRUE(item->enable().ok());
        // symlink_status does not follow links, so a link still in place would fail here even if
        // it led to a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_EQ(readFile(path), desktopEntry("/usr/bin/oxlen-glintdeck"));
        if (targetExists) {
            EXPECT_EQ(readFile(target), "precious");
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << "no file made where the link pointed";
        }
        EXPECT_EQ(listDir(folder), std::vector<std::string>{"Oxlen Glintdeck.desktop"}) << "no temporary left";
    }
}

// The autostart folder as someone else's: a link into another user's folder, or a folder others
// may write into. Nothing is written into it or removed from it, and the failure names the folder.
TEST_F(LoginItemTest, AnAutostartFolderOfAnotherUserOrOpenToOthersIsNeitherWrittenNorEmptied) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<std::string(const std::string& folder)> plant;  // the folder as the case has it; the reason
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link into another user's folder",
         [&](const std::string& folder) {
             const std::string theirs = home / "other-user/autostart";
             std::filesystem::create_directories(theirs);
             ::chown(theirs.c_str(), 65534, 65534);
             ::symlink(theirs.c_str(), folder.c_str());
             return std::string("owned by user 65534");
         },
         true},
        {"a folder anyone may write into",
         [&](const std::string& folder) {
             std::filesystem::create_directories(folder);
             ::chmod(folder.c_str(), 0777);
             return std::string("writable by other users");
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;  // only root can give a folder to another user
        std::filesystem::remove_all(home / ".config");
        std::filesystem::remove_all(home / "other-user");
        std::filesystem::create_directories(home / ".config");
        const std::string folder = home / ".config/autostart";
        const std::string why = c.plant(folder);
        const std::string entry = folder + "/Oxlen Glintdeck.desktop";
        ASSERT_TRUE(writeFile(entry, desktopEntry("/usr/bin/someone-elses"))) << c.what;

        auto item = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"});
        EXPECT_EQ(item->enable().error(), "write autostart entry: autostart folder " + folder + " refused (" + why + ")")
            << c.what;
        EXPECT_EQ(item->disable().error(), "remove autostart entry: autostart folder " + folder + " refused (" + why + ")")
            << c.what;
        EXPECT_EQ(readFile(entry), desktopEntry("/usr/bin/someone-elses")) << c.what << ": left as it was";
        EXPECT_EQ(listDir(folder), std::vector<std::string>{"Oxlen Glintdeck.desktop"}) << c.what;
    }
}

// Asking whether start at login is on never waits on a FIFO and never reads a huge file: such an
// entry is no entry of ours and counts as absent.
TEST_F(LoginItemTest, AnEntryThatIsNoSmallFileCountsAsAbsentWithoutWaiting) {
    const std::string folder = home / ".config/autostart";
    const std::string path = folder + "/Oxlen Glintdeck.desktop";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool enabled;
    };
    // The two sizes mark the limit. The first is padded to exactly 65536 bytes and must still be
    // read; the second has 65536 bytes of padding on top of the entry and is over it. The padding
    // follows the final line break and starts with #, so it reads as a comment line.
    const Case cases[] = {
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, false},
        {"a link to /dev/zero", [&] { ::symlink("/dev/zero", path.c_str()); }, false},
        {"an entry of 64 KiB", [&] { writeFile(path, desktopEntry("x") + std::string((64 << 10) - desktopEntry("x").size(), '#')); }, true},
        {"an entry over 64 KiB", [&] { writeFile(path, desktopEntry("x") + std::string(64 << 10, '#')); }, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home / ".config");
        // Each row starts from an empty folder, as mkfifo() and symlink() do not replace an
        // existing file.
        std::filesystem::create_directories(folder);
        c.plant();
        // Asked in a child with a limit, so that a read stuck on the FIFO or running on through
        // /dev/zero ends as a missing answer and does not hang the test program.
        const std::optional<std::string> answer = inBoundedChild([] {
            Result<bool> r = createPlatform()->loginItem({kName, "/usr/bin/oxlen-glintdeck"})->isEnabled();
            // An error gives a text that matches neither expected word, so a FIFO reported as an
            // error fails too: it has to count as disabled.
            return std::string(!r.ok() ? "error: " + r.error() : r.value() ? "enabled" : "disabled");
        }, 20);
        ASSERT_TRUE(answer.has_value()) << c.what << ": the read waited or grew until it was stopped";
        EXPECT_EQ(*answer, c.enabled ? "enabled" : "disabled") << c.what;
    }
}

// The complete property list expected, down to tabs and key order. label and program go in
// unchanged, so the caller passes them already escaped for XML.
std::string plist(const std::string& label, const std::string& program) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>Label</key>\n"
           "\t<string>" + label + "</string>\n"
           "\t<key>ProgramArguments</key>\n"
           "\t<array>\n"
           "\t\t<string>" + program + "</string>\n"
           "\t</array>\n"
           "\t<key>RunAtLoad</key>\n"
           "\t<true/>\n"
           "</dict>\n"
           "</plist>\n";
}

TEST_F(LoginItemTest, LaunchAgentIsAPropertyListInTheUsersLaunchAgents) {
    const std::string path = home / "Library/LaunchAgents/Oxlen Glintdeck.plist";
    EXPECT_EQ(launchAgentPath(kName), path);
    // The path has spaces but needs no quoting, unlike an Exec value: each argument has a string
    // element of its own.
    auto item = createLaunchAgentLoginItem({kName, "/Applications/Oxlen Glintdeck.app/Contents/MacOS/Oxlen Glintdeck"});

    EXPECT_FALSE(enabled(*item));
    ASSERT_TRUE(item->enable().ok());
    EXPECT_EQ(readFile(path), plist("Oxlen Glintdeck", "/Applications/Oxlen Glintdeck.app/Contents/MacOS/Oxlen Glintdeck"));
    EXPECT_EQ(listDir(home / "Library/LaunchAgents"), std::vector<std::string>{"Oxlen Glintdeck.plist"});
    EXPECT_TRUE(enabled(*item));
    ASSERT_TRUE(item->enable().ok()) << "enabling twice";
    EXPECT_TRUE(enabled(*item));

    ASSERT_TRUE(item->disable().ok());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(enabled(*item));
    EXPECT_TRUE(item->disable().ok()) << "disabling an absent item is no error";
}

// The name goes through the same escaping as the executable. A carriage return is written as &#13;
// because an XML parser turns a raw one into a line feed, and the path would no longer match.
// Dollar signs and non-ASCII letters stay as they are.
TEST_F(LoginItemTest, LaunchAgentEscapesTextForXml) {
    struct Case {
        std::string name, executable;
        std::string label, program;
    };
    const Case cases[] = {
        {"Oxlen Glintdeck", "/opt/a&b/<c>/\"d\"/'e'", "Oxlen Glintdeck", "/opt/a&amp;b/&lt;c&gt;/&quot;d&quot;/&apos;e&apos;"},
        {"R&D <test>", "/opt/x", "R&amp;D &lt;test&gt;", "/opt/x"},
        {"Oxlen Glintdeck", "/opt/ví dụ/$HOME/x", "Oxlen Glintdeck", "/opt/ví dụ/$HOME/x"},
        {"Oxlen Glintdeck", "/opt/cr\rx", "Oxlen Glintdeck", "/opt/cr&#13;x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launchAgentPlist({c.name, c.executable}), plist(c.label, c.program)) << c.executable;

    // XML 1.0 does not allow this character even as a numeric reference, so the trick used for the
    // carriage return cannot help. enable() has to refuse and leave no file behind.
    auto item = createLaunchAgentLoginItem({kName, std::string("/opt/bell\x07/x")});
    EXPECT_FALSE(item->enable().ok()) << "XML cannot carry a control character";
    EXPECT_FALSE(std::filesystem::exists(home / "Library/LaunchAgents/Oxlen Glintdeck.plist"));
}

TEST_F(LoginItemTest, LaunchAgentFailuresLeaveNothingHalfWritten) {
    // A plain file named Library stands in the way of the folder, the same ENOTDIR case as for the
    // autostart entry.
    ASSERT_TRUE(writeFile(home / "Library", "x"));
    auto item = createLaunchAgentLoginItem({kName, "/opt/x"});
    EXPECT_EQ(item->enable().error(), std::string("create LaunchAgents folder: ") + std::strerror(ENOTDIR));
    EXPECT_FALSE(enabled(*item));
    EXPECT_TRUE(item->disable().ok());
    // Clears the way for the second failure, which is tried with the same item: a folder where the
    // property list should go.
    ASSERT_TRUE(std::filesystem::remove(home / "Library"));

    std::filesystem::create_directories(home / "Library/LaunchAgents/Oxlen Glintdeck.plist");
    EXPECT_EQ(item->enable().error(), std::string("write launch agent: ") + std::strerror(EISDIR));
    // Just the planted folder is left, so the failed write has removed its temporary file.
    EXPECT_EQ(listDir(home / "Library/LaunchAgents"), std::vector<std::string>{"Oxlen Glintdeck.plist"});
}

} // namespace
} // namespace glintdeck::test
