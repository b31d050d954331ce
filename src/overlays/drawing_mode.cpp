/*
 * Keeps the drawing mode as a string in the shell's state, where a missing entry reads as not
 * held.
 */
#include "overlays/drawing_mode.h"

namespace glintdeck {

namespace {
constexpr const char* kDrawingModeState = "drawingMode";
}

void setDrawingModeHeld(Shell& shell, bool held) { shell.setState(kDrawingModeState, held ? "held" : ""); }

bool drawingModeHeld(const Shell& shell) { return shell.state(kDrawingModeState).value_or("") == "held"; }

} // namespace glintdeck
