#include "data/single_instance.h"

#include "data/app_data.h"
#include "base/log.h"

namespace glintdeck {

std::string instanceLockPath(const std::string& runtimeDir, const std::string& appDir) {
    // A runtime folder that others may write into could hold a lock of theirs, which would keep
    // the program from ever starting.
    if (!runtimeDir.empty() && runtimeDir.front() == '/' && posix_file::exists(runtimeDir) &&
        posix_file::foreignFolderReason(runtimeDir).empty())
        return posix_file::join(runtimeDir, kRuntimeLockName);
    createAppDataDir(appDir);
    if (!posix_file::exists(appDir) || !appDataDirRefusal(appDir).empty()) return {};
    return posix_file::join(appDir, kDataFolderLockName);
}

InstanceClaim claimInstance() {
    InstanceClaim claim;
    const std::string path = instanceLockPath(posix_file::environmentText("XDG_RUNTIME_DIR"), resolveAppDataDir());
    // No folder to hold it: start-up says so when the data folder is refused, and keeps silent
    // when it cannot be made, as it always has.
    if (path.empty()) return claim;
    claim.lock = std::make_unique<posix_file::FileLock>(path);
    switch (claim.lock->state()) {
    case posix_file::FileLock::State::taken: claim.state = InstanceClaim::State::first; break;
    case posix_file::FileLock::State::heldElsewhere: claim.state = InstanceClaim::State::alreadyRunning; break;
    case posix_file::FileLock::State::failed:
        logLine("instance lock " + path + ": " + claim.lock->error() + ": a second copy is not kept out");
        break;
    }
    return claim;
}

} // namespace glintdeck
