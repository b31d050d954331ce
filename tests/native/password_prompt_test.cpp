#include "platform/password_prompt.h"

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
        // Askpass helpers and polkit agents by the word in their name, wherever it stands: the
        // ones Debian ships under their own names.
        {"ksshaskpass", true},
        {"Ksshaskpass", true},
        {"x11-ssh-askpass", true},
        {"gnome-ssh-askpass", true},
        {"lxqt-openssh-askpass", true},
        {"git-gui--askpass", true},
        {"polkit-mate-authentication-agent-1", true},
        {"Polkit-mate-authentication-agent-1", true},
        {"lxqt-policykit-agent", true},
        {"PolicyKit1-KDE", true},
        {"polkit-gnome-authentication-agent", true},
        // Wayland application ids: the name after the reverse domain counts too.
        {"org.kde.polkit-kde-authentication-agent-1", true},
        {"org.kde.ksshaskpass", true},
        {"org.kde.kwalletd6", true},
        {"org.gnome.Nautilus", false},
        // Exact names stay exact; families only grow at the end.
        {"gcr-prompter-extra", false},
        {"my-pinentry", false},
        {"ask", false},
        {"xterm", false},
        {"XTerm", false},
        {"firefox", false},
        {"keepassxc", false},  // a password manager, not a prompt: see below
        {"", false},
    };
    for (const auto& [name, prompt] : cases) EXPECT_EQ(isPasswordPromptClass(name), prompt) << name;
}

TEST(PasswordPrompt, PasswordManagersAreKnownByTheirExactClassOrApplicationId) {
    const std::pair<const char*, bool> cases[] = {
        {"keepassxc", true},   {"KeePassXC", true},  {"org.keepassxc.KeePassXC", true}, {"keepass2", true},
        {"KeePass2", true},    {"bitwarden", true},  {"Bitwarden", true},               {"1password", true},
        {"1Password", true},   {"keepassxc-proxy-helper", false}, {"passwords", false}, {"firefox", false},
        {"", false},
    };
    for (const auto& [name, manager] : cases) EXPECT_EQ(isPasswordManagerClass(name), manager) << name;
}

// The titles of the polkit agents' dialogs, from the translation catalogues of the agents Debian
// ships (polkit-gnome and MATE "Authenticate", KDE and LXQt "Authentication Required", lxpolkit
// "Authentication"), in the languages of the word list.
TEST(PasswordPrompt, TheTitlesOfAuthenticationDialogsInEveryLanguageOfTheList) {
    const char* const titles[] = {
        "Authenticate", "Authentication Required", "Authentication",
        "Legitimieren", "Authentifizierung erforderlich", "Authentifizierung",
        "S'authentifier", "Authentification requise",
        "Autenticar", "Se necesita autenticación", "Autenticación",
        "Autenticação Necessária", "Autenticação",
        "Autentica", "Autenticazione richiesta",
        "Аутентифицировать", "Требуется аутентификация", "Аутенфикация",
        "Xác thực", "Yêu cầu xác thực",
        "授权", "驗證", "需要进行身份验证", "需要認證", "认证", "身份驗證",
        "認証", "認証が必要です",
        "Authenticatie vereist", "Uwierzytelnianie", "Wymagane uwierzytelnienie",
        "Autentisera", "Behörighetskontroll krävs", "Autentisering",
        "인증", "인증 필요함",
    };
    for (const char* title : titles) EXPECT_TRUE(isPasswordPromptTitle(title)) << title;
    for (const char* title : {"Authorised dealers", "Автомобили", "Xác nhận", "設定", "자동"})
        EXPECT_FALSE(isPasswordPromptTitle(title)) << title;
}

TEST(PasswordPrompt, TitlesAskingForASecretMatchAnywhereInAnyCase) {
    // "Password" may stand anywhere in the title, but "pin" needs a colon after it and no letter
    // before it: "Enter PIN: " asks, while "Spin: 30%" contains "pin:" inside a word. "Passport
    // office" shares just the first four letters with the word looked for.
    const std::pair<const char*, bool> cases[] = {
        {"Password", true},
        {"Enter password for user@host", true},
        {"[sudo] PASSWORD for ana", true},
        {"Unlock passphrase", true},
        {"Enter passcode", true},
        {"Enter PIN: ", true},
        {"pin: 1 of 3", true},
        {"Passwörter – Passwords", true},
        {"Mật khẩu password", true},
        {"PIN", false},  // no colon: a word, not a question
        {"Spin: 30%", false},
        {"Pinned tabs", false},
        {"Passport office", false},
        {"Terminal", false},
        {"", false},
    };
    for (const auto& [title, prompt] : cases) EXPECT_EQ(isPasswordPromptTitle(title), prompt) << title;
}

// The words the prompts of these languages write, with their accents, in the letter case of a
// title or shouted in capitals; and titles of the same languages that ask for nothing.
TEST(PasswordPrompt, TitlesAskingForASecretInOtherLanguages) {
    // The language is a label for the failure message; the function gets the title alone and
    // cannot tell which language it is in.
    struct Case {
        const char* language;
        const char* title;
        bool prompt;
    };
    // The rules differ by word. "Benutzerkennwort" must match although the word ends a compound,
    // while "desenhar" must not match for the "senha" inside it. The colon after PIN may follow a
    // space, as in "Code PIN :", or be the full-width one, as in "PIN：".
    const Case cases[] = {
        {"German", "Passwort:", true},
        {"German", "Kennwort für ana eingeben", true},
        {"German", "PASSWORT", true},
        {"German", "Benutzerkennwort", true},
        {"French", "Mot de passe", true},
        {"French", "Saisissez votre MOT DE PASSE", true},
        {"French", "Phrase secrète", true},
        {"French", "Code PIN :", true},
        {"Spanish", "Contraseña", true},
        {"Spanish", "CONTRASEÑA:", true},
        {"Portuguese", "Senha:", true},
        {"Portuguese", "Digite a SENHA", true},
        {"Portuguese", "Palavra-passe", true},
        {"Italian", "Inserisci la password", true},
        {"Russian", "Пароль:", true},
        {"Russian", "ВВЕДИТЕ ПАРОЛЬ", true},
        {"Russian", "ПИН-код", true},
        {"Vietnamese", "Mật khẩu", true},
        {"Vietnamese", "MẬT KHẨU", true},
        {"Vietnamese", "Nhập mật khẩu cho ana", true},
        {"Chinese", "密码", true},
        {"Chinese", "请输入密码：", true},
        {"Chinese", "密碼", true},
        {"Chinese", "PIN：", true},
        {"Japanese", "パスワード", true},
        {"Japanese", "パスフレーズを入力", true},
        {"Japanese", "暗証番号", true},
        {"Dutch", "Wachtwoord", true},
        {"Polish", "HASŁO", true},
        {"Swedish", "Lösenord", true},
        {"Korean", "비밀번호", true},
        // Nothing asked.
        {"German", "Einstellungen", false},
        {"French", "Passe-partout", false},
        {"Spanish", "Contrato", false},
        {"Portuguese", "Ferramenta para desenhar", false},  // "senha" inside a word
        {"Russian", "Параметры", false},
        {"Vietnamese", "Mật độ", false},
        {"Chinese", "设置", false},
        {"Japanese", "パスポート", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPasswordPromptTitle(c.title), c.prompt) << c.language << ": " << c.title;
}

TEST(PasswordPrompt, CaseFoldingCoversTheScriptsOfTheWordListAndKeepsEverythingElse) {
    // Letters whose two cases lie at unusual distances are here on purpose: Ё and Ÿ do not follow
    // the offset of their neighbours. The sign × sits among the Latin-1 capitals but is no letter,
    // so a plain range shift would turn it into ÷. In the row of invalid bytes the space ends the
    // escape \xc3; without it "bad" would be read as more hex digits.
    const std::pair<const char*, const char*> cases[] = {
        {"ABC xyz", "abc xyz"},
        {"ÀÉÎÕÜÑ ÇØ Þ ×", "àéîõüñ çø þ ×"},
        {"ŁŃŚŹŻ ŒŠŽ Ÿ", "łńśźż œšž ÿ"},
        {"ПАРОЛЬ ЁЖ", "пароль ёж"},
        {"ΣΩ", "σω"},
        {"MẬT KHẨU ƠƯ Đ", "mật khẩu ơư đ"},
        {"密码 パスワード", "密码 パスワード"},
        {"\xff\xc3 bad", "\xff\xc3 bad"},  // invalid bytes stay
        {"", ""},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(foldCase(text), folded) << text;
}

TEST(PasswordPrompt, ScreenLockersAreKnownByTheirExactClass) {
    // Exact here means the whole name, still in any letter case: "XLock" is a locker, while "i3"
    // and "lock", both parts of "i3lock", are not.
    const std::pair<const char*, bool> cases[] = {
        {"i3lock", true},         {"I3lock", true},       {"xsecurelock", true}, {"XScreenSaver", true},
        {"xscreensaver-auth", true}, {"slock", true},     {"light-locker", true}, {"Light-locker", true},
        {"xlock", true},          {"XLock", true},        {"xtrlock", true},     {"gnome-screensaver", true},
        {"xfce4-screensaver", true}, {"kscreenlocker_greet", true},
        {"xscreensaver-settings", false},  // the settings program is an ordinary window
        {"i3", false},            {"lock", false},        {"xterm", false},      {"", false},
    };
    for (const auto& [name, locker] : cases) EXPECT_EQ(isScreenLockerClass(name), locker) << name;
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
        {{"i3lock", "i3lock", ""}, true},          // a locker that has the keyboard
        {{"ksshaskpass", "ksshaskpass", "Ksshaskpass"}, true},
        {{"keepassxc", "KeePassXC", "vault.kdbx [Locked] - KeePassXC"}, true},
        {{"keepassxc", "KeePassXC", "vault.kdbx - KeePassXC"}, true},  // unlocked: entries get typed
        {{"keepass2", "KeePass2", "Open Database - vault.kdbx"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPasswordPrompt(c.window), c.prompt)
            << c.window.instance << "/" << c.window.windowClass << "/" << c.window.title;
}

// Any mapped window of these hides keys, whichever window has the keyboard: by class only.
TEST(PasswordPrompt, WindowsThatHideKeysWhileMappedAreKnownByClassAlone) {
    struct Case {
        WindowIdentity window;
        bool hides;
    };
    const Case cases[] = {
        {{"pinentry-gtk-2", "Pinentry-gtk-2", ""}, true},
        {{"xterm", "Ssh-askpass", ""}, true},
        {{"i3lock", "i3lock", ""}, true},
        {{"xscreensaver", "XScreenSaver", ""}, true},
        {{"ksshaskpass", "ksshaskpass", ""}, true},
        {{"polkit-mate-authentication-agent-1", "Polkit-mate-authentication-agent-1", ""}, true},
        {{"firefox", "Firefox", "Passwords - Firefox"}, false},  // a title counts only with the keyboard
        {{"keepassxc", "KeePassXC", "vault.kdbx [Locked] - KeePassXC"}, false},  // in the background
        {{"xterm", "XTerm", "Password:"}, false},
        {{"", "", ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hidesKeysWhileMapped(c.window), c.hides)
            << c.window.instance << "/" << c.window.windowClass << "/" << c.window.title;
}

} // namespace
} // namespace glintdeck
