#pragma once

#include "platform/input_poller.h"

#include <chrono>
#include <memory>

namespace glintdeck {

// A poller on its own connection to the named X display (nullptr: $DISPLAY).
std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName);
// The same, reusing a reading for at most `reuseAtMost` while no raw input event says it changed;
// tests make it long, so that only the events can explain a new reading.
std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName, std::chrono::milliseconds reuseAtMost);

} // namespace glintdeck
