#pragma once

#include "base/status.h"
#include "platform/global_shortcuts.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glintdeck {

// The keys the user chose for the actions: a file of this name in the application data folder,
// one line `action=Key` each (`action=` for an action left without a key); an action the file
// does not name keeps its default key.
inline constexpr const char* kShortcutsFile = "shortcuts";

// "Ctrl+Alt+S": any of Ctrl, Alt, Shift, Super, each once, then the name of a choosable key; nothing
// for any other text.
std::optional<Shortcut> parseKeyCombination(std::string_view text);
// The modifiers in the order Ctrl, Alt, Shift, Super, then the key.
std::string keyCombinationText(const Shortcut& shortcut);
bool sameCombination(const Shortcut& a, const Shortcut& b);
// Whether a combination can be a shortcut without taking a key from typing: a function key, or any
// key with Ctrl, Alt or Super. A global shortcut takes its key from every other program, so a
// letter, Enter or Space alone, or with Shift (how capitals and symbols are typed), could no longer
// be typed anywhere.
bool leavesTypingAlone(const Shortcut& shortcut);
inline constexpr const char* kTypingKeyRefusal = "a key alone must be F1–F12 or carry Ctrl, Alt or Super";

// One action's chosen key; no key: left without one.
using ShortcutChoice = std::pair<std::string, std::optional<Shortcut>>;

struct ShortcutFileReading {
    std::vector<ShortcutChoice> choices;  // in the file's order; empty whenever a line is bad
    std::vector<std::string> problems;    // one text per bad line, or why the file was not read
};

// Every line must be `action=Key` or `action=` for one of `actions`, each action once and each key
// for one action only; blank lines count for nothing. A single bad line discards the whole file,
// except a key that does not leave typing alone: that line alone is dropped (and named).
ShortcutFileReading shortcutsFromText(const std::string& text, const std::vector<std::string>& actions);
// No file, a folder that is refused, or anything but a small regular file means no choices; a file
// that cannot be read says so among the problems.
ShortcutFileReading readShortcuts(const std::string& appDir, const std::vector<std::string>& actions);
std::string shortcutsText(const std::vector<ShortcutChoice>& choices);
// Replaces the file as a whole. Errors: "create app data dir: …", "write shortcuts: …".
Status writeShortcuts(const std::string& appDir, const std::vector<ShortcutChoice>& choices);

} // namespace glintdeck
