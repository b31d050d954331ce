#pragma once

#include "dbus/desktop_reports.h"
#include "platform/keyboard_source.h"

#include <memory>

namespace glintdeck {

// Keys from `keys` (the X11 source over XWayland, which hears only what the desktop lets it), kept
// private also while the window the desktop reports focused is a password prompt by its class or
// title: XWayland cannot see the desktop's own windows. None when `keys` is none.
std::unique_ptr<KeyboardSource> createReportedPrivacyKeyboardSource(std::unique_ptr<KeyboardSource> keys,
                                                                     std::shared_ptr<const DesktopReports> reports);

} // namespace glintdeck
