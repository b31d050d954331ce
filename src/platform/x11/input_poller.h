#pragma once

#include "platform/input_poller.h"

#include <memory>

namespace glintdeck {

// A poller on its own connection to the named X display (nullptr: $DISPLAY).
std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName);

} // namespace glintdeck
