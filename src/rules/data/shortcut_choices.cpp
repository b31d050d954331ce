#include "data/shortcut_choices.h"

#include "data/app_data.h"
#include "data/choice_lines.h"
#include "platform/posix_file.h"

#include <algorithm>

namespace glintdeck {

ShortcutFileReading shortcutsFromText(const std::string& text, const std::vector<std::string>& actions) {
    ShortcutFileReading reading;
    bool discarded = false;
    for (const std::string_view line : choiceLines(text)) {
        const size_t equals = line.find('=');
        const std::string_view action = line.substr(0, std::min(equals, line.size()));
        const std::string_view key = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        std::string why;
        std::optional<Shortcut> combination;
        if (equals == std::string_view::npos)
            why = "not action=Key";
        else if (std::find(actions.begin(), actions.end(), action) == actions.end())
            why = "no such action";
        else if (std::any_of(reading.choices.begin(), reading.choices.end(),
                             [&](const ShortcutChoice& c) { return c.first == action; }))
            why = "the action is named twice";
        else if (!key.empty() && !(combination = parseKeyCombination(key)))
            why = "not a key combination";
        else if (combination && std::any_of(reading.choices.begin(), reading.choices.end(), [&](const ShortcutChoice& c) {
                     return c.second && sameCombination(*c.second, *combination);
                 }))
            why = "the key is used twice";
        if (!why.empty()) {
            reading.problems.push_back("shortcuts: ignored " + quotedLine(line) + ": " + why);
            discarded = true;
            continue;
        }
        // Earlier versions let such a key be chosen, so a file may hold one among choices that are
        // sound: this line alone goes, and its action is as if the file did not name it.
        if (combination && !leavesTypingAlone(*combination)) {
            reading.problems.push_back("shortcuts: ignored " + quotedLine(line) + ": " + kTypingKeyRefusal);
            continue;
        }
        reading.choices.emplace_back(std::string(action), combination);
    }
    if (discarded) reading.choices.clear();
    return reading;
}

ShortcutFileReading readShortcuts(const std::string& appDir, const std::vector<std::string>& actions) {
    if (!appDataDirRefusal(appDir).empty()) return {};
    std::optional<std::string> content;
    if (std::string err = posix_file::readFile(posix_file::join(appDir, kShortcutsFile), content); !err.empty())
        return {{}, {"shortcuts: cannot be read, the default keys hold: " + err}};
    if (!content) return {};
    return shortcutsFromText(*content, actions);
}

std::string shortcutsText(const std::vector<ShortcutChoice>& choices) {
    std::string text;
    for (const auto& [action, key] : choices) text += action + "=" + (key ? keyCombinationText(*key) : "") + "\n";
    return text;
}

Status writeShortcuts(const std::string& appDir, const std::vector<ShortcutChoice>& choices) {
    if (int err = makeAppDataDir(appDir)) return Status::failure("create app data dir: " + posix_file::errorText(err));
    if (std::string why = appDataDirRefusal(appDir); !why.empty()) return Status::failure("create app data dir: " + why);
    if (std::string err = posix_file::replaceFile(posix_file::join(appDir, kShortcutsFile), shortcutsText(choices));
        !err.empty())
        return Status::failure("write shortcuts: " + err);
    return Status::success();
}

} // namespace glintdeck
