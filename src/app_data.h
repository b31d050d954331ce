#pragma once

#include "platform/login_item.h"
#include "shell/shell.h"

#include <string>

namespace glintdeck {

// Name under which the application data folder is kept in the shell's shared state.
inline constexpr const char* kAppDirState = "appDir";
// The first-run flag: a file of this name in the application data folder; only its existence counts.
inline constexpr const char* kOnboardedFlag = "onboarded";

// $XDG_DATA_HOME/<identifier>, else <home>/.local/share/<identifier> with the home from $HOME or
// the password database, else oxlen-glintdeck in the temporary folder ($TMPDIR, else /tmp).
std::string resolveAppDataDir();
// The same rules over given values of XDG_DATA_HOME, the home folder and TMPDIR (empty: absent).
std::string appDataDirFor(const std::string& xdgDataHome, const std::string& home, const std::string& tmpdir);
void createAppDataDir(const std::string& dir);  // errors ignored
// Shows and focuses the first-run window when the first-run flag is absent.
void showOnboardingIfNeeded(Shell& shell, const std::string& appDir);

// Bodies of the first-run and login-item commands.
bool isOnboarded(const std::string& appDir);
Status completeOnboarding(const std::string& appDir);  // errors: "create app data dir: …", "write onboarded flag: …"
Result<bool> autostartIsEnabled(LoginItem& loginItem);
Result<bool> autostartSet(LoginItem& loginItem, bool enabled);  // the state read back after the change

} // namespace glintdeck
