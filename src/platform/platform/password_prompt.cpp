#include "platform/password_prompt.h"

#include <algorithm>
#include <string>

namespace glintdeck {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Prompt programs come in variants (pinentry-gtk-2, pinentry-qt, ssh-askpass-fullscreen,
// gnome-keyring-prompt, kwalletd5, kwalletd6): those families match by prefix, the rest exactly.
constexpr std::string_view kClassFamilies[] = {"pinentry", "ssh-askpass", "gnome-keyring", "kwalletd"};
// Askpass helpers are named after what they are, with the desktop's prefix in front (ksshaskpass,
// x11-ssh-askpass, gnome-ssh-askpass, lxqt-openssh-askpass, git-gui--askpass), as are the polkit
// agents (polkit-mate-authentication-agent-1, lxqt-policykit-agent, lxpolkit): either word
// anywhere in the name makes a prompt, which also covers the agents of desktops not listed here.
constexpr std::string_view kClassWords[] = {"askpass", "polkit", "policykit"};
constexpr std::string_view kClassNames[] = {
    "gcr-prompter",
    "xfce-polkit",
};

// Password managers: their unlock screens grab nothing and are titled with the database's name, and
// once unlocked they are where passwords get typed in (a new entry's, a changed one's). Keys typed
// while one has the keyboard are private; one open in the background hides nothing, as it would
// if it counted while mapped.
constexpr std::string_view kPasswordManagerNames[] = {
    "keepassxc", "keepassx", "keepass2", "keepass", "bitwarden", "1password", "enpass", "qtpass",
};

// Screen lockers and their unlock dialogs, exactly: their settings programs (xscreensaver-settings)
// are ordinary windows.
constexpr std::string_view kLockerNames[] = {
    "i3lock",           "xsecurelock",        "xscreensaver",         "xscreensaver-auth",
    "slock",            "light-locker",       "xlock",                "xtrlock",
    "alock",            "sxlock",             "gnome-screensaver",    "mate-screensaver",
    "cinnamon-screensaver", "xfce4-screensaver", "kscreenlocker_greet",
};

// How titles ask for a secret, in lower case as foldCase leaves them, with the accents the
// languages' own prompts type. Italian prompts say "password" and "passphrase" like English ones.
// A word marked `atWordStart` counts only where no letter comes right before it: "PIN:" must not
// match "Spin:", nor Portuguese "senha" the "desenhar" (to draw) of a drawing program's title.
struct TitleWord {
    std::string_view text;
    bool atWordStart;
};
constexpr TitleWord kTitleWords[] = {
    // English
    {"password", false}, {"passphrase", false}, {"passcode", false},
    // "PIN:" as prompts write it; French typography puts a space before the colon, Chinese and
    // Japanese a full-width colon.
    {"pin:", true}, {"pin :", true}, {"pin：", true},
    // German
    {"passwort", false}, {"kennwort", false},
    // French
    {"mot de passe", false}, {"phrase secrète", false}, {"phrase de passe", false},
    // Spanish
    {"contraseña", false},
    // Portuguese
    {"senha", true}, {"palavra-passe", false},
    // Russian (and Ukrainian)
    {"пароль", false}, {"пин-код", false},
    // Vietnamese
    {"mật khẩu", false},
    // Chinese, simplified and traditional
    {"密码", false}, {"密碼", false}, {"口令", false},
    // Japanese (暗証番号: PIN)
    {"パスワード", false}, {"パスフレーズ", false}, {"暗証番号", false},
    // Dutch, Polish, Swedish, Korean
    {"wachtwoord", false}, {"hasło", false}, {"lösenord", false}, {"비밀번호", false},
    // What the polkit agents Debian ships title their dialogs ("Authenticate", "Authentication
    // Required", "Authentication") in each of these languages, by the stem all of a language's
    // titles share: English and Dutch "authenticat", French and German "authentifi", German
    // "legitimier", Spanish, Portuguese and Italian "autentica", Swedish "autentiser" and
    // "behörighetskontroll", Polish "uwierzytelni", Russian "аутентифи" and lxpolkit's
    // "аутенфикац", Vietnamese "xác thực", Japanese 認証, Korean 인증, Chinese 认证 認證 验证 驗證 授权.
    {"authenticat", false}, {"authentifi", false}, {"legitimier", false}, {"autentica", false},
    {"autentiser", false}, {"behörighetskontroll", false}, {"uwierzytelni", false}, {"аутентифи", false},
    {"аутенфикац", false}, {"xác thực", false}, {"認証", false}, {"인증", false}, {"认证", false}, {"認證", false},
    {"验证", false}, {"驗證", false}, {"授权", false},
};

// The lower-case partner of one code point, for the scripts of the word list.
char32_t lowerCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    // Latin-1: À..Þ except ×
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    // Latin Extended-A pairs its letters upper, lower; from Ĺ to Ň and from Ź to Ž the pairs start
    // one later. İ and ı have no partner here.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    // Vietnamese Ơ and Ư
    if (c == 0x1A0 || c == 0x1AF) return c + 1;
    // Greek capitals
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    // Cyrillic: Ѐ..Џ, А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // Latin Extended Additional, where Vietnamese letters with two marks live, in pairs.
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c % 2 == 0 ? c + 1 : c;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Any byte of a multi-byte character counts as a letter: before a word it is most likely one
// (ã, é, и), and a missed prompt costs more than a hidden key.
bool letterBefore(std::string_view text, size_t at) {
    if (at == 0) return false;
    const char c = text[at - 1];
    return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool containsWord(std::string_view text, const TitleWord& word) {
    for (size_t at = text.find(word.text); at != std::string_view::npos; at = text.find(word.text, at + 1))
        if (!word.atWordStart || !letterBefore(text, at)) return true;
    return false;
}

bool isPromptOrLockerClass(std::string_view name) { return isPasswordPromptClass(name) || isScreenLockerClass(name); }

template <size_t N>
bool isListed(const std::string_view (&names)[N], std::string_view folded) {
    return std::find(std::begin(names), std::end(names), folded) != std::end(names);
}

// A class as X11 programs write it ("KeePassXC") or as a Wayland application id, which is often a
// reverse domain name ("org.keepassxc.KeePassXC", "org.kde.polkit-kde-authentication-agent-1"):
// the rule is asked of the whole name, then of the part after its last dot.
template <typename Rule>
bool matchesClass(std::string_view name, Rule rule) {
    const std::string folded = foldCase(name);
    if (rule(std::string_view(folded))) return true;
    const size_t dot = folded.rfind('.');
    return dot != std::string::npos && dot + 1 < folded.size() && rule(std::string_view(folded).substr(dot + 1));
}

} // namespace

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= text.size();
        char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, lowerCodePoint(c));
        i += length;
    }
    return out;
}

bool isPasswordPromptClass(std::string_view name) {
    return matchesClass(name, [](std::string_view folded) {
        for (std::string_view family : kClassFamilies)
            if (startsWith(folded, family)) return true;
        for (std::string_view word : kClassWords)
            if (folded.find(word) != std::string_view::npos) return true;
        return isListed(kClassNames, folded);
    });
}

bool isScreenLockerClass(std::string_view name) {
    return matchesClass(name, [](std::string_view folded) { return isListed(kLockerNames, folded); });
}

bool isPasswordManagerClass(std::string_view name) {
    return matchesClass(name, [](std::string_view folded) { return isListed(kPasswordManagerNames, folded); });
}

bool isPasswordPromptTitle(std::string_view title) {
    const std::string folded = foldCase(title);
    return std::any_of(std::begin(kTitleWords), std::end(kTitleWords),
                       [&](const TitleWord& word) { return containsWord(folded, word); });
}

bool hidesKeysWhileMapped(const WindowIdentity& window) {
    return isPromptOrLockerClass(window.instance) || isPromptOrLockerClass(window.windowClass);
}

bool isPasswordPrompt(const WindowIdentity& window) {
    return hidesKeysWhileMapped(window) || isPasswordManagerClass(window.instance) ||
           isPasswordManagerClass(window.windowClass) || isPasswordPromptTitle(window.title);
}

} // namespace glintdeck
