#include "gnome/service_shortcuts.h"

#include "base/log.h"
#include "platform/key_combination.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glintdeck {

namespace {

class ServiceShortcuts final : public GlobalShortcuts {
public:
    ServiceShortcuts(DesktopService& service, ShortcutHandler handler) : service_(service) {
        service_.reports()->onShortcut([handler = std::move(handler)](const std::string& key, bool pressed) {
            if (const std::optional<Shortcut> shortcut = parseKeyCombination(key))
                handler(*shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released);
        });
        service_.reports()->onShortcutRefused([](const std::string& key) {
            logLine(key + " is held by another program: GNOME Shell would not give it to the program's extension");
        });
    }

    Status registerShortcut(const Shortcut& shortcut) override {
        const std::string key = keyCombinationText(shortcut);
        if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) keys_.push_back(key);
        service_.setShortcuts(keys_);
        return Status::success();
    }

    Status unregisterShortcut(const Shortcut& shortcut) override {
        keys_.erase(std::remove(keys_.begin(), keys_.end(), keyCombinationText(shortcut)), keys_.end());
        service_.setShortcuts(keys_);
        return Status::success();
    }

private:
    DesktopService& service_;
    std::vector<std::string> keys_;
};

} // namespace

std::unique_ptr<GlobalShortcuts> createServiceShortcuts(DesktopService& service, ShortcutHandler handler) {
    return std::make_unique<ServiceShortcuts>(service, std::move(handler));
}

} // namespace glintdeck
