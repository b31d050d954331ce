#pragma once

#include "shell/shell.h"

namespace glintdeck {

// Whether a drawing mode holds the overlays now (they take the pointer): an overlay made while one
// does joins it. Any thread.
void setDrawingModeHeld(Shell& shell, bool held);
bool drawingModeHeld(const Shell& shell);

} // namespace glintdeck
