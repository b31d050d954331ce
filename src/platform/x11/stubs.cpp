#include "platform/global_shortcuts.h"
#include "platform/input_poller.h"

namespace glintdeck {

// Placeholder services until the X11 implementations land; each is replaced by its own file.
std::unique_ptr<InputPoller> createInputPoller() { return nullptr; }

namespace {
struct NoShortcuts : GlobalShortcuts {
    Status registerShortcut(const Shortcut&) override { return Status::success(); }
};
} // namespace

Result<std::unique_ptr<GlobalShortcuts>> createGlobalShortcuts(ShortcutHandler) {
    return Result<std::unique_ptr<GlobalShortcuts>>::value(std::make_unique<NoShortcuts>());
}

} // namespace glintdeck
