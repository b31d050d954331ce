#pragma once

#include "platform/login_item.h"

#include <string>
#include <sys/types.h>

namespace glintdeck {

// The first-run flag: a file of this name in the application data folder; only its existence counts.
inline constexpr const char* kOnboardedFlag = "onboarded";

// $XDG_DATA_HOME/<identifier>, else <home>/.local/share/<identifier> with the home from $HOME or
// the password database. Without either, a folder of this user's alone: oxlen-glintdeck in
// $XDG_RUNTIME_DIR, else oxlen-glintdeck-<uid> in the temporary folder ($TMPDIR, else /tmp), where
// any user can make a folder of that name first.
std::string resolveAppDataDir();
// The same rules over given values of XDG_DATA_HOME, the home folder, XDG_RUNTIME_DIR and TMPDIR
// (empty: absent) and the user's id.
std::string appDataDirFor(const std::string& xdgDataHome, const std::string& home, const std::string& runtimeDir,
                          const std::string& tmpdir, uid_t uid);
// Makes the folder private to the user (0700; missing parents 0777 before the umask); an existing
// folder is no error. Returns the errno value of the failure, 0 on success.
int makeAppDataDir(const std::string& dir);
void createAppDataDir(const std::string& dir);  // the same, errors ignored
// Why the folder cannot be trusted with the user's files: empty when it is absent or belongs to
// the user alone; otherwise the reason (another user owns it, or others may write into it). Such a
// folder is treated like one that cannot be made: nothing is read from it or written into it.
std::string appDataDirRefusal(const std::string& dir);
// Makes the folder; a refused one, or one that cannot be made, is reported in one line on
// standard error.
void prepareAppDataDir(const std::string& dir);

// Bodies of the first-run and login-item commands. A refused folder holds no flag, and completing
// fails with "create app data dir: " and the reason.
bool isOnboarded(const std::string& appDir);
Status completeOnboarding(const std::string& appDir);  // errors: "create app data dir: …", "write onboarded flag: …"
Result<bool> autostartIsEnabled(LoginItem& loginItem);
Result<bool> autostartSet(LoginItem& loginItem, bool enabled);  // the state read back after the change

} // namespace glintdeck
