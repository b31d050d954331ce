#pragma once

#include <array>
#include <bitset>
#include <string_view>

namespace glintdeck {

// The keys the program ever reports, named by position. Both sides of the input seam speak it: a
// platform's keyboard source reads keys by the codes of this table, and the program's rules turn
// the positions into labels; neither needs the other's headers for it.

// One physical key, named by its US (ANSI) legend. The macOS virtual key code and the Linux evdev
// code both identify the position, so a key keeps its name under any keyboard layout.
struct KeyDef {
    std::string_view name;
    int macCode;
    int evdevCode;  // X key code = evdev code + 8
};

constexpr int kKeyCount = 107;

// The 107 keys that are ever reported, in table order.
const std::array<KeyDef, kKeyCount>& keyTable();

// Down state of every key of the key table, indexed by table position.
using KeyStates = std::bitset<kKeyCount>;

} // namespace glintdeck
