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

// What a window is for. How the window system treats it, whether it is shown from the start and
// how it gets the keyboard all follow from its role (src/shell_qt/shell/web_window.cpp); the table below
// names the few choices a role leaves open.
enum class WindowRole {
    // Covers one monitor: transparent, frameless, above every other window, in no window list and
    // managed by no window manager. Shown from the start, but on the screen only while a
    // compositing manager runs and the desktop lets input through it; it lets the pointer through
    // until it is told otherwise, and then it takes the keyboard itself.
    Overlay,
    // An ordinary window of the program: the window manager's frame and shadow, in the taskbar,
    // centred on the primary monitor, hidden until the program shows it.
    Dialog,
};

// Whether a window of the table is shown when the program starts.
inline constexpr bool shownAtStart(WindowRole role) { return role == WindowRole::Overlay; }

// Where a dialog stays among the other windows; an overlay is above them all whatever this says.
enum class Stacking { Ordinary, AboveOthers };

// A window of the table as the command table names the windows that may call a command
// (src/rules/controls/commands.cpp); the overlays made for other monitors are the overlay's.
enum CommandCaller : unsigned { kOverlayCaller = 1u << 0, kSettingsCaller = 1u << 1, kOnboardingCaller = 1u << 2 };

struct WindowConfig {
    const char* label;
    WindowRole role;
    const char* page;     // under glintdeck://app/
    const char* title;
    int width;            // points; the user cannot resize any window
    int height;
    // This window's page may call the commands the command table lets this caller call; the shell
    // refuses the others.
    CommandCaller caller;
    Stacking stacking = Stacking::Ordinary;
};

// Created in this order before the setup step runs.
inline constexpr std::array<WindowConfig, 3> kWindows = {{
    {kOverlayLabel, WindowRole::Overlay, "index.html", "Oxlen Glintdeck", 1440, 900, kOverlayCaller},
    {kSettingsLabel, WindowRole::Dialog, "settings.html", "Oxlen Glintdeck \u2014 Settings", 560, 620,
     kSettingsCaller},
    {kOnboardingLabel, WindowRole::Dialog, "onboarding.html", "Welcome to Oxlen Glintdeck", 480, 760,
     kOnboardingCaller, Stacking::AboveOthers},
}};

// While the user wants the overlay on every monitor, each monitor besides the primary one (which
// keeps the overlay window) gets a window made from the overlay's entry under a label of its own:
// this prefix and the monitor's name. Its page address tells the page that it joins overlays already running.
inline constexpr const char* kExtraOverlayPrefix = "overlay:";
inline constexpr const char* kExtraOverlayPage = "index.html?peer";

} // namespace glintdeck::config
