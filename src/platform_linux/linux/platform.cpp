#include "platform/platform.h"

#include "gnome/platform.h"
#include "kde/platform.h"
#include "linux/desktop_path.h"
#include "x11/platform.h"

namespace glintdeck {

std::unique_ptr<Platform> createPlatform() {
    switch (currentDesktopPath()) {
    case DesktopPath::KdeWayland:
        return createKdeWaylandPlatform();
    case DesktopPath::GnomeWayland:
        return createGnomeWaylandPlatform();
    case DesktopPath::X11:
        break;
    }
    return createX11Platform();
}

} // namespace glintdeck
