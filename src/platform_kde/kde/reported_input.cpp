#include "kde/reported_input.h"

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
            setReportedButtons(reading, p->held.value_or(0));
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

} // namespace

std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<const DesktopReports> reports,
                                                           std::unique_ptr<PointerSource> buttons) {
    return std::make_unique<ReportedPointerSource>(std::move(reports), std::move(buttons));
}

} // namespace glintdeck
