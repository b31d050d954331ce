#pragma once

#include <array>

namespace glintdeck::config {

inline constexpr const char* kProductName = "Oxlen Glintdeck";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kIdentifier = "com.oxlen.glintdeck";
inline constexpr const char* kDescription =
    "Cursor spotlight + click pulse + keystroke overlay for screen recording, teaching, and demos.";
// Resource path of the default window icon, a 32 × 32 RGBA image; the tray icon is made from it.
inline constexpr const char* kDefaultIconResource = ":/icons/32x32.png";

// Window labels: the table below is made of them, and the code names its windows through them.
inline constexpr const char* kOverlayLabel = "main";
inline constexpr const char* kSettingsLabel = "settings";
inline constexpr const char* kOnboardingLabel = "onboarding";

struct WindowConfig {
    const char* label;
    const char* page;     // under glintdeck://app/
    const char* title;
    int width;            // points
    int height;
    bool decorations;
    bool transparent;
    bool shadow;
    bool resizable;
    bool alwaysOnTop;
    bool skipTaskbar;
    bool focusAtCreation; // no effect on a window created hidden
    bool centred;
    bool visible;
    // The page commands this window's page may call, separated by spaces; the shell refuses the
    // others. Whatever a script in a page can do, any script that gets into it can: the overlay,
    // which hears every key, can neither write a file nor open anything. Reading the first-run
    // flag changes nothing, and every page may.
    const char* commands;
};

// Created in this order before the setup step runs.
inline constexpr std::array<WindowConfig, 3> kWindows = {{
    {kOverlayLabel, "index.html", "Oxlen Glintdeck", 1440, 900,
     /*decorations*/ false, /*transparent*/ true, /*shadow*/ false, /*resizable*/ false,
     /*alwaysOnTop*/ true, /*skipTaskbar*/ true, /*focus*/ false,
     /*centred*/ false, /*visible*/ true, "is_onboarded"},
    {kSettingsLabel, "settings.html", "Oxlen Glintdeck \u2014 Settings", 560, 620,
     true, false, true, false, false, false, true, true, false,
     "is_onboarded autostart_is_enabled autostart_set all_displays_is_enabled all_displays_set overlay_withheld"},
    {kOnboardingLabel, "onboarding.html", "Welcome to Oxlen Glintdeck", 480, 760,
     true, false, true, false, true, false, true, true, false,
     "is_onboarded open_external_url complete_onboarding"},
}};

// While the user wants the overlay on every monitor, each monitor besides the primary one (which
// keeps the overlay window) gets a window made from the overlay's entry under a label of its own:
// this prefix and the monitor's name. Its page address tells the page that it joins overlays already running.
inline constexpr const char* kExtraOverlayPrefix = "overlay:";
inline constexpr const char* kExtraOverlayPage = "index.html?peer";

} // namespace glintdeck::config
