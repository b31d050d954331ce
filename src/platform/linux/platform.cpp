/*
 * Turns the desktop path found in the environment into the matching platform object, working it
 * out anew on each call.
 */
#include "platform/platform.h"

#include "platform/gnome/platform.h"
#include "platform/kde/platform.h"
#include "platform/linux/desktop_path.h"
#include "platform/x11/platform.h"

namespace glintdeck {

std::unique_ptr<Platform> createPlatform() {
    switch (currentDesktopPath()) {
    case DesktopPath::KdeWayland:
        return createKdeWaylandPlatform();
    case DesktopPath::GnomeWayland:
        return createGnomeWaylandPlatform();
    case DesktopPath::X11:
        // Leaves the switch for the X11 return below it.
        break;
    }
    return createX11Platform();
}

} // namespace glintdeck
