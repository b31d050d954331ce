#pragma once

#include "dbus/desktop_service.h"
#include "platform/global_shortcuts.h"

#include <memory>

namespace glintdeck {

// Hotkeys held by the desktop's own code (the GNOME Shell extension) for the program: the keys
// registered are the list the service announces, and the presses and releases it reports are the
// handler's. A key the desktop cannot hold is said in the log when the desktop says so; the
// registration itself cannot wait for that answer.
std::unique_ptr<GlobalShortcuts> createServiceShortcuts(DesktopService& service, ShortcutHandler handler);

} // namespace glintdeck
