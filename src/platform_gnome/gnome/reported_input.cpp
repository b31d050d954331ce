#include "gnome/reported_input.h"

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
        setReportedButtons(reading, pointer->held.value_or(0));
        return reading;
    }

private:
    std::shared_ptr<DesktopReports> reports_;
};

} // namespace

std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<DesktopReports> reports) {
    return std::make_unique<ReportedPointerSource>(std::move(reports));
}

} // namespace glintdeck
