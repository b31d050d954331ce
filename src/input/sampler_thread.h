#pragma once

#include "platform/input_poller.h"

#include <chrono>
#include <functional>
#include <string>

namespace glintdeck {

// One pass of a sampler; false once its input source is gone for good.
using SamplerPass = std::function<bool(InputPoller&)>;

// Starts a detached sampler thread: it makes its own poller, ends quietly without trust, writes
// its start line, then runs a pass and pauses until the poller gives out. Returns once the thread
// has written its start line (or ended), so the start lines come in the order samplers start.
void startSamplerThread(const char* threadName, InputPollerFactory makePoller, std::string startLine,
                        SamplerPass pass, std::chrono::milliseconds pause);

} // namespace glintdeck
