#include "input/key_sampler.h"

#include "input/key_labels.h"
#include "input/sampler_thread.h"
#include "overlays/page_events.h"

namespace glintdeck {

bool keyPoll(KeyRoute& route, KeyboardSource& source, KeyPollState& state) {
    const std::optional<KeyboardReading> reading = source.read();
    if (!reading) return false;
    const KeyStates& current = reading->keys;
    const bool prompt = reading->keysArePrivate;
    // A hidden key stays hidden only while it is held.
    state.hidden &= current;
    // In the poll that finds the prompt gone, whatever is down (the Enter that closed it, a key
    // of the password not yet released) was typed into the prompt all the same.
    if (prompt || state.inPrompt) state.hidden |= current;
    state.inPrompt = prompt;
    const KeyStates fresh = newKeys(current, state.previous) & ~state.hidden;
    state.previous = current;
    if (prompt) {
        // Whatever the pages knew to be held is released for them as the keys turn private, and
        // quietly: released later, while private or after, a modifier held into a prompt would
        // otherwise show as a chip of its own, or label the clicks after it.
        if (!state.down.empty()) {
            (void)route.sendQuietly(events::kKeysDown.name, {});
            state.down.clear();
        }
        return true;
    }

    // A failed emission changes nothing: the state moves on all the same.
    std::vector<std::string_view> down = keyLabels(current & ~state.hidden);
    if (down != state.down) {
        (void)route.send(events::kKeysDown.name, down);
        state.down = std::move(down);
    }
    if (fresh.any()) (void)route.send(events::kKeysPressed.name, keyLabels(fresh));
    return true;
}

void startKeySampler(KeyRoute& route, const KeyboardSourceFactory& makeKeyboard) {
    // The previous set starts empty, so keys already held are reported at the first poll. The
    // state lives in the pass, which only the sampler's thread runs.
    auto state = std::make_shared<KeyPollState>();
    startSamplerThread("key-sampler",
                       samplerOver<KeyboardSource>(makeKeyboard,
                                                   [&route, state](KeyboardSource& source) {
                                                       return keyPoll(route, source, *state);
                                                   }),
                       "keyboard thread up", kKeyPause);
}

} // namespace glintdeck
