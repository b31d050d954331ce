#pragma once

#include "dbus/desktop_reports.h"
#include "platform/pointer_source.h"

#include <memory>

namespace glintdeck {

// The pointer as KWin's script last reported it, in the same pass and reading as on X11, in KWin's
// logical pixels. A KWin script cannot see the buttons: they are read from `buttons` (the X11
// source over XWayland, which hears those pressed over X11 windows), and count as up without it
// or once it has gone away.
std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<const DesktopReports> reports,
                                                           std::unique_ptr<PointerSource> buttons);

} // namespace glintdeck
