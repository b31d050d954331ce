#include "hotkeys.h"

#include <array>

namespace glintdeck {

namespace {

// Window operations and emissions report failures, and the controls ignore every one of them:
// a failed step never stops the steps after it.

constexpr const char* kMain = "main";
constexpr const char* kSettings = "settings";

void beginMode(Window& overlay, Shell& shell, const char* event) {
    // The window takes the mouse and the keyboard before the page hears the mode is on, so the
    // page's first pointer and key events after the event reach it.
    overlay.setIgnoreCursorEvents(false);
    overlay.focus();
    shell.emit(event, "true");
}

void endMode(Window& overlay, Shell& shell, const char* event) {
    // Click-through again before the page hears the mode is off; no focus change on release.
    overlay.setIgnoreCursorEvents(true);
    shell.emit(event, "false");
}

struct Binding {
    const char* key;
    void (*onPress)(Shell&, Window& overlay);
    void (*onRelease)(Shell&, Window& overlay);  // nullptr: the release does nothing
};

const std::array<Binding, 6> kBindings{{
    {"F1", [](Shell& s, Window&) { toggleSpotlight(s); }, nullptr},
    {"F2", [](Shell& s, Window& w) { beginMode(w, s, "annotation-mode"); },
     [](Shell& s, Window& w) { endMode(w, s, "annotation-mode"); }},
    {"F3", [](Shell& s, Window& w) { beginMode(w, s, "paint-mode"); },
     [](Shell& s, Window& w) { endMode(w, s, "paint-mode"); }},
    {"F4", [](Shell& s, Window&) { clearDrawings(s); }, nullptr},
    {"F5", [](Shell& s, Window&) { toggleOverlayVisibility(s); }, nullptr},
    {"F6", [](Shell& s, Window&) { openSettings(s); }, nullptr},
}};

} // namespace

Status registerHotkeys(GlobalShortcuts& shortcuts) {
    for (const Binding& binding : kBindings)
        if (Status s = shortcuts.registerShortcut(Shortcut{binding.key, ModNone}); !s) return s;
    return Status::success();
}

void onHotkey(Shell& shell, const Shortcut& shortcut, ShortcutState state) {
    // Without the overlay no key does anything, F6 included.
    Window* overlay = shell.window(kMain);
    if (!overlay) return;
    if (shortcut.modifiers != ModNone) return;
    for (const Binding& binding : kBindings) {
        if (shortcut.key != binding.key) continue;
        const auto action = state == ShortcutState::Pressed ? binding.onPress : binding.onRelease;
        if (action) action(shell, *overlay);
        return;
    }
}

void settingsCloseGuard(Window& window, WindowEvent& event) {
    if (window.label() != kSettings || event.kind != WindowEvent::Kind::CloseRequested) return;
    // Hidden, not destroyed: Open settings brings back the same window with its page as it was.
    window.hide();
    event.preventClose();
}

void toggleSpotlight(Shell& shell) {
    if (!shell.window(kMain)) return;
    shell.emit("toggle-spotlight", "null");
}

void clearDrawings(Shell& shell) {
    if (!shell.window(kMain)) return;
    shell.emit("clear-annotations", "null");
}

void toggleOverlayVisibility(Shell& shell) {
    Window* overlay = shell.window(kMain);
    if (!overlay) return;
    // A failed question counts as visible, so the overlay gets hidden rather than shown twice.
    const Result<bool> visible = overlay->isVisible();
    if (visible.ok() && !visible.value())
        overlay->show();
    else
        overlay->hide();
}

void openSettings(Shell& shell) {
    Window* settings = shell.window(kSettings);
    if (!settings) return;
    settings->show();
    settings->focus();
}

} // namespace glintdeck
