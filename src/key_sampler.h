#pragma once

#include "platform/input_poller.h"
#include "shell/shell.h"

namespace glintdeck {

// Starts the detached keystroke sampler thread.
void startKeySampler(Emitter& emitter, InputPollerFactory makePoller);

} // namespace glintdeck
