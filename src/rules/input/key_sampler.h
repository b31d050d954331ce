#pragma once

#include "input/key_route.h"
#include "platform/keyboard_source.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace glintdeck {

constexpr std::chrono::milliseconds kKeyPause{33};

// What the keystroke sampler keeps between polls.
struct KeyPollState {
    KeyStates previous;  // keys down at the previous poll
    // Keys typed into a password prompt, or held when focus left one: never reported, neither as
    // pressed nor as down, until they have been seen up.
    KeyStates hidden;
    bool inPrompt = false;  // the previous poll found keys private (a prompt or a locker had the keyboard)
    std::vector<std::string_view> down;  // the labels last sent in `keys-down`
};

// Starts the detached keystroke sampler thread, with a keyboard source `makeKeyboard` makes for it on
// that thread. Returns once the thread has made its trust check (and written its start line when
// trusted).
void startKeySampler(KeyRoute& route, const KeyboardSourceFactory& makeKeyboard);

// One poll without the pause: emits `keys-down` when the labels of the keys down changed, then
// `keys-pressed` for the keys that are down now and were not at the previous poll; neither while
// a password prompt or a screen locker may have the keyboard, except one `keys-down` with no key,
// showing no chip, as the keys turn private. False once the source is gone.
bool keyPoll(KeyRoute& route, KeyboardSource& source, KeyPollState& state);

} // namespace glintdeck
