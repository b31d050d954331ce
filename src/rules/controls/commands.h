#pragma once

#include "app_context.h"
#include "shell/command_call.h"

#include <string_view>

namespace glintdeck {

// One page command: its name (pages/events.js), the windows whose page may call it (bits of
// config::CommandCaller), and what it does over the context, which outlives every call.
struct PageCommand {
    const char* name;
    unsigned callers;
    void (*run)(CommandCall& call, AppContext& context);
};

// The windows that may call `name`; 0 for a name that is no command. The shell refuses a call
// from any other window by this.
unsigned pageCommandCallers(std::string_view name);

// The handler of the pages' command calls, from the same table.
CommandHandler makeCommandHandler(AppContext& context);

} // namespace glintdeck
