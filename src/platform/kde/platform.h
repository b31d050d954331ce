#pragma once

#include "platform/platform.h"

#include <memory>

namespace glintdeck {

// The platform of a KDE Plasma Wayland session: KWin keeps the overlay above and reports the
// pointer, KGlobalAccel holds the hotkeys.
std::unique_ptr<Platform> createKdeWaylandPlatform();

} // namespace glintdeck
