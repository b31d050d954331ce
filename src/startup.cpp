#include "startup.h"

#include "app_config.h"
#include "data/app_data.h"
#include "controls/hotkeys.h"
#include "input/key_sampler.h"
#include "input/mouse_sampler.h"
#include "overlays/overlay_keeper.h"
#include "controls/tray.h"

namespace glintdeck {

Status setupStep(Shell& shell, const SetupServices& services) {
    // A folder that cannot be made, or is refused, only means the first-run window returns.
    const std::string appDir = prepareAppDataDir();
    shell.setState(kAppDirState, appDir);

    Window* overlay = shell.window(config::kOverlayLabel);
    if (!overlay) return Status::failure("the main window of the configuration must exist");

    // Placed now and again whenever the displays change; the mouse sampler reads its frame.
    const bool allDisplays = services.allDisplays && readAllDisplays(appDir);
    const std::shared_ptr<OverlayKeeper> placement = OverlayKeeper::start(shell, *overlay, allDisplays);
    if (services.allDisplays) services.allDisplays->follow([placement](bool on) { placement->setAllDisplays(on); });
    overlay->setAlwaysOnTop(true);
    if (Status s = overlay->setIgnoreCursorEvents(true); !s) return s;

    if (!services.shortcuts) return Status::failure("no global shortcut service");
    if (Status s = registerHotkeys(*services.shortcuts); !s) return s;

    showOnboardingIfNeeded(shell, appDir);

    if (Status s = buildTray(shell); !s) return s;

    // Which overlay holds the pointer: the mouse sampler tells, the key route asks.
    const auto pointer = std::make_shared<PointerOverlay>();
    startMouseSampler(shell, services.makePointer, placement->frame(), pointer);
    // Never freed: the sampler thread uses it for the life of the process.
    auto* keyRoute = new KeyRoute(shell, placement->frame(), pointer);
    startKeySampler(*keyRoute, services.makeKeyboard);
    return Status::success();
}

} // namespace glintdeck
