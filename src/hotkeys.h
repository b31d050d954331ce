#pragma once

#include "platform/global_shortcuts.h"
#include "shell/shell.h"

namespace glintdeck {

// Registers F1 … F6 without modifiers, in that order, stopping at the first failure.
Status registerHotkeys(GlobalShortcuts& shortcuts);

// Called for every press and release, on the main thread (the program hands the shortcut
// service's reports over with deliverOnMainThread): its window requests are then direct calls.
void onHotkey(Shell& shell, const Shortcut& shortcut, ShortcutState state);

// Window-event hook: closing the settings window only hides it.
void settingsCloseGuard(Window& window, WindowEvent& event);

// Overlay actions shared by the hotkeys and the tray. The first three act on window `main` and do
// nothing when it does not exist; openSettings acts on `settings`.
void toggleSpotlight(Shell& shell);
void clearDrawings(Shell& shell);
void toggleOverlayVisibility(Shell& shell);
void openSettings(Shell& shell);

} // namespace glintdeck
