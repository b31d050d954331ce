/*
 * Works out the per-user data folder and keeps a flag file in it that tells a first run from later
 * ones. The functions that test and write the flag take the folder as an argument, so they agree
 * only when given the same path. The login-item functions hold no state and pass through to the
 * LoginItem.
 */
#include "app_data.h"

#include "app_config.h"
#include "platform/posix_file.h"

namespace glintdeck {

namespace {

constexpr mode_t kAppDirMode = 0777;
constexpr const char* kTempFolderName = "oxlen-glintdeck";

} // namespace

std::string appDataDirFor(const std::string& xdgDataHome, const std::string& home, const std::string& tmpdir) {
    const std::string data = posix_file::xdgBaseDirectory(xdgDataHome, home, ".local/share");
    if (!data.empty()) return posix_file::join(data, config::kIdentifier);
    // With no data base and an empty tmpdir this gives /tmp/oxlen-glintdeck.
    return posix_file::join(tmpdir.empty() ? "/tmp" : tmpdir, kTempFolderName);
}

std::string resolveAppDataDir() {
    return appDataDirFor(posix_file::environmentText("XDG_DATA_HOME"), posix_file::homeDirectory(),
                         posix_file::environmentText("TMPDIR"));
}

void createAppDataDir(const std::string& dir) { posix_file::makeDirectories(dir, kAppDirMode); }

bool isOnboarded(const std::string& appDir) { return posix_file::exists(posix_file::join(appDir, kOnboardedFlag)); }

Status completeOnboarding(const std::string& appDir) {
    // Made again here because createAppDataDir drops its error; this call reports it before the
    // flag is written.
    if (int err = posix_file::makeDirectories(appDir, kAppDirMode))
        return Status::failure("create app data dir: " + posix_file::errorText(err));
    if (std::string err = posix_file::replaceFile(posix_file::join(appDir, kOnboardedFlag), "1"); !err.empty())
        return Status::failure("write onboarded flag: " + err);
    return Status::success();
}

void showOnboardingIfNeeded(Shell& shell, const std::string& appDir) {
    if (isOnboarded(appDir)) return;
    Window* onboarding = shell.window(config::kOnboardingLabel);
    if (!onboarding) return;
    // Both requests are made whatever the first one answered: a failure here only costs the
    // welcome window, never the start.
    onboarding->show();
    onboarding->focus();
}

Result<bool> autostartIsEnabled(LoginItem& loginItem) { return loginItem.isEnabled(); }

Result<bool> autostartSet(LoginItem& loginItem, bool enabled) {
    // A failed change returns before the read-back, so on success the value is what the login item
    // reports, not an echo of `enabled`.
    if (Status s = enabled ? loginItem.enable() : loginItem.disable(); !s) return Result<bool>::failure(s.error());
    return loginItem.isEnabled();
}

} // namespace glintdeck
