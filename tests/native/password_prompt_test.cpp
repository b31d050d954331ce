#include "password_prompt.h"

#include <gtest/gtest.h>

namespace glintdeck {
namespace {

TEST(PasswordPrompt, ClassesOfKnownPromptsMatchInAnyCaseAndVariantsByTheirFamily) {
    const std::pair<const char*, bool> cases[] = {
        {"pinentry", true},
        {"Pinentry-gtk-2", true},
        {"pinentry-qt", true},
        {"PINENTRY-GNOME3", true},
        {"ssh-askpass", true},
        {"Ssh-askpass-fullscreen", true},
        {"gcr-prompter", true},
        {"Gcr-prompter", true},
        {"polkit-gnome-authentication-agent-1", true},
        {"polkit-kde-authentication-agent-1", true},
        {"lxpolkit", true},
        {"Xfce-polkit", true},
        {"gnome-keyring-prompt", true},
        {"Gnome-keyring", true},
        {"kwalletd5", true},
        {"kwalletd6", true},
        // Exact names stay exact; families only grow at the end.
        {"gcr-prompter-extra", false},
        {"lxpolkit2", false},
        {"polkit-gnome-authentication-agent", false},
        {"my-pinentry", false},
        {"xterm", false},
        {"XTerm", false},
        {"firefox", false},
        {"keepassxc", false},
        {"", false},
    };
    for (const auto& [name, prompt] : cases) EXPECT_EQ(isPasswordPromptClass(name), prompt) << name;
}

TEST(PasswordPrompt, TitlesAskingForASecretMatchAnywhereInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"Password", true},
        {"Enter password for user@host", true},
        {"[sudo] PASSWORD for ana", true},
        {"Unlock passphrase", true},
        {"Enter PIN: ", true},
        {"pin: 1 of 3", true},
        {"Passwörter – Passwords", true},
        {"Mật khẩu password", true},
        {"PIN", false},  // no colon: a word, not a question
        {"Pinned tabs", false},
        {"Passport office", false},
        {"Terminal", false},
        {"", false},
    };
    for (const auto& [title, prompt] : cases) EXPECT_EQ(isPasswordPromptTitle(title), prompt) << title;
}

TEST(PasswordPrompt, AWindowIsAPromptByItsInstanceItsClassOrItsTitle) {
    struct Case {
        WindowIdentity window;
        bool prompt;
    };
    const Case cases[] = {
        {{"pinentry", "Pinentry", "PIN entry"}, true},
        {{"xterm", "pinentry", "bash"}, true},     // an xterm started with -class pinentry
        {{"pinentry", "XTerm", "bash"}, true},     // and one started with -name pinentry
        {{"xterm", "XTerm", "Password:"}, true},
        {{"xterm", "XTerm", "bash"}, false},
        {{"", "", ""}, false},                     // nothing could be read
        {{"", "", "passphrase"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPasswordPrompt(c.window), c.prompt)
            << c.window.instance << "/" << c.window.windowClass << "/" << c.window.title;
}

} // namespace
} // namespace glintdeck
