#include "startup.h"

#include "app_config.h"
#include "data/app_data.h"
#include "input/key_sampler.h"
#include "input/mouse_sampler.h"
#include "overlays/overlay_keeper.h"
#include "controls/actions.h"
#include "controls/tray.h"

namespace glintdeck {

void showOnboardingIfNeeded(Shell& shell, const std::string& appDir) {
    if (isOnboarded(appDir)) return;
    Window* onboarding = shell.window(config::kOnboardingLabel);
    if (!onboarding) return;
    // Both requests are made whatever the first one answered: a failure here only costs the
    // welcome window, never the start.
    onboarding->show();
    onboarding->focus();
}

Status setupStep(Shell& shell, AppContext& context, GlobalShortcuts& shortcuts) {
    // A folder that cannot be made, or is refused, only means the first-run window returns.
    prepareAppDataDir(context.appDir);

    Window* overlay = shell.window(config::kOverlayLabel);
    if (!overlay) return Status::failure("the main window of the configuration must exist");

    // Placed now and again whenever the displays change; the mouse sampler reads its frame.
    const std::shared_ptr<OverlayKeeper> placement =
        OverlayKeeper::start(shell, *overlay, context.drawingMode, readAllDisplays(context.appDir));
    context.allDisplays.follow([placement](bool on) { placement->setAllDisplays(on); });
    overlay->setAlwaysOnTop(true);
    if (Status s = overlay->setIgnoreCursorEvents(true); !s) return s;

    if (Status s = context.shortcuts.start(shortcuts, context.appDir); !s) return s;
    context.shortcuts.scheduleWith(
        [&shell](std::chrono::milliseconds delay, std::function<void()> task) { shell.runLater(delay, std::move(task)); });

    showOnboardingIfNeeded(shell, context.appDir);
    // Where the desktop can be asked to lift what keeps the overlay off, the settings window shows
    // the way at once: the hotkeys and the tray may need that very thing to work.
    if (context.withheld && context.withheld->act) openSettings(shell);

    if (Status s = buildTray(shell, context); !s) return s;

    // Which overlay holds the pointer: the mouse sampler tells, the key route asks.
    const auto pointer = std::make_shared<PointerOverlay>();
    startMouseSampler(shell, context.makePointer, placement->frame(), pointer);
    // Never freed: the sampler thread uses it for the life of the process.
    auto* keyRoute = new KeyRoute(shell, placement->frame(), pointer);
    startKeySampler(*keyRoute, context.makeKeyboard);
    return Status::success();
}

Result<int> livePlatformLife(Platform& platform, const std::function<void()>& makeServices,
                             const std::function<int()>& runLoop) {
    makeServices();
    if (Status s = platform.start(); !s) return Result<int>::failure(s.error());
    const int status = runLoop();
    platform.stop();
    return Result<int>::value(status);
}

} // namespace glintdeck
