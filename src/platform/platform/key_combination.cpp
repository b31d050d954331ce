#include "platform/key_combination.h"

#include <algorithm>
#include <array>

namespace glintdeck {

namespace {

struct ModifierName {
    std::string_view name;
    Modifier bit;
};
// Also the order in which a combination is written.
constexpr std::array<ModifierName, 4> kModifierNames{
    {{"Ctrl", ModControl}, {"Alt", ModAlt}, {"Shift", ModShift}, {"Super", ModSuper}}};

} // namespace

std::optional<Shortcut> parseKeyCombination(std::string_view text) {
    Shortcut shortcut;
    for (;;) {
        const size_t plus = text.find('+');
        if (plus == std::string_view::npos) break;
        const std::string_view part = text.substr(0, plus);
        const auto named = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                        [&](const ModifierName& m) { return m.name == part; });
        if (named == kModifierNames.end() || (shortcut.modifiers & named->bit)) return std::nullopt;
        shortcut.modifiers |= named->bit;
        text.remove_prefix(plus + 1);
    }
    if (!choosableKey(text)) return std::nullopt;
    shortcut.key = std::string(text);
    return shortcut;
}

std::string keyCombinationText(const Shortcut& shortcut) {
    std::string text;
    for (const ModifierName& m : kModifierNames)
        if (shortcut.modifiers & m.bit) text += std::string(m.name) + "+";
    return text + shortcut.key;
}

bool sameCombination(const Shortcut& a, const Shortcut& b) { return a.key == b.key && a.modifiers == b.modifiers; }

bool leavesTypingAlone(const Shortcut& shortcut) {
    if (shortcut.modifiers & (ModControl | ModAlt | ModSuper)) return true;
    const ChoosableKey* key = choosableKey(shortcut.key);
    return key && key->alone;
}

} // namespace glintdeck
