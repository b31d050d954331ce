#pragma once

#include "platform/global_shortcuts.h"

#include <optional>
#include <string>
#include <string_view>

namespace glintdeck {

// "Ctrl+Alt+S": any of the modifiers (kModifiers: Ctrl, Alt, Shift, Super), each once, then the
// name of a choosable key; nothing for any other text.
std::optional<Shortcut> parseKeyCombination(std::string_view text);
// The modifiers in the order of kModifiers (Ctrl, Alt, Shift, Super), then the key.
std::string keyCombinationText(const Shortcut& shortcut);
bool sameCombination(const Shortcut& a, const Shortcut& b);
// Whether a combination can be a shortcut without taking a key from typing: a function key, or any
// key with Ctrl, Alt or Super. A global shortcut takes its key from every other program, so a
// letter, Enter or Space alone, or with Shift (how capitals and symbols are typed), could no longer
// be typed anywhere.
// The refusal of one that does not is kTypingKeyRefusal (pages/keys.js).
bool leavesTypingAlone(const Shortcut& shortcut);

} // namespace glintdeck
