#include "platform/gnome/reported_input.h"

#include "input/password_prompt.h"

namespace glintdeck {

namespace {

class ReportedPointerSource final : public PointerSource {
public:
    explicit ReportedPointerSource(std::shared_ptr<DesktopReports> reports) : reports_(std::move(reports)) {}

    std::optional<PointerReading> read() override {
        PointerReading reading;
        const std::optional<ReportedPointer> pointer = reports_->takePointer();
        if (!pointer) return reading;
        reading.x = pointer->x;
        reading.y = pointer->y;
        const unsigned held = pointer->held.value_or(0);
        reading.left = held & ReportedLeft;
        reading.right = held & ReportedRight;
        reading.middle = held & ReportedMiddle;
        return reading;
    }

private:
    std::shared_ptr<DesktopReports> reports_;
};

class GnomeKeyboardSource final : public KeyboardSource {
public:
    GnomeKeyboardSource(std::unique_ptr<KeyboardSource> xwayland, std::shared_ptr<DesktopReports> reports)
        : xwayland_(std::move(xwayland)), reports_(std::move(reports)) {}

    std::optional<KeyboardReading> read() override {
        std::optional<KeyboardReading> reading = xwayland_->read();
        if (!reading) return reading;
        const ReportedWindow focused = reports_->activeWindow();
        // A Wayland window has one name for both WM_CLASS strings: its application id.
        if (isPasswordPrompt({focused.windowClass, focused.windowClass, focused.caption})) reading->keysArePrivate = true;
        return reading;
    }

private:
    std::unique_ptr<KeyboardSource> xwayland_;
    std::shared_ptr<DesktopReports> reports_;
};

} // namespace

std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<DesktopReports> reports) {
    return std::make_unique<ReportedPointerSource>(std::move(reports));
}

std::unique_ptr<KeyboardSource> createGnomeKeyboardSource(std::unique_ptr<KeyboardSource> xwayland,
                                                          std::shared_ptr<DesktopReports> reports) {
    if (!xwayland) return nullptr;
    return std::make_unique<GnomeKeyboardSource>(std::move(xwayland), std::move(reports));
}

} // namespace glintdeck
