#pragma once

#include "platform/login_item.h"

#include <memory>
#include <string>

namespace glintdeck {

// The per-user launch agent that starts the program at login: a property list in
// ~/Library/LaunchAgents named after the application. Plain file code, so it builds and is
// tested on every platform, not only where launchd reads it.
std::unique_ptr<LoginItem> createLaunchAgentLoginItem(const LoginItemSettings& settings);

// Where the agent of `name` lives for the current user ($HOME at the time of the call); empty
// when no home folder is known.
std::string launchAgentPath(const std::string& name);

// The agent's property list: Label = name, ProgramArguments = the executable alone, RunAtLoad.
std::string launchAgentPlist(const LoginItemSettings& settings);

} // namespace glintdeck
