#pragma once

#include "app_context.h"
#include "shell/shell.h"

#include <string>

namespace glintdeck {

// Builds the tray icon from the compiled-in 32 × 32 icon, with its menu and onTrayItem attached.
Status buildTray(Shell& shell, AppContext& context);

// The tray handler: one chosen menu item, by id, compared exactly; unknown ids do nothing.
void onTrayItem(Shell& shell, AppContext& context, const std::string& id);

} // namespace glintdeck
