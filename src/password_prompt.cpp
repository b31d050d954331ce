#include "password_prompt.h"

#include <algorithm>
#include <string>

namespace glintdeck {

namespace {

// ASCII only: every name and word of the rules is ASCII, and other bytes of UTF-8 text must stay
// as they are rather than be folded by a locale.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Prompt programs come in variants (pinentry-gtk-2, pinentry-qt, ssh-askpass-fullscreen,
// gnome-keyring-prompt, kwalletd5, kwalletd6): those families match by prefix, the rest exactly.
constexpr std::string_view kClassFamilies[] = {"pinentry", "ssh-askpass", "gnome-keyring", "kwalletd"};
constexpr std::string_view kClassNames[] = {
    "gcr-prompter",
    "polkit-gnome-authentication-agent-1",
    "polkit-kde-authentication-agent-1",
    "lxpolkit",
    "xfce-polkit",
};
constexpr std::string_view kTitleWords[] = {"password", "passphrase", "pin:"};

} // namespace

bool isPasswordPromptClass(std::string_view name) {
    const std::string folded = lower(name);
    for (std::string_view family : kClassFamilies)
        if (startsWith(folded, family)) return true;
    return std::find(std::begin(kClassNames), std::end(kClassNames), folded) != std::end(kClassNames);
}

bool isPasswordPromptTitle(std::string_view title) {
    const std::string folded = lower(title);
    return std::any_of(std::begin(kTitleWords), std::end(kTitleWords),
                       [&](std::string_view word) { return folded.find(word) != std::string::npos; });
}

bool isPasswordPrompt(const WindowIdentity& window) {
    return isPasswordPromptClass(window.instance) || isPasswordPromptClass(window.windowClass) ||
           isPasswordPromptTitle(window.title);
}

} // namespace glintdeck
