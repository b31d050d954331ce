#pragma once

#include <string>
#include <string_view>

namespace glintdeck {

// What the password-prompt rules know of a window. A text that could not be read is empty, which
// no rule matches: an unreadable window counts as no prompt.
struct WindowIdentity {
    std::string_view instance;  // first string of WM_CLASS
    std::string_view windowClass;  // second string of WM_CLASS
    std::string_view title;     // _NET_WM_NAME, else WM_NAME, as UTF-8
};

// A WM_CLASS string (instance or class) of a known password or passphrase prompt.
bool isPasswordPromptClass(std::string_view name);
// A WM_CLASS string of a known screen locker (or its unlock dialog).
bool isScreenLockerClass(std::string_view name);
// A WM_CLASS string of a password manager, whose every window may take a secret.
bool isPasswordManagerClass(std::string_view name);
// A title that asks for a password, a passphrase or a PIN, in one of the languages of the word
// list, in any letter case.
bool isPasswordPromptTitle(std::string_view title);
// Keys typed into such a window must never be shown: a prompt, a locker or a password manager by
// class, or a title that asks for a secret. A class may also be a Wayland application id.
bool isPasswordPrompt(const WindowIdentity& window);
// Keys must never be shown while such a window is mapped at all, whichever window has the
// keyboard: a prompt or a locker by class. Titles do not count here: a browser tab named
// "Passwords" in the background must not hide every key.
bool hidesKeysWhileMapped(const WindowIdentity& window);

// UTF-8 text with the letters of the word list's scripts (Latin with its accents, Greek, Cyrillic,
// Vietnamese) in lower case; everything else, invalid bytes included, is kept as it is. Nothing is
// composed or decomposed: titles come composed (NFC) from the translation catalogues.
std::string foldCase(std::string_view text);

} // namespace glintdeck
