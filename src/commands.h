#pragma once

#include "platform/login_item.h"
#include "platform/system_opener.h"
#include "shell/command_call.h"
#include "shell/shell.h"

namespace glintdeck {

class AllDisplaysSwitch;

// The handler of the pages' command calls. The shell, login item, opener and switch outlive it.
// Without a switch the all-displays commands are unknown.
CommandHandler makeCommandHandler(Shell& shell, LoginItem& loginItem, SystemOpener& opener,
                                  AllDisplaysSwitch* allDisplays = nullptr);

} // namespace glintdeck
