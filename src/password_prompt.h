#pragma once

#include <string_view>

namespace glintdeck {

// What the password-prompt rules know of a window. A text that could not be read is empty, which
// no rule matches: an unreadable window counts as no prompt.
struct WindowIdentity {
    std::string_view instance;  // first string of WM_CLASS
    std::string_view windowClass;  // second string of WM_CLASS
    std::string_view title;     // _NET_WM_NAME, else WM_NAME
};

// A WM_CLASS string (instance or class) of a known password or passphrase prompt.
bool isPasswordPromptClass(std::string_view name);
// A title that asks for a password, a passphrase or a PIN.
bool isPasswordPromptTitle(std::string_view title);
// Keys typed into such a window must never be shown.
bool isPasswordPrompt(const WindowIdentity& window);

} // namespace glintdeck
