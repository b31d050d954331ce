#pragma once

#include "base/status.h"
#include "platform/global_shortcuts.h"
#include "platform/key_combination.h"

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
