#pragma once

#include "platform/posix_file.h"

#include <memory>
#include <string>

namespace glintdeck {

// One copy of the program per user: a lock on a file that only the user can reach, taken before
// any window exists. The file is kept in $XDG_RUNTIME_DIR when that is a folder of the user's
// alone, else in the application data folder; a second copy started while the first holds it
// ends at once.
inline constexpr const char* kRuntimeLockName = "oxlen-glintdeck.lock";
inline constexpr const char* kDataFolderLockName = "instance.lock";

// Where the lock file is, given XDG_RUNTIME_DIR's value and the application data folder (made
// when it is needed and missing); empty when neither can hold it (a refused data folder).
std::string instanceLockPath(const std::string& runtimeDir, const std::string& appDir);

struct InstanceClaim {
    enum class State { first, alreadyRunning, unguarded };
    State state = State::unguarded;
    // Held while it lives; the program keeps it to its end.
    std::unique_ptr<posix_file::FileLock> lock;
};

// Takes the lock for this user. unguarded: no lock could be taken; a lock file that could not be
// opened or locked is said in one line on standard error. The program runs anyway, as it did
// before the lock existed.
InstanceClaim claimInstance();

} // namespace glintdeck
