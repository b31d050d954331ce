#include "key_sampler.h"

#include "input_payloads.h"
#include "key_table.h"
#include "log.h"

#include <future>
#include <thread>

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
    std::promise<void> up;
    std::future<void> upSeen = up.get_future();
    std::thread([&emitter, makePoller = std::move(makePoller), up = std::move(up)]() mutable {
        // The poller is made on this thread: its connection is used by this thread alone.
        std::unique_ptr<InputPoller> poller = makePoller ? makePoller() : nullptr;
        makePoller = nullptr;
        if (!poller || !poller->trusted()) {
            up.set_value();
            return;
        }
        // Empty at start, so keys already held are reported at the first poll.
        KeyStates previous;
        logLine("keyboard thread up");
        up.set_value();
        while (keyPoll(emitter, *poller, previous)) std::this_thread::sleep_for(kKeyPause);
    }).detach();
    upSeen.wait();
}

} // namespace glintdeck
