#pragma once

#include "data/all_displays.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard_source.h"
#include "platform/pointer_source.h"
#include "shell/shell.h"

namespace glintdeck {

struct SetupServices {
    GlobalShortcuts* shortcuts = nullptr;  // hotkey handler already attached, nothing registered
    PointerSourceFactory makePointer;      // the mouse sampler's, made on its thread
    KeyboardSourceFactory makeKeyboard;    // the keystroke sampler's, made on its thread
    // The all-displays choice's changes; none: the overlay stays on the primary monitor only.
    AllDisplaysSwitch* allDisplays = nullptr;
};

// The one-time setup step, run on the main thread once the windows exist. A failure means
// start-up must end: the caller prints it and exits with a failure status.
Status setupStep(Shell& shell, const SetupServices& services);

} // namespace glintdeck
