#pragma once

#include "platform/platform.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <string>

namespace glintdeck {

// The platform of a KDE Plasma Wayland session: the overlay is a native Wayland window whose input
// region lets everything through, KWin keeps it above through the program's KWin script, which
// also reports the pointer and the active window, and KGlobalAccel holds the hotkeys.
std::unique_ptr<Platform> createKdeWaylandPlatform();
// The same on the bus `bus` gives (a test's private one), asked for by each service as it is made.
std::unique_ptr<Platform> createKdeWaylandPlatform(std::function<QDBusConnection()> bus);

// Whether kwinrc's text lets XWayland hear every key typed into native windows ([Xwayland]
// XwaylandEavesdrops=All, "Legacy X11 App Support" for all keys), the only way an X11 client can
// see keys typed there.
bool kwinLetsXwaylandHearAllKeys(const std::string& kwinrcText);

} // namespace glintdeck
