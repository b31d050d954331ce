#pragma once

#include "platform/input_poller.h"
#include "shell/shell.h"

namespace glintdeck {

// Starts the detached mouse sampler thread; it emits through the emitter for the life of the process.
void startMouseSampler(Emitter& emitter, InputPollerFactory makePoller);

} // namespace glintdeck
