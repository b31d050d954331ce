#pragma once

#include "platform/dbus/desktop_reports.h"
#include "platform/keyboard_source.h"
#include "platform/pointer_source.h"

#include <memory>

namespace glintdeck {

// The pointer as the Shell extension last reported it: GNOME Shell's global coordinates, which are
// XWayland's root coordinates, and the buttons held. No wheel steps: the extension sees none.
std::unique_ptr<PointerSource> createReportedPointerSource(std::shared_ptr<DesktopReports> reports);

// Keys as XWayland sees them (only while one of its windows has the keyboard), kept private also
// while the window the Shell reports focused is a password prompt, which XWayland cannot see.
std::unique_ptr<KeyboardSource> createGnomeKeyboardSource(std::unique_ptr<KeyboardSource> xwayland,
                                                          std::shared_ptr<DesktopReports> reports);

} // namespace glintdeck
