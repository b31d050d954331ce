#pragma once

#include "platform/input_poller.h"
#include "shell/shell.h"

#include <chrono>

namespace glintdeck {

constexpr std::chrono::milliseconds kKeyPause{33};

// Starts the detached keystroke sampler thread. Returns once the thread has made its trust check
// (and written its start line when trusted).
void startKeySampler(Emitter& emitter, InputPollerFactory makePoller);

// One poll without the pause: emits `keys-pressed` for the keys that are down now and were not in
// `previous`, then makes the current keys the previous ones. False once the poller's source is gone.
bool keyPoll(Emitter& emitter, InputPoller& poller, KeyStates& previous);

} // namespace glintdeck
