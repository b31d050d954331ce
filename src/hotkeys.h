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

} // namespace glintdeck
