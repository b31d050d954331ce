#pragma once

#include "platform/input_poller.h"

#include <array>
#include <string_view>
#include <vector>

namespace glintdeck {

// One physical key, named by its US (ANSI) legend. The macOS virtual key code and the Linux evdev
// code both identify the position, so a key keeps its name under any keyboard layout.
struct KeyDef {
    std::string_view name;
    int macCode;
    int evdevCode;  // X key code = evdev code + 8
};

// The 107 keys that are ever reported, in table order; KeyStates is indexed by this order.
const std::array<KeyDef, kKeyCount>& keyTable();

// The display label of a key: a few keys have a short or symbolic label, every other key its name.
std::string_view keyLabel(const KeyDef& key);

// Keys down now that were not down at the previous poll; releases never count.
KeyStates newKeys(const KeyStates& current, const KeyStates& previous);

// One label per key of the set, in table order; two keys with the same label give it twice.
std::vector<std::string_view> keyLabels(const KeyStates& keys);

} // namespace glintdeck
