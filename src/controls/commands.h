#pragma once

#include "platform/login_item.h"
#include "platform/platform.h"
#include "platform/system_opener.h"
#include "shell/command_call.h"
#include "shell/shell.h"

namespace glintdeck {

class AllDisplaysSwitch;

// The handler of the pages' command calls. The shell, login item, opener and switch outlive it.
// Without a switch the all-displays commands are unknown. `withheld` is the platform's answer to
// whether the overlay must stay off here, which `overlay_withheld` tells the settings page.
CommandHandler makeCommandHandler(Shell& shell, LoginItem& loginItem, SystemOpener& opener,
                                  AllDisplaysSwitch* allDisplays = nullptr,
                                  std::optional<OverlayWithheld> withheld = std::nullopt);

} // namespace glintdeck
