#include "overlays/extra_overlays.h"

#include "base/log.h"
#include "overlays/overlay_placement.h"
#include "overlays/overlay_windows.h"

namespace glintdeck {

TargetFrames ExtraOverlays::keep(const std::optional<DisplayInfo>& mainDisplay) {
    const std::vector<MonitorInfo> monitors = shell_.displays();
    // A failed query leaves every overlay where it was, as it does for `main`.
    if (monitors.empty()) {
        TargetFrames kept;
        for (const auto& [label, d] : placed_) {
            Window* w = shell_.window(label);
            if (!w) continue;
            kept.push_back({label, frameOf(*w, d), d.width, d.height});
        }
        return kept;
    }
    std::map<std::string, DisplayInfo> wanted;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        // The primary monitor is `main`'s, and so is a monitor that shows the same area (a mirror).
        if (m.primary || (mainDisplay && sameDisplay(m.display, *mainDisplay))) continue;
        wanted.emplace(extraOverlayLabel(m, i), m.display);
    }
    for (auto it = placed_.begin(); it != placed_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        logLine("overlay " + it->first + " removed");
        replacedForScale_.erase(it->first);
        shell_.destroyWindow(it->first);
        it = placed_.erase(it);
    }
    TargetFrames targets;
    for (const auto& [label, d] : wanted) {
        Window* w = shell_.window(label);
        const bool made = !w;
        if (!w) w = make(label);
        if (!w) continue;
        const auto placed = placed_.find(label);
        const bool moved = made || placed == placed_.end() || !sameDisplay(placed->second, d);
        const bool onScale = onDisplayScale(*w, d);
        if (moved || onScale) replacedForScale_.erase(label);
        const bool offScale = !moved && !onScale && replacedForScale_.insert(label).second;
        if (moved || offScale) {
            placeOverlayOn(d, *w, label);
            placed_[label] = d;
        }
        targets.push_back({label, frameOf(*w, d), d.width, d.height});
    }
    return targets;
}

Window* ExtraOverlays::make(const std::string& label) {
    const std::optional<config::WindowConfig> base = overlayWindowConfig();
    if (!base) return nullptr;
    config::WindowConfig cfg = *base;
    cfg.label = label.c_str();
    cfg.page = config::kExtraOverlayPage;
    // Shown or hidden as `main` is, so a hidden overlay stays hidden on every monitor.
    const Result<bool> mainShown = main_.isVisible();
    Window* w = shell_.createWindow(cfg, !mainShown.ok() || mainShown.value());
    if (w) {
        w->setAlwaysOnTop(true);
        // Made while F2 or F3 is held, it takes the pointer as the others have; the mode's end
        // gives it back with them.
        w->setIgnoreCursorEvents(!drawingMode_.held());
    }
    return w;
}

void ExtraOverlays::drop() {
    for (const auto& [label, d] : placed_) {
        logLine("overlay " + label + " removed");
        shell_.destroyWindow(label);
    }
    placed_.clear();
}

} // namespace glintdeck
