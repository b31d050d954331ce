#include "window_set.h"

#include "log.h"
#include "saturate.h"

#include <string>

namespace glintdeck {

uint32_t saturateToU32(double v) { return saturatingCast<uint32_t>(v); }
int32_t saturateToI32(double v) { return saturatingCast<int32_t>(v); }

void placeOverlay(Shell& shell, Window& overlay) {
    const DisplayQuery q = shell.primaryDisplay();
    if (q.kind == DisplayQuery::Kind::Error) {
        logLine("primary_monitor err: " + q.error);
        return;
    }
    if (q.kind == DisplayQuery::Kind::None) {
        logLine("no primary monitor");
        return;
    }
    const DisplayInfo& d = q.display;
    logLine("monitor: pos=(" + std::to_string(d.x) + "," + std::to_string(d.y) + ") size=(" +
            std::to_string(d.width) + "x" + std::to_string(d.height) + ") scale=" + shortestDouble(d.scaleFactor));

    if (Status s = overlay.setSize(static_cast<double>(d.width), static_cast<double>(d.height)); !s)
        logLine("set_size failed: " + s.error());
    if (Status s = overlay.setPosition(static_cast<double>(d.x), static_cast<double>(d.y)); !s)
        logLine("set_position failed: " + s.error());
}

} // namespace glintdeck
