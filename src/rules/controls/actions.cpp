#include "controls/actions.h"

#include "app_config.h"
#include "overlays/overlay_windows.h"
#include "overlays/page_events.h"

#include <algorithm>

namespace glintdeck {

namespace {

// Window operations and emissions report failures, and the actions ignore every one of them:
// a failed step never stops the steps after it.

using config::kOverlayLabel;
using config::kSettingsLabel;

// With overlays on several monitors, the one under the pointer takes the keyboard (Escape and
// Backspace act where the user draws); `overlay` otherwise.
Window& keyboardOverlay(Shell& shell, Window& overlay, const std::vector<Window*>& overlays) {
    if (overlays.size() < 2) return overlay;
    for (const std::string& label : shell.windowsUnderPointer()) {
        auto it = std::find_if(overlays.begin(), overlays.end(), [&](Window* w) { return w->label() == label; });
        if (it != overlays.end()) return **it;
    }
    return overlay;
}

void beginMode(Shell& shell, AppContext& context, const PageEvent& mode) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // The windows take the mouse and the keyboard before the pages hear the mode is on, so the
    // pages' first pointer and key events after the event reach them. Every overlay takes the
    // mouse, so a drag on any monitor draws there.
    // The mode is marked held before the overlays are listed: an overlay made meanwhile is either
    // in the list or sees the mark when it is made, and takes the pointer either way.
    context.drawingMode.setHeld(true);
    const std::vector<Window*> overlays = overlayWindows(shell);
    for (Window* w : overlays) w->setIgnoreCursorEvents(false);
    keyboardOverlay(shell, *overlay, overlays).focus();
    shell.emit(mode.name, "true");
}

void endMode(Shell& shell, AppContext& context, const PageEvent& mode) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // Click-through again before the pages hear the mode is off. The overlay that took the
    // keyboard at the press gives it back to the window the user was typing into.
    context.drawingMode.setHeld(false);
    const std::vector<Window*> overlays = overlayWindows(shell);
    for (Window* w : overlays) w->setIgnoreCursorEvents(true);
    for (Window* w : overlays) w->returnFocus();
    shell.emit(mode.name, "false");
}

void quit(Shell& shell) { shell.requestExit(0); }

// A row's step that needs the shell alone.
template <void (*Step)(Shell&)>
void withShell(Shell& shell, AppContext&) {
    Step(shell);
}

} // namespace

// The keys in the tray labels are text only: no tray item carries a shortcut of its own.
const std::array<Action, 7> kActions{{
    {"spotlight", "F1", "Spotlight on / off", "Bật / tắt spotlight", true, withShell<toggleSpotlight>, nullptr},
    {"annotation", "F2", "Draw arrows (hold)", nullptr, true,
     [](Shell& s, AppContext& c) { beginMode(s, c, events::kAnnotationMode); },
     [](Shell& s, AppContext& c) { endMode(s, c, events::kAnnotationMode); }},
    {"paint", "F3", "Paint (hold)", nullptr, true, [](Shell& s, AppContext& c) { beginMode(s, c, events::kPaintMode); },
     [](Shell& s, AppContext& c) { endMode(s, c, events::kPaintMode); }},
    {"clear", "F4", "Clear drawings", "Xoá hình vẽ + mũi tên", true, withShell<clearDrawings>, nullptr},
    {"toggle", "F5", "Hide / show the overlay", "Hiện / Ẩn overlay", true, withShell<toggleOverlayVisibility>, nullptr},
    {"settings", "F6", "Open settings", "Settings…", false, withShell<openSettings>, nullptr},
    {"quit", nullptr, nullptr, "Quit", false, withShell<quit>, nullptr},
}};

const Action* actionById(std::string_view id) {
    for (const Action& action : kActions)
        if (id == action.id) return &action;
    return nullptr;
}

void toggleSpotlight(Shell& shell) {
    if (!shell.window(kOverlayLabel)) return;
    shell.emit(events::kToggleSpotlight.name, "null");
}

void clearDrawings(Shell& shell) {
    if (!shell.window(kOverlayLabel)) return;
    shell.emit(events::kClearAnnotations.name, "null");
}

void toggleOverlayVisibility(Shell& shell) {
    Window* overlay = shell.window(kOverlayLabel);
    if (!overlay) return;
    // A failed question counts as visible, so the overlay gets hidden rather than shown twice.
    // The other monitors' overlays follow this one, so they never get out of step with it.
    const Result<bool> visible = overlay->isVisible();
    const bool show = visible.ok() && !visible.value();
    for (Window* w : overlayWindows(shell)) {
        if (show)
            w->show();
        else
            w->hide();
    }
}

void openSettings(Shell& shell) {
    Window* settings = shell.window(kSettingsLabel);
    if (!settings) return;
    settings->show();
    settings->focus();
}

} // namespace glintdeck
