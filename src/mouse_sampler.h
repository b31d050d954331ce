#pragma once

#include "overlay_frame.h"
#include "platform/input_poller.h"
#include "shell/shell.h"

#include <chrono>
#include <memory>

namespace glintdeck {

constexpr std::chrono::milliseconds kMousePause{16};

// Starts the detached mouse sampler thread; it emits through the emitter for the life of the process,
// converting every reading with the overlay's frame as it is at that pass (none: the root at scale 1).
// Returns once the thread has made its trust check (and written its start line when trusted), so
// the start lines of the samplers appear in the order the samplers were started.
void startMouseSampler(Emitter& emitter, InputPollerFactory makePoller,
                       std::shared_ptr<const OverlayFrameCell> frame);

// One reading and one `mouse-update`, then `mouse-wheel` when the wheel turned since the previous
// pass; without the pause. False once the poller's source is gone.
bool mousePass(Emitter& emitter, InputPoller& poller, const OverlayFrameCell& frame);

} // namespace glintdeck
