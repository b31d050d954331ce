#include "platform/kde/reported_input.h"

#include "input/password_prompt.h"

namespace glintdeck {

namespace {

class ReportedPointerSource final : public PointerSource {
public:
    ReportedPointerSource(std::shared_ptr<const DesktopReports> reports, std::unique_ptr<PointerSource> buttons)
        : reports_(std::move(reports)), buttons_(std::move(buttons)) {}

    std::optional<PointerReading> read() override {
        PointerReading reading;
        reading.logical = true;
        if (const std::optional<ReportedPointer> p = reports_->pointer()) {
            reading.x = p->x;
            reading.y = p->y;
            const unsigned held = p->held.value_or(0);
            reading.left = held & ReportedLeft;
            reading.right = held & ReportedRight;
            reading.middle = held & ReportedMiddle;
        }
        if (buttons_) {
            if (const std::optional<PointerReading> b = buttons_->read()) {
                reading.left = b->left;
                reading.right = b->right;
                reading.middle = b->middle;
            } else {
                // XWayland went away; the pointer the script reports still counts.
                buttons_.reset();
            }
        }
        return reading;
    }

private:
    std::shared_ptr<const DesktopReports> reports_;
    std::unique_ptr<PointerSource> buttons_;
};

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

std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<const DesktopReports> reports,
                                                           std::unique_ptr<PointerSource> buttons) {
    return std::make_unique<ReportedPointerSource>(std::move(reports), std::move(buttons));
}

std::unique_ptr<KeyboardSource> createReportedPrivacyKeyboardSource(std::unique_ptr<KeyboardSource> keys,
                                                                     std::shared_ptr<const DesktopReports> reports) {
    if (!keys) return nullptr;
    return std::make_unique<PrivacyKeyboardSource>(std::move(keys), std::move(reports));
}

} // namespace glintdeck
