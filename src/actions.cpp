#include "actions.h"

#include "app_config.h"

namespace glintdeck {

namespace {

// Window operations and emissions report failures, and the actions ignore every one of them:
// a failed step never stops the steps after it.

using config::kOverlayLabel;
using config::kSettingsLabel;

void beginMode(Shell& shell, const char* event) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // The window takes the mouse and the keyboard before the page hears the mode is on, so the
    // page's first pointer and key events after the event reach it.
    overlay->setIgnoreCursorEvents(false);
    overlay->focus();
    shell.emit(event, "true");
}

void endMode(Shell& shell, const char* event) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // Click-through again before the page hears the mode is off; no focus change on release.
    overlay->setIgnoreCursorEvents(true);
    shell.emit(event, "false");
}

void quit(Shell& shell) { shell.requestExit(0); }

} // namespace

// The keys in the tray labels are text only: no tray item carries a shortcut of its own.
const std::array<Action, 7> kActions{{
    {"spotlight", "F1", "Bật / tắt spotlight (F1)", true, toggleSpotlight, nullptr},
    {"annotation", "F2", nullptr, true, [](Shell& s) { beginMode(s, "annotation-mode"); },
     [](Shell& s) { endMode(s, "annotation-mode"); }},
    {"paint", "F3", nullptr, true, [](Shell& s) { beginMode(s, "paint-mode"); },
     [](Shell& s) { endMode(s, "paint-mode"); }},
    {"clear", "F4", "Xoá hình vẽ + mũi tên (F4)", true, clearDrawings, nullptr},
    {"toggle", "F5", "Hiện / Ẩn overlay (F5)", true, toggleOverlayVisibility, nullptr},
    {"settings", "F6", "Settings… (F6)", false, openSettings, nullptr},
    {"quit", nullptr, "Quit", false, quit, nullptr},
}};

const Action* actionById(std::string_view id) {
    for (const Action& action : kActions)
        if (id == action.id) return &action;
    return nullptr;
}

const Action* actionByKey(std::string_view key) {
    for (const Action& action : kActions)
        if (action.key && key == action.key) return &action;
    return nullptr;
}

void toggleSpotlight(Shell& shell) {
    if (!shell.window(kOverlayLabel)) return;
    shell.emit("toggle-spotlight", "null");
}

void clearDrawings(Shell& shell) {
    if (!shell.window(kOverlayLabel)) return;
    shell.emit("clear-annotations", "null");
}

void toggleOverlayVisibility(Shell& shell) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // A failed question counts as visible, so the overlay gets hidden rather than shown twice.
    const Result<bool> visible = overlay->isVisible();
    if (visible.ok() && !visible.value())
        overlay->show();
    else
        overlay->hide();
}

void openSettings(Shell& shell) {
    Window* settings = shell.window(kSettingsLabel);
    if (!settings) return;
    settings->show();
    settings->focus();
}

} // namespace glintdeck
