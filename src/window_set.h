#pragma once

#include "shell/shell.h"

#include <cstdint>

namespace glintdeck {

// Places the overlay over the whole primary display, in physical pixels. Every failure is logged
// and start-up goes on with the overlay as configured.
void placeOverlay(Shell& shell, Window& overlay);

// Conversions back from the double a size or position travels in: saturating, NaN to 0.
uint32_t saturateToU32(double v);
int32_t saturateToI32(double v);

} // namespace glintdeck
