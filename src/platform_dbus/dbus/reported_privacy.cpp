#include "dbus/reported_privacy.h"

#include "platform/password_prompt.h"

namespace glintdeck {

namespace {

class PrivacyKeyboardSource final : public KeyboardSource {
public:
    PrivacyKeyboardSource(std::unique_ptr<KeyboardSource> keys, std::shared_ptr<const DesktopReports> reports)
        : keys_(std::move(keys)), reports_(std::move(reports)) {}

    std::optional<KeyboardReading> read() override {
        std::optional<KeyboardReading> reading = keys_->read();
        if (!reading) return reading;
        const ReportedWindow active = reports_->activeWindow();
        // A Wayland window has one class (its application id); it stands for both WM_CLASS strings.
        if (isPasswordPrompt({active.windowClass, active.windowClass, active.caption})) reading->keysArePrivate = true;
        return reading;
    }

private:
    std::unique_ptr<KeyboardSource> keys_;
    std::shared_ptr<const DesktopReports> reports_;
};

} // namespace

std::unique_ptr<KeyboardSource> createReportedPrivacyKeyboardSource(std::unique_ptr<KeyboardSource> keys,
                                                                     std::shared_ptr<const DesktopReports> reports) {
    if (!keys) return nullptr;
    return std::make_unique<PrivacyKeyboardSource>(std::move(keys), std::move(reports));
}

} // namespace glintdeck
