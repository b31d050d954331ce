#include "window_set.h"

#include "log.h"

#include <cmath>
#include <limits>
#include <string>

namespace glintdeck {

namespace {

template <typename Int>
Int saturate(double v) {
    if (std::isnan(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<Int>::min());
    const double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

} // namespace

uint32_t saturateToU32(double v) { return saturate<uint32_t>(v); }
int32_t saturateToI32(double v) { return saturate<int32_t>(v); }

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
