#include "data/app_data.h"

#include "app_config.h"
#include "base/log.h"
#include "platform/posix_file.h"

#include <unistd.h>

namespace glintdeck {

namespace {

constexpr const char* kFallbackFolderName = "oxlen-glintdeck";
// Private: any folder of ours that others may write into is refused.
constexpr mode_t kAppDirMode = 0700;
constexpr mode_t kAppDirParentMode = 0777;

} // namespace

std::string appDataDirFor(const std::string& xdgDataHome, const std::string& home, const std::string& runtimeDir,
                          const std::string& tmpdir, uid_t uid) {
    const std::string data = posix_file::xdgBaseDirectory(xdgDataHome, home, ".local/share");
    if (!data.empty()) return posix_file::join(data, config::kIdentifier);
    // A relative runtime folder is invalid by the base-directory rules, as a relative data home is.
    if (!runtimeDir.empty() && runtimeDir.front() == '/') return posix_file::join(runtimeDir, kFallbackFolderName);
    return posix_file::join(tmpdir.empty() ? "/tmp" : tmpdir, std::string(kFallbackFolderName) + "-" + std::to_string(uid));
}

std::string resolveAppDataDir() {
    return appDataDirFor(posix_file::environmentText("XDG_DATA_HOME"), posix_file::homeDirectory(),
                         posix_file::environmentText("XDG_RUNTIME_DIR"), posix_file::environmentText("TMPDIR"),
                         ::geteuid());
}

int makeAppDataDir(const std::string& dir) { return posix_file::makeDirectories(dir, kAppDirParentMode, kAppDirMode); }

void createAppDataDir(const std::string& dir) { makeAppDataDir(dir); }

std::string appDataDirRefusal(const std::string& dir) { return posix_file::foreignFolderReason(dir); }

void prepareAppDataDir(const std::string& dir) {
    const int err = makeAppDataDir(dir);
    if (std::string why = appDataDirRefusal(dir); !why.empty())
        logLine("application data folder " + dir + " refused (" + why + "): running without it");
    else if (err != 0)
        logLine("application data folder " + dir + " cannot be made (" + posix_file::errorText(err) +
                "): running without it");
}

bool isOnboarded(const std::string& appDir) {
    return appDataDirRefusal(appDir).empty() && posix_file::exists(posix_file::join(appDir, kOnboardedFlag));
}

Status completeOnboarding(const std::string& appDir) {
    if (int err = makeAppDataDir(appDir)) return Status::failure("create app data dir: " + posix_file::errorText(err));
    if (std::string why = appDataDirRefusal(appDir); !why.empty()) return Status::failure("create app data dir: " + why);
    if (std::string err = posix_file::replaceFile(posix_file::join(appDir, kOnboardedFlag), "1"); !err.empty())
        return Status::failure("write onboarded flag: " + err);
    return Status::success();
}

Result<bool> autostartIsEnabled(LoginItem& loginItem) { return loginItem.isEnabled(); }

Result<bool> autostartSet(LoginItem& loginItem, bool enabled) {
    if (Status s = enabled ? loginItem.enable() : loginItem.disable(); !s) return Result<bool>::failure(s.error());
    return loginItem.isEnabled();
}

} // namespace glintdeck
