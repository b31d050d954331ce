#include "platform/key_combination.h"

#include <algorithm>

namespace glintdeck {

namespace {

// The modifiers that typing never uses: any key with one of them leaves typing alone.
constexpr unsigned kTypingFree = [] {
    unsigned bits = 0;
    for (const ModifierName& m : kModifiers)
        if (!m.typing) bits |= m.bit;
    return bits;
}();

} // namespace

std::optional<Shortcut> parseKeyCombination(std::string_view text) {
    Shortcut shortcut;
    for (;;) {
        const size_t plus = text.find('+');
        if (plus == std::string_view::npos) break;
        const std::string_view part = text.substr(0, plus);
        const auto named = std::find_if(kModifiers.begin(), kModifiers.end(),
                                        [&](const ModifierName& m) { return m.name == part; });
        if (named == kModifiers.end() || (shortcut.modifiers & named->bit)) return std::nullopt;
        shortcut.modifiers |= named->bit;
        text.remove_prefix(plus + 1);
    }
    if (!choosableKey(text)) return std::nullopt;
    shortcut.key = std::string(text);
    return shortcut;
}

std::string keyCombinationText(const Shortcut& shortcut) {
    std::string text;
    for (const ModifierName& m : kModifiers)
        if (shortcut.modifiers & m.bit) text += std::string(m.name) + "+";
    return text + shortcut.key;
}

bool sameCombination(const Shortcut& a, const Shortcut& b) { return a.key == b.key && a.modifiers == b.modifiers; }

bool leavesTypingAlone(const Shortcut& shortcut) {
    if (shortcut.modifiers & kTypingFree) return true;
    const ChoosableKey* key = choosableKey(shortcut.key);
    return key && key->alone;
}

} // namespace glintdeck
