#include "hotkeys.h"

namespace glintdeck {

// Placeholder seams: filled by the hotkey work.
Status registerHotkeys(GlobalShortcuts&) { return Status::success(); }
void onHotkey(Shell&, const Shortcut&, ShortcutState) {}
void settingsCloseGuard(Window&, WindowEvent&) {}
void toggleSpotlight(Shell&) {}
void clearDrawings(Shell&) {}
void toggleOverlayVisibility(Shell&) {}
void openSettings(Shell&) {}

} // namespace glintdeck
