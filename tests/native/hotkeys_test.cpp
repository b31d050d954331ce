#include "fake_shell.h"
#include "controls/actions.h"
#include "controls/hotkeys.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace glintdeck;
using glintdeck::test::FakeShell;
using glintdeck::test::TestContext;

namespace {

using Records = std::vector<std::string>;

constexpr auto P = ShortcutState::Pressed;
constexpr auto R = ShortcutState::Released;

const char* stateName(ShortcutState s) { return s == P ? "pressed" : "released"; }

// The shell and the context the program hands the hotkey handler; the drawing-mode mark shows in
// the shell's record.
struct Program {
    // Declared before the shell so that it is destroyed after it: the shell keeps a pointer to
    // this context's drawing mode.
    TestContext app;
    FakeShell shell;
    Program() { shell.followDrawingMode(app.context.drawingMode); }
    void hotkey(const std::string& key, ShortcutState state) { onHotkey(shell, app.context, Shortcut{key, ModNone}, state); }
};

// What one press or release asks for. A release follows its press, as it does at the keyboard, so
// that it finds the state its press left.
Records press(Program& p, const std::string& key, ShortcutState state, unsigned modifiers = ModNone) {
    // The press uses the same modifiers as the release, so a release with a modifier follows a
    // press with that modifier.
    if (state == R) onHotkey(p.shell, p.app.context, Shortcut{key, modifiers}, P);
    // Drops what the preparing press recorded. The shell still remembers that the mode was held,
    // so an F2 release then starts with "drawingMode(off)".
    p.shell.clearRecords();
    onHotkey(p.shell, p.app.context, Shortcut{key, modifiers}, state);
    return p.shell.records();
}

// The held mark comes first, so that an overlay made meanwhile joins the mode (see all_displays_test).
const Records kArrowBegin{"drawingMode(held)", "main.setIgnoreCursorEvents(false)", "main.focus()",
                          "emit annotation-mode true"};
// The keyboard goes back to where it was once the overlay lets the pointer through again.
const Records kArrowEnd{"drawingMode(off)", "main.setIgnoreCursorEvents(true)", "main.returnFocus()",
                        "emit annotation-mode false"};
const Records kPaintBegin{"drawingMode(held)", "main.setIgnoreCursorEvents(false)", "main.focus()",
                          "emit paint-mode true"};
const Records kPaintEnd{"drawingMode(off)", "main.setIgnoreCursorEvents(true)", "main.returnFocus()",
                        "emit paint-mode false"};

// Records what was registered; the key named in `refuse` fails with "<key> is taken".
struct RecordingShortcuts : GlobalShortcuts {
    Status registerShortcut(const Shortcut& s) override {
        // Noted before the answer, so a refused key is in the list as well.
        registered.push_back(s.key + "/" + std::to_string(s.modifiers));
        if (s.key == refuse) return Status::failure(s.key + " is taken");
        return Status::success();
    }
    Status unregisterShortcut(const Shortcut& s) override {
        // The leading minus tells a removal from a registration, so a list without one shows that
        // nothing was unregistered.
        registered.push_back("-" + s.key + "/" + std::to_string(s.modifiers));
        return Status::success();
    }
    std::string refuse;
    std::vector<std::string> registered;
};

} // namespace

TEST(HotkeyHandler, DispatchTableWithTheOverlayVisible) {
    struct Case {
        const char* key;
        ShortcutState state;
        unsigned modifiers;
        Records expected;
    };
    // Only F2 and F3 act on release, since their modes last as long as the key is held. The other
    // keys act once, on the press. Key names are matched exactly, so "f1" does nothing.
    const Case cases[] = {
        {"F1", P, ModNone, {"emit toggle-spotlight null"}},
        {"F1", R, ModNone, {}},
        {"F2", P, ModNone, kArrowBegin},
        {"F2", R, ModNone, kArrowEnd},
        {"F3", P, ModNone, kPaintBegin},
        {"F3", R, ModNone, kPaintEnd},
        {"F4", P, ModNone, {"emit clear-annotations null"}},
        {"F4", R, ModNone, {}},
        {"F5", P, ModNone, {"main.isVisible()", "main.hide()"}},
        {"F5", R, ModNone, {}},
        {"F6", P, ModNone, {"settings.show()", "settings.focus()"}},
        {"F6", R, ModNone, {}},
        // Any modifier makes it a different shortcut, whatever the key.
        {"F1", P, ModShift, {}},
        {"F2", P, ModControl, {}},
        {"F2", R, ModControl, {}},
        {"F3", P, ModAlt, {}},
        {"F3", R, ModSuper, {}},
        {"F4", P, ModShift | ModControl, {}},
        {"F5", P, ModSuper, {}},
        {"F6", P, ModAlt | ModSuper, {}},
        // Keys outside the table.
        {"F7", P, ModNone, {}},
        {"F12", R, ModNone, {}},
        {"f1", P, ModNone, {}},
        {"Escape", P, ModNone, {}},
        {"", P, ModNone, {}},
    };
    for (const Case& c : cases) {
        // Built anew for each row: a mode left held or an overlay left hidden would change the
        // next row's record.
        Program p;
        EXPECT_EQ(press(p, c.key, c.state, c.modifiers), c.expected)
            << c.key << " " << stateName(c.state) << " modifiers " << c.modifiers;
    }
}

TEST(HotkeyHandler, FailedStepsAreIgnoredAndLaterStepsStillRun) {
    struct Case {
        const char* key;
        ShortcutState state;
        std::set<std::string> failing;
        bool overlayVisible;
        Records expected;
    };
    // The records match those of a run without failures, except where the answer to isVisible
    // picks the branch. For a release row the failures also apply to the press that press() sends
    // first, and the mode must still have been held for "drawingMode(off)" to appear.
    const Case cases[] = {
        // A failed visibility question counts as visible.
        {"F5", P, {"main.isVisible"}, false, {"main.isVisible()", "main.hide()"}},
        {"F5", P, {"main.isVisible"}, true, {"main.isVisible()", "main.hide()"}},
        // Hidden overlay: shown, and no focus request follows.
        {"F5", P, {}, false, {"main.isVisible()", "main.show()"}},
        {"F5", P, {"main.show"}, false, {"main.isVisible()", "main.show()"}},
        // Focus is requested even when the show failed.
        {"F6", P, {"settings.show"}, true, {"settings.show()", "settings.focus()"}},
        {"F2", P, {"main.setIgnoreCursorEvents"}, true, kArrowBegin},
        {"F2", P, {"main.focus", "emit"}, true, kArrowBegin},
        {"F3", P, {"main.setIgnoreCursorEvents", "main.focus"}, true, kPaintBegin},
        {"F2", R, {"main.setIgnoreCursorEvents"}, true, kArrowEnd},
        {"F3", R, {"main.setIgnoreCursorEvents", "emit"}, true, kPaintEnd},
        {"F1", P, {"emit"}, true, {"emit toggle-spotlight null"}},
        // A hidden overlay is still told to take the mouse and asked for focus; it stays hidden.
        {"F2", P, {}, false, kArrowBegin},
    };
    for (const Case& c : cases) {
        Program p;
        p.shell.failing = c.failing;
        // The cast holds because FakeShell stores only FakeWindow objects. Setting the field
        // directly makes no record, unlike show or hide.
        static_cast<test::FakeWindow*>(p.shell.window("main"))->visible = c.overlayVisible;
        EXPECT_EQ(press(p, c.key, c.state), c.expected)
            << c.key << " " << stateName(c.state) << " with " << c.failing.size() << " failing";
    }
}

// The second press finds the overlay hidden by the first, because the fake window updates its
// visibility when hide succeeds.
TEST(HotkeyHandler, ToggleVisibilityTwiceHidesThenShows) {
    Program p;
    p.hotkey("F5", P);
    p.hotkey("F5", P);
    EXPECT_EQ(p.shell.records(), (Records{"main.isVisible()", "main.hide()", "main.isVisible()", "main.show()"}));
}

TEST(HotkeyHandler, OverlappingModesAndRepeatedPressesFollowEachEvent) {
    Program p;
    p.hotkey("F2", P);
    p.hotkey("F3", P);
    p.hotkey("F3", R);
    p.hotkey("F2", P);  // a repeat without a release between
    p.hotkey("F2", R);
    // The mark is recorded only where it changes: F3 pressed while F2 holds the mode does not mark
    // it again, and F3's release ends it for F2 as well, so the repeated F2 marks it anew.
    const auto without = [](Records r, const char* mark) {
        r.erase(std::remove(r.begin(), r.end(), mark), r.end());
        return r;
    };
    // Five events give 4 + 3 + 3 + 4 + 3 = 17 records. The second part is one shorter because the
    // mode is already held when F3 goes down.
    Records expected;
    for (const Records& part : {kArrowBegin, without(kPaintBegin, "drawingMode(held)"), kPaintEnd, kArrowBegin, kArrowEnd})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(p.shell.records(), expected);
    // F3's release sends false for paint-mode only. The annotation listeners hear true twice and
    // then a single false, from F2's own release.
    EXPECT_EQ(p.shell.emitted("annotation-mode"), (Records{"true", "true", "false"}));
    EXPECT_EQ(p.shell.emitted("paint-mode"), (Records{"true", "false"}));
}

TEST(HotkeyHandler, WithoutTheOverlayWindowNoKeyDoesAnything) {
    Program p;
    p.shell.removeWindow("main");
    // F6 is in the list too: through the hotkey handler it needs the overlay window, although
    // openSettings called directly does not.
    for (const char* key : {"F1", "F2", "F3", "F4", "F5", "F6"})
        for (ShortcutState state : {P, R}) EXPECT_EQ(press(p, key, state), Records{}) << key << " " << stateName(state);
}

TEST(HotkeyHandler, WithoutTheSettingsWindowF6DoesNothing) {
    Program p;
    p.shell.removeWindow("settings");
    EXPECT_EQ(press(p, "F6", P), Records{});
    // The missing settings window affects only F6; the other window's keys go on working.
    EXPECT_EQ(press(p, "F1", P), Records{"emit toggle-spotlight null"});
}

TEST(OverlayActions, EachActionsRequestsInOrder) {
    struct Case {
        const char* name;
        void (*action)(Shell&);
        Records expected;
    };
    // These functions take only the shell, and no drawing mode is followed here, so the records
    // hold no mode marks. toggleOverlayVisibility hides because main starts visible.
    const Case cases[] = {
        {"toggleSpotlight", toggleSpotlight, {"emit toggle-spotlight null"}},
        {"clearDrawings", clearDrawings, {"emit clear-annotations null"}},
        {"toggleOverlayVisibility", toggleOverlayVisibility, {"main.isVisible()", "main.hide()"}},
        {"openSettings", openSettings, {"settings.show()", "settings.focus()"}},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        c.action(shell);
        EXPECT_EQ(shell.records(), c.expected) << c.name;
    }
}

TEST(OverlayActions, MissingWindowMakesItsActionDoNothing) {
    struct Case {
        const char* name;
        void (*action)(Shell&);
        const char* removed;
        Records expected;
    };
    const Case cases[] = {
        {"toggleSpotlight", toggleSpotlight, "main", {}},
        {"clearDrawings", clearDrawings, "main", {}},
        {"toggleOverlayVisibility", toggleOverlayVisibility, "main", {}},
        {"openSettings", openSettings, "settings", {}},
        // Open settings needs only the settings window.
        {"openSettings", openSettings, "main", {"settings.show()", "settings.focus()"}},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        // Removed before the action runs, so its window lookup gets null. Not even the emissions
        // are made without main, although emitting needs no window in the fake shell.
        shell.removeWindow(c.removed);
        c.action(shell);
        EXPECT_EQ(shell.records(), c.expected) << c.name << " without " << c.removed;
    }
}

TEST(SettingsCloseGuard, HidesAndCancelsOnlyTheSettingsWindowsCloseRequest) {
    using Kind = WindowEvent::Kind;
    struct Case {
        const char* label;
        Kind kind;
        std::set<std::string> failing;
        Records expected;
        bool prevented;
    };
    // The guard goes by the exact label and the kind of event together. "Settings" with a capital
    // is another window, and a Destroyed event comes too late to be cancelled.
    const Case cases[] = {
        {"settings", Kind::CloseRequested, {}, {"settings.hide()"}, true},
        // The close is cancelled even when hiding fails: the window must never be destroyed.
        {"settings", Kind::CloseRequested, {"settings.hide"}, {"settings.hide()"}, true},
        {"settings", Kind::Destroyed, {}, {}, false},
        {"main", Kind::CloseRequested, {}, {}, false},
        {"onboarding", Kind::CloseRequested, {}, {}, false},
        {"Settings", Kind::CloseRequested, {}, {}, false},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        shell.failing = c.failing;
        // This window is not in the shell's own map, but it records into the shell all the same,
        // so labels the shell does not know can be tried.
        test::FakeWindow window(shell, c.label);
        WindowEvent event{c.kind};
        settingsCloseGuard(window, event);
        EXPECT_EQ(shell.records(), c.expected) << c.label << " event " << static_cast<int>(c.kind);
        // The guard answers through the event it is given, so the flag is checked apart from the
        // record: a failed hide must still leave it set.
        EXPECT_EQ(event.closePrevented, c.prevented) << c.label << " event " << static_cast<int>(c.kind);
    }
}

TEST(HotkeyRegistration, RegistersF1ToF6WithoutModifiersInOrder) {
    RecordingShortcuts shortcuts;
    EXPECT_TRUE(registerHotkeys(shortcuts).ok());
    // The number after the slash is the modifier mask, 0 for none. Comparing the whole list also
    // catches an extra, missing or repeated key.
    EXPECT_EQ(shortcuts.registered, (Records{"F1/0", "F2/0", "F3/0", "F4/0", "F5/0", "F6/0"}));
}

TEST(HotkeyRegistration, StopsAtTheFirstRefusalWithTheServicesError) {
    struct Case {
        const char* refuse;
        Records registered;
    };
    // The refused key ends each list. With F3 refused, F4 to F6 are never tried, and F1 and F2
    // stay registered, as no entry with a minus follows.
    const Case cases[] = {
        {"F1", {"F1/0"}},
        {"F3", {"F1/0", "F2/0", "F3/0"}},
        {"F6", {"F1/0", "F2/0", "F3/0", "F4/0", "F5/0", "F6/0"}},
    };
    for (const Case& c : cases) {
        RecordingShortcuts shortcuts;
        shortcuts.refuse = c.refuse;
        const Status s = registerHotkeys(shortcuts);
        EXPECT_FALSE(s.ok()) << c.refuse;
        // The service's own text must come through unchanged, so that the caller can tell which
        // key was refused.
        EXPECT_EQ(s.error(), std::string(c.refuse) + " is taken");
        EXPECT_EQ(shortcuts.registered, c.registered) << c.refuse;
    }
}

TEST(HotkeyTable, EveryKeyIsOneThatShortcutsCanBeMadeOf) {
    for (const Action& action : kActions) {
        if (action.key) {
            const ChoosableKey* key = choosableKey(action.key);
            EXPECT_TRUE(key && key->alone) << action.id << ": a default key is one that may be a shortcut alone";
        }
    }
}
