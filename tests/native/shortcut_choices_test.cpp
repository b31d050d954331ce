#include "controls/actions.h"
#include "controls/commands.h"
#include "controls/hotkeys.h"
#include "controls/tray.h"
#include "data/shortcut_choices.h"
#include "fake_shell.h"
#include "shell/command_routing.h"
#include "temp_home.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

using Lines = std::vector<std::string>;

// The action names a file may use. Their order is also the one in which the bindings take their
// default keys, F1 to F6, and write the file.
const std::vector<std::string> kIds = {"spotlight", "annotation", "paint", "clear", "toggle", "settings"};

// Turns the choices back into file text, so a test can state what it expects as the file would
// show it.
std::string choicesText(const ShortcutFileReading& r) { return shortcutsText(r.choices); }

// ---- the combination's text ----

TEST(KeyCombination, ReadsModifiersInAnyOrderAndWritesThemInOne) {
    // A null second column means the text must be refused. Modifiers come back in the order Ctrl,
    // Alt, Shift, Super whatever order they were typed in, so equal combinations have equal text.
    // Names are exact, including their letter case, and spaces, a repeated modifier, a second key
    // or a missing key all spoil the combination.
    const std::pair<const char*, const char*> cases[] = {
        {"F1", "F1"},
        {"Ctrl+Alt+S", "Ctrl+Alt+S"},
        {"Alt+Ctrl+S", "Ctrl+Alt+S"},
        {"Super+Shift+Alt+Ctrl+F12", "Ctrl+Alt+Shift+Super+F12"},
        {"Shift+1", "Shift+1"},
        {"Ctrl+PageDown", "Ctrl+PageDown"},
        // Not a combination.
        {"", nullptr},          {"Ctrl+", nullptr},       {"Ctrl", nullptr},   {"s", nullptr},
        {"Ctrl+Ctrl+S", nullptr}, {"Control+S", nullptr}, {"ctrl+S", nullptr}, {"Ctrl+S+A", nullptr},
        {"Ctrl + S", nullptr},  {"F13", nullptr},         {"Escape", nullptr}, {"Backspace", nullptr},
        {"+S", nullptr},        {"Ctrl+Alt+S\n", nullptr},
    };
    for (const auto& [text, canonical] : cases) {
        const std::optional<Shortcut> parsed = parseKeyCombination(text);
        EXPECT_EQ(parsed.has_value(), canonical != nullptr) << '"' << text << '"';
        // Guards against reading a missing result when the check above has already failed, so the
        // remaining rows still run.
        if (parsed && canonical) {
            EXPECT_EQ(keyCombinationText(*parsed), canonical) << text;
        }
    }
}

// ---- the file ----

TEST(ShortcutFile, GoodFilesGiveTheirChoicesAndAnyBadLineGivesTheDefaultsNamingEachBadLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string choices;  // as the file would be written back
        Lines problems;
    };
    const Case cases[] = {
        {"empty", "", "", {}},
        {"one choice", "spotlight=Ctrl+Alt+S\n", "spotlight=Ctrl+Alt+S\n", {}},
        {"no key, blank lines, CRLF, no final line end", "\nclear=\r\n\n  \nspotlight=F9",
         "clear=\nspotlight=F9\n", {}},
        {"every action", "spotlight=F1\nannotation=F2\npaint=F3\nclear=F4\ntoggle=F5\nsettings=F6\n",
         "spotlight=F1\nannotation=F2\npaint=F3\nclear=F4\ntoggle=F5\nsettings=F6\n", {}},
        {"swapped defaults", "spotlight=F2\nannotation=F1\n", "spotlight=F2\nannotation=F1\n", {}},
        {"an unknown action", "spotlight=F9\nquit=F10\n", "", {"shortcuts: ignored \"quit=F10\": no such action"}},
        {"no equals sign", "spotlight F9\n", "", {"shortcuts: ignored \"spotlight F9\": not action=Key"}},
        {"a key that is none", "paint=Ctrl+Hyper+P\n", "",
         {"shortcuts: ignored \"paint=Ctrl+Hyper+P\": not a key combination"}},
        {"an action twice", "clear=F7\nclear=F8\n", "", {"shortcuts: ignored \"clear=F8\": the action is named twice"}},
        {"a key twice", "clear=F7\ntoggle=F7\n", "", {"shortcuts: ignored \"toggle=F7\": the key is used twice"}},
        {"two bad lines, each named", "x\nspotlight=F9\ny=1\n", "",
         {"shortcuts: ignored \"x\": not action=Key", "shortcuts: ignored \"y=1\": no such action"}},
        {"control bytes are not echoed", std::string("a\x1b[2J=F1\n"), "",
         {"shortcuts: ignored \"a?[2J=F1\": no such action"}},
        // A key that typing needs goes alone: the rest of the file holds.
        {"a letter, Enter, Shift with a letter: each line alone goes",
         "spotlight=A\nclear=Enter\npaint=Ctrl+Alt+P\ntoggle=Shift+T\nsettings=Space\n", "paint=Ctrl+Alt+P\n",
         {"shortcuts: ignored \"spotlight=A\": a key alone must be F1–F12 or carry Ctrl, Alt or Super",
          "shortcuts: ignored \"clear=Enter\": a key alone must be F1–F12 or carry Ctrl, Alt or Super",
          "shortcuts: ignored \"toggle=Shift+T\": a key alone must be F1–F12 or carry Ctrl, Alt or Super",
          "shortcuts: ignored \"settings=Space\": a key alone must be F1–F12 or carry Ctrl, Alt or Super"}},
        {"function keys, with Shift too, and any key with Ctrl, Alt or Super are kept",
         "spotlight=F12\nclear=Shift+F4\npaint=Super+P\ntoggle=Alt+Enter\nsettings=Ctrl+Shift+1\n",
         "spotlight=F12\nclear=Shift+F4\npaint=Super+P\ntoggle=Alt+Enter\nsettings=Ctrl+Shift+1\n", {}},
    };
    for (const Case& c : cases) {
        const ShortcutFileReading r = shortcutsFromText(c.text, kIds);
        EXPECT_EQ(choicesText(r), c.choices) << c.what;
        EXPECT_EQ(r.problems, c.problems) << c.what;
    }
}

TEST(ShortcutFile, AbsentOrUnreadableFilesGiveTheDefaultsAndWritingRoundTrips) {
    TempDir dir;
    EXPECT_TRUE(readShortcuts(dir.path(), kIds).choices.empty()) << "no file";
    EXPECT_TRUE(readShortcuts(dir.path(), kIds).problems.empty()) << "no file is no problem";

    // A directory under the file's name exists but cannot be read as a file. That is a problem to
    // report, unlike a missing file, which is the normal state before any choice is made.
    std::filesystem::create_directory(dir / kShortcutsFile);
    const ShortcutFileReading folder = readShortcuts(dir.path(), kIds);
    EXPECT_TRUE(folder.choices.empty()) << "a folder in the file's place";
    ASSERT_EQ(folder.problems.size(), 1u);
    // Only the fixed beginning is compared; the reason that follows the colon is left open.
    EXPECT_EQ(folder.problems[0].rfind("shortcuts: cannot be read, the default keys hold: ", 0), 0u) << folder.problems[0];
    // The directory has to go before a file can be written under the same name.
    std::filesystem::remove(dir / kShortcutsFile);

    // Blank lines are ignored and the last line is a good choice, so the size alone explains why
    // nothing is read.
    ASSERT_TRUE(writeFile(dir / kShortcutsFile, std::string(5000, '\n') + "spotlight=F9\n"));
    EXPECT_TRUE(readShortcuts(dir.path(), kIds).choices.empty()) << "larger than a choice file may be";

    // A choice without a key is still a choice: it is written as "paint=" and read back as such,
    // whereas an action left out of the file keeps its default.
    const std::vector<ShortcutChoice> choices = {{"spotlight", parseKeyCombination("Ctrl+Alt+S")},
                                                 {"paint", std::nullopt}};
    ASSERT_TRUE(writeShortcuts(dir.path(), choices).ok());
    EXPECT_EQ(readFile(dir / kShortcutsFile), "spotlight=Ctrl+Alt+S\npaint=\n");
    EXPECT_EQ(choicesText(readShortcuts(dir.path(), kIds)), "spotlight=Ctrl+Alt+S\npaint=\n");
    // The listing must hold the one file, which shows that writing leaves nothing else in the
    // directory.
    EXPECT_EQ(listDir(dir.path()), Lines{kShortcutsFile}) << "no temporary file left behind";
}

// ---- the bindings over a shortcut service ----

// Takes any key but those of `held` (held by another program); records each step.
struct FakeService : GlobalShortcuts {
    // The step is noted before the key is checked, so a refused request shows up as "+key" as
    // well. The tests rely on this to tell a key that was asked for and refused from one that was
    // not asked for.
    Status registerShortcut(const Shortcut& s) override {
        const std::string text = keyCombinationText(s);
        steps.push_back("+" + text);
        if (held.count(text)) return Status::failure(text + " is already taken by another program");
        return Status::success();
    }
    Status unregisterShortcut(const Shortcut& s) override {
        steps.push_back("-" + keyCombinationText(s));
        return Status::success();
    }
    std::set<std::string> held;
    Lines steps;
};

// Bindings with a folder and a service of their own. Both are declared before the bindings and
// therefore outlive them.
struct Bound {
    TempDir dir;
    FakeService service;
    ShortcutBindings bindings;
    std::string log;

    // An empty string writes no file, which leaves a file already placed in the folder as it is.
    // The log kept here is that of starting; later steps are not captured.
    Status start(const std::string& file) {
        if (!file.empty()) writeFile(dir / kShortcutsFile, file);
        testing::internal::CaptureStderr();
        const Status s = bindings.start(service, dir.path());
        log = testing::internal::GetCapturedStderr();
        return s;
    }
    // A null key becomes an action without a key. A combination that does not parse would end up
    // the same, so a mistyped key in a test would silently clear the action.
    Status set(const std::string& action, const char* key) {
        return bindings.set(action, key ? parseKeyCombination(key) : std::nullopt);
    }
};

TEST(ShortcutBindings, StartTakesTheChosenKeysAndLeavesAChosenKeyHeldElsewhereUnbound) {
    struct Case {
        const char* what;
        std::string file;
        std::set<std::string> heldElsewhere;
        bool starts;
        Lines steps;
        std::string json;
        std::string log;
    };
    const std::string defaults = R"("defaults":{"spotlight":"F1","annotation":"F2","paint":"F3","clear":"F4","toggle":"F5","settings":"F6"})";
    const std::string titles = R"j("titles":{"spotlight":"Spotlight on / off","annotation":"Draw arrows (hold)","paint":"Paint (hold)","clear":"Clear drawings","toggle":"Hide / show the overlay","settings":"Open settings"})j";
    const Case cases[] = {
        {"no file", "", {}, true, {"+F1", "+F2", "+F3", "+F4", "+F5", "+F6"},
         R"({"keys":{"spotlight":"F1","annotation":"F2","paint":"F3","clear":"F4","toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":[]})",
         ""},
        {"a chosen combination and an action without a key", "spotlight=Ctrl+Alt+S\nclear=\n", {}, true,
         {"+Ctrl+Alt+S", "+F2", "+F3", "+F5", "+F6"},
         R"({"keys":{"spotlight":"Ctrl+Alt+S","annotation":"F2","paint":"F3","clear":null,"toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":[]})",
         ""},
        {"a chosen key held by another program", "spotlight=Ctrl+Alt+S\n", {"Ctrl+Alt+S"}, true,
         {"+Ctrl+Alt+S", "+F2", "+F3", "+F4", "+F5", "+F6"},
         R"({"keys":{"spotlight":"Ctrl+Alt+S","annotation":"F2","paint":"F3","clear":"F4","toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":["spotlight"]})",
         "[oxlen-glintdeck] the key chosen for spotlight is left unbound: Ctrl+Alt+S is already taken by another program\n"},
        {"a default key held by another program ends start-up, as ever", "", {"F3"}, false,
         {"+F1", "+F2", "+F3"}, "", ""},
        {"a malformed file means the defaults", "spotlight=Ctrl+Alt+S\nbogus\n", {}, true,
         {"+F1", "+F2", "+F3", "+F4", "+F5", "+F6"},
         R"({"keys":{"spotlight":"F1","annotation":"F2","paint":"F3","clear":"F4","toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":[]})",
         "[oxlen-glintdeck] shortcuts: ignored \"bogus\": not action=Key\n"},
        {"a letter alone is not grabbed; its action keeps the default", "spotlight=A\nclear=Ctrl+Alt+C\n", {}, true,
         {"+F1", "+F2", "+F3", "+Ctrl+Alt+C", "+F5", "+F6"},
         R"({"keys":{"spotlight":"F1","annotation":"F2","paint":"F3","clear":"Ctrl+Alt+C","toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":[]})",
         "[oxlen-glintdeck] shortcuts: ignored \"spotlight=A\": a key alone must be F1–F12 or carry Ctrl, Alt or "
         "Super\n"},
        {"a default the file gives another action leaves its own action without a key",
         "spotlight=A\nclear=F1\n", {}, true, {"+F2", "+F3", "+F1", "+F5", "+F6"},
         R"({"keys":{"spotlight":null,"annotation":"F2","paint":"F3","clear":"F1","toggle":"F5","settings":"F6"},)" +
             defaults + "," + titles + R"(,"notTaken":[]})",
         "[oxlen-glintdeck] shortcuts: ignored \"spotlight=A\": a key alone must be F1–F12 or carry Ctrl, Alt or "
         "Super\n"},
    };
    for (const Case& c : cases) {
        Bound b;
        b.service.held = c.heldElsewhere;
        EXPECT_EQ(b.start(c.file).ok(), c.starts) << c.what;
        EXPECT_EQ(b.service.steps, c.steps) << c.what;
        if (c.starts) {
            EXPECT_EQ(b.bindings.json(), c.json) << c.what;
        }
        EXPECT_EQ(b.log, c.log) << c.what;
    }
}

TEST(ShortcutBindings, SetTakesTheNewKeyFirstAndKeepsTheOldOneWhenRefused) {
    Bound b;
    ASSERT_TRUE(b.start("").ok());
    b.service.steps.clear();
    b.service.held = {"Ctrl+Alt+X"};

    struct Case {
        const char* action;
        const char* key;
        std::string error;  // empty: applied
        Lines steps;
        std::string file;   // after the step; empty: no file yet
    };
    const std::string all = "annotation=F2\npaint=F3\nclear=F4\ntoggle=F5\nsettings=F6\n";
    const Case cases[] = {
        {"spotlight", "Ctrl+Alt+X", "taken by another program", {"+Ctrl+Alt+X"}, ""},
        {"spotlight", "F3", "already used for Paint (hold)", {}, ""},
        {"spotlight", "A", "a key alone must be F1–F12 or carry Ctrl, Alt or Super", {}, ""},
        {"spotlight", "Shift+Enter", "a key alone must be F1–F12 or carry Ctrl, Alt or Super", {}, ""},
        {"spotlight", "F1", "", {}, ""},  // already so: nothing to do, nothing written
        {"quit", "F9", "no action quit has a key", {}, ""},
        {"spotlight", "Ctrl+Alt+S", "", {"+Ctrl+Alt+S", "-F1"}, "spotlight=Ctrl+Alt+S\n" + all},
        {"clear", nullptr, "", {"-F4"}, "spotlight=Ctrl+Alt+S\nannotation=F2\npaint=F3\nclear=\ntoggle=F5\nsettings=F6\n"},
        {"annotation", "F1", "", {"+F1", "-F2"},
         "spotlight=Ctrl+Alt+S\nannotation=F1\npaint=F3\nclear=\ntoggle=F5\nsettings=F6\n"},
        {"clear", "F4", "", {"+F4"}, "spotlight=Ctrl+Alt+S\nannotation=F1\npaint=F3\nclear=F4\ntoggle=F5\nsettings=F6\n"},
    };
    for (const Case& c : cases) {
        b.service.steps.clear();
        const Status s = b.set(c.action, c.key);
        const std::string label = std::string(c.action) + "=" + (c.key ? c.key : "");
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error) << label;
        EXPECT_EQ(b.service.steps, c.steps) << label;
        EXPECT_EQ(readFile(b.dir / kShortcutsFile).value_or(""), c.file) << label;
    }
    EXPECT_EQ(b.bindings.actionOf(*parseKeyCombination("Ctrl+Alt+S")), "spotlight");
    EXPECT_EQ(b.bindings.actionOf(*parseKeyCombination("F1")), "annotation");
    EXPECT_EQ(b.bindings.actionOf(*parseKeyCombination("F2")), "");

    // Kept across a restart.
    Bound again;
    writeFile(again.dir / kShortcutsFile, *readFile(b.dir / kShortcutsFile));
    ASSERT_TRUE(again.start("").ok());
    EXPECT_EQ(again.bindings.json(), b.bindings.json());
}

TEST(ShortcutBindings, AChosenKeyThatWasNotTakenIsAskedForAgainWhenChosenAgain) {
    Bound b;
    b.service.held = {"Ctrl+Alt+S"};
    ASSERT_TRUE(b.start("spotlight=Ctrl+Alt+S\n").ok());
    // The choice is remembered but no key is held, so the text for it is empty.
    EXPECT_EQ(b.bindings.keyText("spotlight"), "") << "not in force";
    EXPECT_EQ(b.set("spotlight", "Ctrl+Alt+S").error(), "taken by another program");
    b.service.held.clear();
    b.service.steps.clear();
    ASSERT_TRUE(b.set("spotlight", "Ctrl+Alt+S").ok());
    // Choosing the same key again must not be taken for "already so": it is asked for once more.
    // There is no "-F1" because the default was not taken in its place.
    EXPECT_EQ(b.service.steps, Lines{"+Ctrl+Alt+S"});
    EXPECT_EQ(b.bindings.keyText("spotlight"), "Ctrl+Alt+S");
}

// ---- the keys in force, heard by the hotkey handler and shown in the tray ----

TEST(ShortcutBindings, HotkeysFollowTheKeysInForceAndAHoldEndsAtItsOwnRelease) {
    FakeShell shell;
    TestContext app;
    TempDir dir;
    FakeService service;
    ASSERT_TRUE(app.context.shortcuts.start(service, dir.path()).ok());
    // The tray is built while the defaults still hold, so the new keys in its labels show that
    // changing a binding also updates the menu.
    ASSERT_TRUE(buildTray(shell, app.context).ok());
    ASSERT_TRUE(app.context.shortcuts.set("paint", parseKeyCombination("Ctrl+Alt+P")).ok());
    ASSERT_TRUE(app.context.shortcuts.set("spotlight", parseKeyCombination("Shift+F9")).ok());

    // Called on the spot, so the labels are those after both changes.
    const auto labels = [&] {
        Lines out;
        for (const TrayMenuItem& item : shell.tray->menu) out.push_back(item.label);
        return out;
    }();
    EXPECT_EQ(labels, (Lines{"Oxlen Glintdeck 1.0.0", "", "Hiện / Ẩn overlay (F5)", "Bật / tắt spotlight (Shift+F9)",
                             "Xoá hình vẽ + mũi tên (F4)", "Settings… (F6)", "", "Quit"}));

    // Returns the events sent since the last call and empties the records, so each check sees what
    // its own key press caused.
    const auto emitted = [&] {
        Lines out;
        for (const std::string& r : shell.records())
            if (r.rfind("emit ", 0) == 0) out.push_back(r);
        shell.clearRecords();
        return out;
    };
    // Starting, building the tray and changing keys may have left records that are no part of what
    // is checked here.
    shell.clearRecords();
    onHotkey(shell, app.context, Shortcut{"F1", ModNone}, ShortcutState::Pressed);
    onHotkey(shell, app.context, Shortcut{"F3", ModNone}, ShortcutState::Pressed);
    EXPECT_EQ(emitted(), Lines{}) << "the old keys do nothing";
    onHotkey(shell, app.context, Shortcut{"F9", ModShift}, ShortcutState::Pressed);
    EXPECT_EQ(emitted(), Lines{"emit toggle-spotlight null"});

    // Paint is held on its new key; moved to another key meanwhile, its release still ends it.
    onHotkey(shell, app.context, Shortcut{"P", ModControl | ModAlt}, ShortcutState::Pressed);
    // Paint is a hold: pressing sends true and releasing sends false, unlike the spotlight, which
    // sends one event per press.
    EXPECT_EQ(emitted(), Lines{"emit paint-mode true"});
    // The binding changes while the old combination is still down. If the release were looked up
    // in the new bindings it would match no action, and paint mode would stay on.
    ASSERT_TRUE(app.context.shortcuts.set("paint", parseKeyCombination("F3")).ok());
    onHotkey(shell, app.context, Shortcut{"P", ModControl | ModAlt}, ShortcutState::Released);
    EXPECT_EQ(emitted(), Lines{"emit paint-mode false"});
}

// ---- recording: every key lent to the settings page while one of its fields records ----

// The program's context with its keys taken, the tray built, and the later tasks on the shell's
// fake clock, as the setup step leaves them.
struct Recorder {
    FakeShell shell;
    TestContext app;
    TempDir dir;
    FakeService service;
    // A reference into the context, so the hook, the tray and the command handler all act on the
    // same bindings as the tests.
    ShortcutBindings& bindings = app.context.shortcuts;
    WindowEventHook hook = windowEventHook(app.context);

    // The steps of starting are cleared at the end, so a test sees just the grabs that recording
    // changes.
    Recorder(const std::string& file = "") {
        if (!file.empty()) writeFile(dir / kShortcutsFile, file);
        EXPECT_TRUE(bindings.start(service, dir.path()).ok());
        // Sends the delayed end of a recording to the fake shell's clock, which lets a test reach
        // the time limit by advancing it.
        bindings.scheduleWith([this](std::chrono::milliseconds d, std::function<void()> t) { shell.runLater(d, std::move(t)); });
        EXPECT_TRUE(buildTray(shell, app.context).ok());
        service.steps.clear();
    }
    // Hands over the steps and empties the list, so each call covers what happened since the one
    // before.
    Lines steps() {
        Lines out = service.steps;
        service.steps.clear();
        return out;
    }
    // Passes an event to the hook as if it came from a window with the given label; the label is
    // what tells the settings window from the others.
    void windowEvent(const std::string& label, WindowEvent::Kind kind) {
        FakeWindow window(shell, label);
        WindowEvent event{kind};
        hook(shell, window, event);
    }
};

// F4 is missing from both lists because the file below leaves clear without a key: there is
// nothing to give back and nothing to take again.
const Lines kGiven = {"-Ctrl+Alt+S", "-F2", "-F3", "-F5", "-F6"};
const Lines kTaken = {"+Ctrl+Alt+S", "+F2", "+F3", "+F5", "+F6"};
const std::string kChosen = "spotlight=Ctrl+Alt+S\nclear=\n";

TEST(ShortcutRecording, EveryKeyIsGivenBackWhileAFieldRecordsAndTakenAgainHoweverTheRecordingEnds) {
    using Kind = WindowEvent::Kind;
    // How long a recording may go on after the page last asked for it before the keys are taken
    // back.
    const auto limit = ShortcutBindings::kRecordingLimit;
    struct Case {
        const char* what;
        std::function<void(Recorder&)> end;
        Lines steps;  // what the ending does to the grabs
    };
    // Setting a key ends the recording whether or not the key is accepted. On success all the old
    // keys are taken back first and the new one is added after them, hence "+F4" at the end; F2 is
    // refused because annotation uses it, and the old keys still return.
    const Case cases[] = {
        {"the page ends it", [](Recorder& r) { r.bindings.record(false); }, kTaken},
        {"a key chosen meanwhile", [](Recorder& r) { EXPECT_TRUE(r.bindings.set("clear", parseKeyCombination("F4")).ok()); },
         [] { Lines l = kTaken; l.push_back("+F4"); return l; }()},
        {"a key refused meanwhile", [](Recorder& r) { EXPECT_FALSE(r.bindings.set("clear", parseKeyCombination("F2")).ok()); },
         kTaken},
        {"the settings window closed", [](Recorder& r) { r.windowEvent("settings", Kind::CloseRequested); },
         kTaken},
        {"the settings window gone", [](Recorder& r) { r.windowEvent("settings", Kind::Destroyed); }, kTaken},
        {"the limit after the page last asked",
         [&](Recorder& r) {
             r.shell.advance(limit - std::chrono::milliseconds(1));
             EXPECT_EQ(r.steps(), Lines{}) << "not before the limit";
             // Asking again restarts the limit. By the last advance nearly twice the limit has
             // passed since the first request, so a timer that was not renewed would already have
             // fired.
             r.bindings.record(true);  // asked again: the limit starts over, nothing given twice
             r.shell.advance(limit - std::chrono::milliseconds(1));
             EXPECT_EQ(r.steps(), Lines{}) << "not before the renewed limit";
             r.shell.advance(std::chrono::milliseconds(1));
         },
         kTaken},
    };
    for (const Case& c : cases) {
        Recorder r(kChosen);
        r.bindings.record(true);
        EXPECT_EQ(r.steps(), kGiven) << c.what;
        // Checked before the ending runs, so an ending cannot pass merely because the recording
        // had already stopped.
        EXPECT_TRUE(r.bindings.recording()) << c.what;
        c.end(r);
        EXPECT_EQ(r.steps(), c.steps) << c.what;
        EXPECT_FALSE(r.bindings.recording()) << c.what;
        // Nothing left to fire later, and a second end changes nothing.
        r.shell.advance(limit * 2);
        // Ending a recording that is over must not ask for the keys a second time.
        r.bindings.record(false);
        EXPECT_EQ(r.steps(), Lines{}) << c.what;
        // The key must lead to its action again, not just be held by the service.
        EXPECT_EQ(r.bindings.actionOf(*parseKeyCombination("F5")), "toggle") << c.what;
    }

    // Other windows closing end nothing.
    Recorder r(kChosen);
    r.bindings.record(true);
    r.steps();
    // Neither window is the settings one, so the page that is recording is still there and its
    // keys must stay lent.
    r.windowEvent("onboarding", Kind::CloseRequested);
    r.windowEvent("main", Kind::Destroyed);
    EXPECT_TRUE(r.bindings.recording());
    EXPECT_EQ(r.steps(), Lines{});
}

TEST(ShortcutRecording, AKeyAnotherProgramTookWhileItWasLentIsLeftUnboundAndShownSo) {
    Recorder r(kChosen);
    r.bindings.record(true);
    EXPECT_EQ(r.steps(), kGiven);
    // Stands for another program taking F5 in the gap between giving the keys back and asking for
    // them again.
    r.service.held = {"F5"};
    testing::internal::CaptureStderr();
    r.bindings.record(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[oxlen-glintdeck] the key of toggle is left unbound: F5 is already taken by another program\n");
    // The failed request for F5 is among the steps, and the one for F6 after it shows that a
    // refusal does not stop the rest.
    EXPECT_EQ(r.steps(), kTaken) << "the others are taken again";
    EXPECT_EQ(r.bindings.actionOf(*parseKeyCombination("F5")), "");
    EXPECT_NE(r.bindings.json().find(R"("notTaken":["toggle"])"), std::string::npos) << r.bindings.json();
    // Index 2 is the entry for toggle, after the title and a separator.
    EXPECT_EQ(r.shell.tray->menu[2].label, "Hiện / Ẩn overlay") << "the tray names no key it does not hold";
    // Lent again later, the key it no longer holds is not given back a second time.
    r.bindings.record(true);
    // F5 is absent because it is no longer held; giving it back would release a key that belongs
    // to another program.
    EXPECT_EQ(r.steps(), (Lines{"-Ctrl+Alt+S", "-F2", "-F3", "-F6"}));
}

TEST(ShortcutRecording, TheCommandLendsAndTakesBackAndOnlyTheSettingsPageMayCallIt) {
    Recorder r;
    CommandHandler handler = makeCommandHandler(r.app.context);
    const auto call = [&](const char* args) {
        std::pair<bool, std::string> out{false, "unanswered"};
        CommandCall c("shortcuts_record", commandArgs(QJsonDocument::fromJson(QByteArray(args)).object()), "settings",
                      [&out](bool ok, const std::string& payload) { out = {ok, payload}; });
        EXPECT_TRUE(handler(c));
        return out;
    };
    using Answer = std::pair<bool, std::string>;
    EXPECT_EQ(call(R"({"recording":true})"), (Answer{true, "null"}));
    EXPECT_TRUE(r.bindings.recording());
    EXPECT_FALSE(call(R"({"recording":"yes"})").first);
    EXPECT_TRUE(r.bindings.recording()) << "a mistyped call changes nothing";
    EXPECT_EQ(call(R"({"recording":false})"), (Answer{true, "null"}));
    EXPECT_FALSE(r.bindings.recording());

    for (const config::WindowConfig& w : config::kWindows)
        EXPECT_EQ((pageCommandCallers("shortcuts_record") & w.caller) != 0, std::string(w.label) == config::kSettingsLabel)
            << w.label;
}

// ---- the commands ----

TEST(ShortcutCommands, GetAndSetAnswerWithTheMapTheBindingOrTheReason) {
    TestContext app;
    TempDir dir;
    FakeService service;
    // One combination is held elsewhere, to provoke the refusal from the service among those the
    // bindings find themselves.
    service.held = {"Ctrl+Alt+X"};
    ASSERT_TRUE(app.context.shortcuts.start(service, dir.path()).ok());
    CommandHandler handler = makeCommandHandler(app.context);
    const auto call = [&](const std::string& name, const char* args) {
        std::pair<bool, std::string> out{false, "unanswered"};
        CommandCall c(name, commandArgs(QJsonDocument::fromJson(QByteArray(args)).object()), "settings",
                      [&out](bool ok, const std::string& payload) { out = {ok, payload}; });
        EXPECT_TRUE(handler(c)) << name;
        return out;
    };
    using Answer = std::pair<bool, std::string>;
    // The answer gives the key in its canonical order, not as the page sent it, so the page can
    // show exactly what was stored.
    EXPECT_EQ(call("shortcuts_set", R"({"action":"spotlight","key":"Alt+Ctrl+S"})"),
              (Answer{true, R"({"action":"spotlight","key":"Ctrl+Alt+S"})"}));
    // An empty text is a request for no key and is answered with null. A missing "key" is an
    // error, as checked further down, so a page that forgets the field cannot clear a binding by
    // accident.
    EXPECT_EQ(call("shortcuts_set", R"({"action":"clear","key":""})"), (Answer{true, R"({"action":"clear","key":null})"}));
    EXPECT_EQ(call("shortcuts_set", R"({"action":"toggle","key":"Ctrl+Alt+X"})"), (Answer{false, "taken by another program"}));
    EXPECT_EQ(call("shortcuts_set", R"({"action":"toggle","key":"Ctrl+Alt+S"})"),
              (Answer{false, "already used for Spotlight on / off"}));
    // The rejected text is repeated in the message, so the page can show the user what was not
    // understood.
    EXPECT_EQ(call("shortcuts_set", R"({"action":"toggle","key":"Hyper+S"})"), (Answer{false, "Hyper+S is not a key combination"}));
    EXPECT_FALSE(call("shortcuts_set", R"({"action":"toggle"})").first) << "the key is missing";
    const Answer got = call("shortcuts_get", "{}");
    EXPECT_TRUE(got.first);
    const QJsonObject map = QJsonDocument::fromJson(QByteArray::fromStdString(got.second)).object();
    EXPECT_EQ(map["keys"].toObject()["spotlight"].toString().toStdString(), "Ctrl+Alt+S");
    EXPECT_TRUE(map["keys"].toObject()["clear"].isNull());
    EXPECT_EQ(map["keys"].toObject()["toggle"].toString().toStdString(), "F5") << "the old key kept";
    // The file holds the two accepted changes, and toggle keeps F5 after its refused ones. Each
    // refusal must leave both the bindings and the file untouched.
    EXPECT_EQ(readFile(dir / kShortcutsFile),
              "spotlight=Ctrl+Alt+S\nannotation=F2\npaint=F3\nclear=\ntoggle=F5\nsettings=F6\n");
}

} // namespace
} // namespace glintdeck::test
