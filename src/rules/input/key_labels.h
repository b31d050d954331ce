#pragma once

#include "platform/key_table.h"

#include <string_view>
#include <vector>

namespace glintdeck {

// The display label of a key: a few keys have a short or symbolic label, every other key its name.
std::string_view keyLabel(const KeyDef& key);

// Keys down now that were not down at the previous poll; releases never count.
KeyStates newKeys(const KeyStates& current, const KeyStates& previous);

// One label per key of the set, in table order; two keys with the same label give it twice.
std::vector<std::string_view> keyLabels(const KeyStates& keys);

} // namespace glintdeck
