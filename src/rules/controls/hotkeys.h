#pragma once

#include "app_context.h"
#include "platform/global_shortcuts.h"
#include "shell/shell.h"

namespace glintdeck {

// Registers the default keys of the action table (F1 … F6) without modifiers, in table order,
// stopping at the first failure. The program takes its keys through ShortcutBindings::start.
Status registerHotkeys(GlobalShortcuts& shortcuts);

// Called for every press and release of a key in force (context.shortcuts), on the main thread (the program hands the shortcut
// service's reports over with deliverOnMainThread): its window requests are then direct calls.
void onHotkey(Shell& shell, AppContext& context, const Shortcut& shortcut, ShortcutState state);

// Window-event hook: closing the settings window only hides it.
void settingsCloseGuard(Window& window, WindowEvent& event);
// The program's window-event hook: the guard above, and Escape in a drawing mode clearing the
// drawings of every overlay when there are several.
void onWindowEvent(Shell& shell, Window& window, WindowEvent& event);
// onWindowEvent, and the settings window's key fields ending their recording when it closes.
WindowEventHook windowEventHook(AppContext& context);

} // namespace glintdeck
