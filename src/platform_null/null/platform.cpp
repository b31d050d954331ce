#include "platform/platform.h"

#include "qt/external_address.h"

namespace glintdeck {

namespace {

class OpenGate final : public OverlayGate {
public:
    bool mayMap() const override { return true; }
    std::string reason() const override { return {}; }
};

class NullShortcuts final : public GlobalShortcuts {
public:
    Status registerShortcut(const Shortcut&) override { return Status::success(); }
    Status unregisterShortcut(const Shortcut&) override { return Status::success(); }
};

class MemoryLoginItem final : public LoginItem {
public:
    Status enable() override {
        enabled_ = true;
        return Status::success();
    }
    Status disable() override {
        enabled_ = false;
        return Status::success();
    }
    Result<bool> isEnabled() override { return Result<bool>::value(enabled_); }

private:
    bool enabled_ = false;
};

class NoOpener final : public SystemOpener {
public:
    Status check(const std::string& address) const override { return checkExternalAddress(address); }
    Status open(const std::string&) override { return Status::failure("this platform has no system opener"); }
};

class NullPlatform final : public Platform {
public:
    std::string chooseWindowSystem() override { return {}; }
    Status checkDisplay() override { return Status::success(); }
    std::optional<OverlayWithheld> overlayWithheld() override { return std::nullopt; }
    Result<std::unique_ptr<OverlayGate>> overlayGate(OverlayGateHandler) override {
        return Result<std::unique_ptr<OverlayGate>>::value(std::make_unique<OpenGate>());
    }
    Result<std::unique_ptr<MonitorWatch>> monitorWatch(MonitorsHandler) override {
        return Result<std::unique_ptr<MonitorWatch>>::failure("no window system to ask for the monitors");
    }
    Result<std::unique_ptr<GlobalShortcuts>> globalShortcuts(ShortcutHandler) override {
        return Result<std::unique_ptr<GlobalShortcuts>>::value(std::make_unique<NullShortcuts>());
    }
    // No input to read: whoever asks learns so at once.
    std::unique_ptr<PointerSource> pointerSource() override { return nullptr; }
    std::unique_ptr<KeyboardSource> keyboardSource() override { return nullptr; }
    std::unique_ptr<LoginItem> loginItem(const LoginItemSettings&) override {
        return std::make_unique<MemoryLoginItem>();
    }
    std::unique_ptr<SystemOpener> systemOpener() override { return std::make_unique<NoOpener>(); }
    Status markOverlayWindow(std::uintptr_t) override { return Status::success(); }
    Status focusOverlayWindow(std::uintptr_t) override { return Status::success(); }
};

} // namespace

std::unique_ptr<Platform> createNullPlatform() { return std::make_unique<NullPlatform>(); }

} // namespace glintdeck
