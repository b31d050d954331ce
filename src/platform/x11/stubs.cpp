#include "platform/global_shortcuts.h"
#include "platform/input_poller.h"
#include "platform/login_item.h"
#include "platform/system_opener.h"

namespace glintdeck {

// Placeholder services until the X11 implementations land; each is replaced by its own file.
std::unique_ptr<InputPoller> createInputPoller() { return nullptr; }

namespace {
struct NoShortcuts : GlobalShortcuts {
    Status registerShortcut(const Shortcut&) override { return Status::success(); }
};
struct NoLoginItem : LoginItem {
    Status enable() override { return Status::failure("not available"); }
    Status disable() override { return Status::failure("not available"); }
    Result<bool> isEnabled() override { return Result<bool>::value(false); }
};
struct NoOpener : SystemOpener {
    Status open(const std::string&) override { return Status::failure("not available"); }
};
} // namespace

Result<std::unique_ptr<GlobalShortcuts>> createGlobalShortcuts(ShortcutHandler) {
    return Result<std::unique_ptr<GlobalShortcuts>>::value(std::make_unique<NoShortcuts>());
}
std::unique_ptr<LoginItem> createLoginItem(const LoginItemSettings&) { return std::make_unique<NoLoginItem>(); }
std::unique_ptr<SystemOpener> createSystemOpener() { return std::make_unique<NoOpener>(); }

} // namespace glintdeck
