#pragma once

#include "dbus/desktop_reports.h"
#include "platform/pointer_source.h"

#include <memory>

namespace glintdeck {

// The pointer as the Shell extension last reported it: GNOME Shell's global coordinates, which are
// XWayland's root coordinates, and the buttons held. No wheel steps: the extension sees none.
std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<DesktopReports> reports);

} // namespace glintdeck
