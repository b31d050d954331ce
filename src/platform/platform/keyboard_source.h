#pragma once

#include "platform/key_table.h"

#include <functional>
#include <memory>
#include <optional>

namespace glintdeck {

// The keyboard as one reading gives it: which keys are down, and whether they may be shown.
struct KeyboardReading {
    KeyStates keys;  // down now, by the key table's positions (never by the layout's symbols)
    // Whether keys typed now may reach a password prompt or a screen locker, so must never be
    // shown (X11: the active or the focused window is a prompt, a prompt or locker is mapped, or
    // another program holds the keyboard grabbed). Answered with the keys because both must come
    // from the same moment: a prompt that takes the keyboard between two questions would otherwise
    // see its first key reported. A source that cannot tell answers false.
    bool keysArePrivate = false;
};

// Reads the system-wide keyboard for the keystroke sampler, one reading a pass. A source is made
// on the thread that reads it and belongs to that thread; whatever it watches to answer (windows,
// focus, grabs) it starts watching when it is made, and each reading stands alone.
class KeyboardSource {
public:
    virtual ~KeyboardSource() = default;
    // None once the source has gone away for good (the X server died); the sampler then ends.
    virtual std::optional<KeyboardReading> read() = 0;
};

// Makes one source, or none where global input may not be read (no permission, no server to
// read): the sampler that asked ends quietly.
using KeyboardSourceFactory = std::function<std::unique_ptr<KeyboardSource>()>;

} // namespace glintdeck
