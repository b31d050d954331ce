#pragma once

#include "shell/status.h"

namespace glintdeck {

// Whether the window system can be reached at all; checked before any window library starts,
// so that a missing display is one readable line instead of a crash.
Status checkDisplay();

} // namespace glintdeck
