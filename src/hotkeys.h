#pragma once

#include "platform/global_shortcuts.h"
#include "shell/shell.h"

namespace glintdeck {

// Registers F1 … F6 without modifiers, in that order, stopping at the first failure.
Status registerHotkeys(GlobalShortcuts& shortcuts);

// Called by the shortcut service for every press and release, on its own thread.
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
