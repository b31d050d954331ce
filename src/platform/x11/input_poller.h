#pragma once

#include "platform/input_poller.h"

#include <memory>

namespace glintdeck {

// A poller on its own connection to the named X display (nullptr: $DISPLAY). Positions are
// divided by `pixelRatio`, the overlay's device pixel ratio.
std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName, double pixelRatio = 1.0);

} // namespace glintdeck
