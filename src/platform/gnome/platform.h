#pragma once

#include "platform/platform.h"

#include <memory>

namespace glintdeck {

// The platform of a GNOME Wayland session: the program's Shell extension lets input through the
// overlay, reports the pointer and holds the hotkeys.
std::unique_ptr<Platform> createGnomeWaylandPlatform();

} // namespace glintdeck
