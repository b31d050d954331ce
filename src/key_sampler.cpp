#include "key_sampler.h"

#include "input_payloads.h"
#include "key_table.h"
#include "sampler_thread.h"

namespace glintdeck {

bool keyPoll(Emitter& emitter, InputPoller& poller, KeyStates& previous) {
    KeyStates current;
    if (!poller.keys(current)) return false;
    const KeyStates fresh = newKeys(current, previous);
    // A failed emission changes nothing: the previous set is replaced all the same.
    if (fresh.any()) (void)emitter.emit("keys-pressed", keysPressedJson(keyLabels(fresh)));
    previous = current;
    return true;
}

void startKeySampler(Emitter& emitter, InputPollerFactory makePoller) {
    // The previous set starts empty, so keys already held are reported at the first poll.
    startSamplerThread(
        "key-sampler", std::move(makePoller), "keyboard thread up",
        [&emitter, previous = KeyStates()](InputPoller& poller) mutable { return keyPoll(emitter, poller, previous); },
        kKeyPause);
}

} // namespace glintdeck
