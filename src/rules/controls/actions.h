#pragma once

#include "app_context.h"
#include "shell/shell.h"

#include <array>
#include <string_view>

namespace glintdeck {

// One thing the user can ask for, by hotkey, by tray item or by both; hotkeys and tray find what
// to do here and nowhere else.
struct Action {
    const char* id;         // names the tray item too: "tray-" + id
    const char* key;        // the default hotkey, without modifiers; nullptr: none
    const char* title;      // its name where keys are chosen; nullptr: it cannot have a key
    const char* trayLabel;  // the tray item's text, the key in force added; nullptr: not in the tray menu
    bool needsOverlay;      // does nothing from the tray while the overlay window does not exist
    void (*press)(Shell&, AppContext&);
    void (*release)(Shell&, AppContext&);  // nullptr: the release does nothing
};

// Hotkeys are registered in this order, and keys are chosen in it.
extern const std::array<Action, 7> kActions;

const Action* actionById(std::string_view id);

// The overlay actions. The first three act on the overlay window and do nothing when it does not
// exist; openSettings acts on the settings window.
void toggleSpotlight(Shell& shell);
void clearDrawings(Shell& shell);
void toggleOverlayVisibility(Shell& shell);
void openSettings(Shell& shell);

} // namespace glintdeck
