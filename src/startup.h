#pragma once

#include "app_context.h"
#include "platform/global_shortcuts.h"
#include "shell/shell.h"

namespace glintdeck {

// The one-time setup step, run on the main thread once the windows exist: the data folder, the
// overlays' placement, the hotkeys (`shortcuts` has the hotkey handler attached and nothing
// registered), the first-run window, the tray and the samplers. A failure means start-up must end:
// the caller prints it and exits with a failure status.
Status setupStep(Shell& shell, AppContext& context, GlobalShortcuts& shortcuts);

} // namespace glintdeck
