#include "input/key_sampler.h"

#include "input/key_table.h"
#include "input/sampler_thread.h"

namespace glintdeck {

bool keyPoll(KeyRoute& route, InputPoller& poller, KeyPollState& state) {
    KeyStates current;
    if (!poller.keys(current)) return false;
    // Asked after the keys were read, so a focus change that came before that reading is known.
    const bool prompt = poller.keysArePrivate();
    // A hidden key stays hidden only while it is held.
    state.hidden &= current;
    // In the poll that finds the prompt gone, whatever is down (the Enter that closed it, a key
    // of the password not yet released) was typed into the prompt all the same.
    if (prompt || state.inPrompt) state.hidden |= current;
    state.inPrompt = prompt;
    const KeyStates fresh = newKeys(current, state.previous) & ~state.hidden;
    state.previous = current;
    if (prompt) return true;

    // A failed emission changes nothing: the state moves on all the same.
    std::vector<std::string_view> down = keyLabels(current & ~state.hidden);
    if (down != state.down) {
        (void)route.send("keys-down", down);
        state.down = std::move(down);
    }
    if (fresh.any()) (void)route.send("keys-pressed", keyLabels(fresh));
    return true;
}

void startKeySampler(KeyRoute& route, const AppContext& context) {
    // The previous set starts empty, so keys already held are reported at the first poll.
    startSamplerThread(
        "key-sampler", context.makePoller, "keyboard thread up",
        [&route, state = KeyPollState()](InputPoller& poller) mutable { return keyPoll(route, poller, state); },
        kKeyPause);
}

} // namespace glintdeck
