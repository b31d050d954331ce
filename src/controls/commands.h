#pragma once

#include "app_context.h"
#include "shell/command_call.h"

namespace glintdeck {

// The handler of the pages' command calls, over the context, which outlives it: the data folder,
// the login item, the opener, the all-displays switch, and whether the platform keeps the overlay
// off (read once, here).
CommandHandler makeCommandHandler(AppContext& context);

} // namespace glintdeck
