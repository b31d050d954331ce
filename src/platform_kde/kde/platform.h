#pragma once

#include "platform/platform.h"

#include <QDBusConnection>

#include <chrono>

#include <functional>
#include <memory>
#include <string>

namespace glintdeck {

// The platform of a KDE Plasma Wayland session: the overlay is a native Wayland window whose input
// region lets everything through, KWin keeps it above through the program's KWin script, which
// also reports the pointer and the active window, and KGlobalAccel holds the hotkeys.
std::unique_ptr<Platform> createKdeWaylandPlatform();
// The same on the bus `bus` gives (a test's private one), asked for by each service as it is made;
// the log says the overlay stays hidden when the KWin script has not greeted the program within
// `helloWithin` of the start (the program waits 10 s), and a later greeting still shows it.
std::unique_ptr<Platform> createKdeWaylandPlatform(std::function<QDBusConnection()> bus,
                                                   std::chrono::milliseconds helloWithin);

// Whether kwinrc's text lets XWayland hear every key typed into native windows ([Xwayland]
// XwaylandEavesdrops=All, "Legacy X11 App Support" for all keys), the only way an X11 client can
// see keys typed there.
bool kwinLetsXwaylandHearAllKeys(const std::string& kwinrcText);

} // namespace glintdeck
