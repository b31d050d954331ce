#pragma once

#include "platform/input_poller.h"
#include "shell/shell.h"

#include <chrono>

namespace glintdeck {

constexpr std::chrono::milliseconds kMousePause{16};

// Starts the detached mouse sampler thread; it emits through the emitter for the life of the process.
// Returns once the thread has made its trust check (and written its start line when trusted), so
// the start lines of the samplers appear in the order the samplers were started.
void startMouseSampler(Emitter& emitter, InputPollerFactory makePoller);

// One reading and one `mouse-update`, then `mouse-wheel` when the wheel turned since the previous
// pass; without the pause. False once the poller's source is gone.
bool mousePass(Emitter& emitter, InputPoller& poller);

} // namespace glintdeck
