#pragma once

#include "platform/login_item.h"
#include "platform/system_opener.h"
#include "shell/command_call.h"
#include "shell/shell.h"

namespace glintdeck {

// The handler of the pages' command calls. The shell, login item and opener outlive it.
CommandHandler makeCommandHandler(Shell& shell, LoginItem& loginItem, SystemOpener& opener);

} // namespace glintdeck
