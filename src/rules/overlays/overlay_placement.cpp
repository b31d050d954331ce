#include "overlays/overlay_placement.h"

#include <cmath>

#include "base/log.h"

namespace glintdeck {

std::optional<DisplayInfo> foundDisplay(const DisplayQuery& query) {
    if (query.kind == DisplayQuery::Kind::Error) {
        logLine("primary_monitor err: " + query.error);
        return std::nullopt;
    }
    if (query.kind == DisplayQuery::Kind::None) {
        logLine("no primary monitor");
        return std::nullopt;
    }
    return query.display;
}

bool sameDisplay(const DisplayInfo& a, const DisplayInfo& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.scaleFactor == b.scaleFactor;
}

void placeOverlayOn(const DisplayInfo& d, Window& overlay, const std::string& label) {
    logLine("monitor" + (label.empty() ? std::string() : " (" + label + ")") + ": pos=(" + std::to_string(d.x) + "," +
            std::to_string(d.y) + ") size=(" + std::to_string(d.width) + "x" + std::to_string(d.height) +
            ") scale=" + shortestDouble(d.scaleFactor));

    if (Status s = overlay.setSize(static_cast<double>(d.width), static_cast<double>(d.height)); !s)
        logLine("set_size failed: " + s.error());
    if (Status s = overlay.setPosition(static_cast<double>(d.x), static_cast<double>(d.y)); !s)
        logLine("set_position failed: " + s.error());
}

std::optional<DisplayInfo> placeOverlay(Shell& shell, Window& overlay) {
    std::optional<DisplayInfo> d = foundDisplay(shell.primaryDisplay());
    if (d) placeOverlayOn(*d, overlay);
    return d;
}

bool onDisplayScale(Window& window, const DisplayInfo& display) {
    const Result<double> ratio = window.devicePixelRatio();
    return !ratio || std::abs(ratio.value() - display.scaleFactor) < 1e-6;
}

OverlayFrame frameOf(Window& window, const DisplayInfo& display) {
    const Result<double> ratio = window.devicePixelRatio();
    return {display.x, display.y, usablePixelRatio(ratio ? ratio.value() : display.scaleFactor)};
}

} // namespace glintdeck
