#pragma once

#include "app_context.h"
#include "platform/global_shortcuts.h"
#include "platform/platform.h"
#include "shell/shell.h"

#include <functional>

namespace glintdeck {

// Shows and focuses the first-run window when the first-run flag is absent.
void showOnboardingIfNeeded(Shell& shell, const std::string& appDir);

// The one-time setup step, run on the main thread once the windows exist: the data folder, the
// overlays' placement, the hotkeys (`shortcuts` has the hotkey handler attached and nothing
// registered), the first-run window, the tray and the samplers. A failure means start-up must end:
// the caller prints it and exits with a failure status.
Status setupStep(Shell& shell, AppContext& context, GlobalShortcuts& shortcuts);

// The platform's part in the program's life, in the order the program keeps: the services whose
// desktop side its start brings up are made first (`makeServices`: the overlay's gate, the
// hotkeys), then it starts, then the event loop runs (`runLoop`, whose status is returned), then
// it stops, while the application still exists. A failed start is returned instead: the loop
// never runs, and there is nothing to stop.
Result<int> livePlatformLife(Platform& platform, const std::function<void()>& makeServices,
                             const std::function<int()>& runLoop);

} // namespace glintdeck
