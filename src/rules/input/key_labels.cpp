#include "input/key_labels.h"

namespace glintdeck {

namespace {

struct LabelRule {
    std::string_view name;
    std::string_view label;
};

constexpr LabelRule kLabelRules[] = {
    {"Escape", "Esc"},      {"Space", "Space"},      {"LControl", "Ctrl"},     {"RControl", "Ctrl"},
    {"LShift", "Shift"},    {"RShift", "Shift"},     {"Command", "\u2318"},    {"Enter", "Return"},
    {"Up", "\u2191"},       {"Down", "\u2193"},      {"Left", "\u2190"},       {"Right", "\u2192"},
    {"Backspace", "\u232B"}, {"Tab", "Tab"},
};

} // namespace

std::string_view keyLabel(const KeyDef& key) {
    for (const LabelRule& rule : kLabelRules)
        if (rule.name == key.name) return rule.label;
    return key.name;
}

KeyStates newKeys(const KeyStates& current, const KeyStates& previous) { return current & ~previous; }

std::vector<std::string_view> keyLabels(const KeyStates& keys) {
    const auto& table = keyTable();
    std::vector<std::string_view> labels;
    for (size_t i = 0; i < table.size(); ++i)
        if (keys.test(i)) labels.push_back(keyLabel(table[i]));
    return labels;
}

} // namespace glintdeck
