#include "controls/hotkeys.h"

#include "controls/actions.h"
#include "app_config.h"
#include "overlays/overlay_windows.h"
#include "overlays/page_events.h"

namespace glintdeck {

Status registerHotkeys(GlobalShortcuts& shortcuts) {
    for (const Action& action : kActions)
        if (action.key)
            if (Status s = shortcuts.registerShortcut(Shortcut{action.key, ModNone}); !s) return s;
    return Status::success();
}

void onHotkey(Shell& shell, AppContext& context, const Shortcut& shortcut, ShortcutState state) {
    // Without the overlay no key does anything, F6 included.
    if (!shell.window(config::kOverlayLabel)) return;
    const std::string id =
        state == ShortcutState::Pressed ? context.shortcuts.pressed(shortcut) : context.shortcuts.released(shortcut);
    const Action* action = id.empty() ? nullptr : actionById(id);
    if (!action) return;
    const auto step = state == ShortcutState::Pressed ? action->press : action->release;
    if (step) step(shell, context);
}

void onWindowEvent(Shell& shell, Window& window, WindowEvent& event) {
    settingsCloseGuard(window, event);
    // The page that has the keyboard clears its own drawings on Escape; the other monitors' pages
    // never see the key, so they are told.
    if (event.kind == WindowEvent::Kind::EscapeInMode && overlayWindows(shell).size() > 1)
        shell.emit(events::kClearAnnotations.name, "null");
}

WindowEventHook windowEventHook(AppContext& context) {
    return [&context](Shell& shell, Window& window, WindowEvent& event) {
        onWindowEvent(shell, window, event);
        // Its key fields record no more once the settings window is closed or gone.
        const bool closing = event.kind == WindowEvent::Kind::CloseRequested || event.kind == WindowEvent::Kind::Destroyed;
        if (closing && window.label() == config::kSettingsLabel) context.shortcuts.record(false);
    };
}

void settingsCloseGuard(Window& window, WindowEvent& event) {
    if (window.label() != config::kSettingsLabel || event.kind != WindowEvent::Kind::CloseRequested) return;
    // Hidden, not destroyed: Open settings brings back the same window with its page as it was.
    window.hide();
    event.preventClose();
}

} // namespace glintdeck
