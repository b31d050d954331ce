#pragma once

#include "shell/shell.h"

#include <string>

namespace glintdeck {

// Name under which the application data folder is kept in the shell's shared state.
inline constexpr const char* kAppDirState = "appDir";

std::string resolveAppDataDir();
void createAppDataDir(const std::string& dir);  // errors ignored
// Shows and focuses the first-run window when the first-run flag is absent.
void showOnboardingIfNeeded(Shell& shell, const std::string& appDir);

} // namespace glintdeck
