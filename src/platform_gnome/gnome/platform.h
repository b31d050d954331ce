#pragma once

#include "platform/platform.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace glintdeck {

// The platform of a GNOME Wayland session: the program's Shell extension lets input through the
// overlay, reports the pointer and holds the hotkeys.
std::unique_ptr<Platform> createGnomeWaylandPlatform();
// The same on the bus `bus` gives (a test's private one), asked for by each service as it is made.
std::unique_ptr<Platform> createGnomeWaylandPlatform(std::function<QDBusConnection()> bus);

} // namespace glintdeck
