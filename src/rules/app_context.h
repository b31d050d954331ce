#pragma once

#include "controls/shortcut_bindings.h"
#include "data/all_displays.h"
#include "data/kept_settings.h"
#include "overlays/drawing_mode.h"
#include "platform/keyboard_source.h"
#include "platform/login_item.h"
#include "platform/platform.h"
#include "platform/pointer_source.h"
#include "platform/system_opener.h"

#include <optional>
#include <string>
#include <utility>

namespace glintdeck {

// What the page commands, the actions and the samplers share beside the shell. Main settles it
// before it makes any window, and it lives as long as the process.
struct AppContext {
    AppContext(std::string appDir, LoginItem& loginItem, SystemOpener& opener, PointerSourceFactory makePointer,
               KeyboardSourceFactory makeKeyboard, std::optional<OverlayWithheld> withheld = std::nullopt)
        : appDir(std::move(appDir)), loginItem(loginItem), opener(opener), makePointer(std::move(makePointer)),
          makeKeyboard(std::move(makeKeyboard)), withheld(std::move(withheld)), keptSettings(this->appDir) {}

    // The application data folder as the environment names it (resolveAppDataDir); the setup step
    // makes it. Not changed once a window exists.
    std::string appDir;
    LoginItem& loginItem;
    SystemOpener& opener;           // web addresses only, checked by external_address
    // Each sampler's source, made on that sampler's own thread.
    PointerSourceFactory makePointer;
    KeyboardSourceFactory makeKeyboard;
    // Why the platform keeps the overlay off here (overlay_withheld tells the settings page); none:
    // it may be shown.
    std::optional<OverlayWithheld> withheld;
    // Why keystroke chips cannot be drawn here (keystrokes_unseen tells the settings page); none:
    // keys can be read.
    std::optional<OverlayWithheld> keystrokesUnseen;
    // Why clicks over some windows cannot pulse here (clicks_unseen tells the settings page); none:
    // the buttons can be read.
    std::optional<OverlayWithheld> clicksUnseen;

    DrawingMode drawingMode;
    // A change of the all-displays choice, from its command to the overlays that follow it. Main thread.
    AllDisplaysSwitch allDisplays;
    // The key each action is on; the setup step takes them. Main thread.
    ShortcutBindings shortcuts;
    // The settings page's values, while the user wants them kept. Main thread.
    KeptSettings keptSettings;
};

} // namespace glintdeck
