#include "platform/kde/platform.h"

#include "platform/x11/platform.h"

namespace glintdeck {

// Until KWin's own way is in place, the session is reached through XWayland, overlay withheld.
std::unique_ptr<Platform> createKdeWaylandPlatform() { return createX11Platform(); }

} // namespace glintdeck
