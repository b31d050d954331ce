#include "overlays/overlay_windows.h"

namespace glintdeck {

using config::kOverlayLabel;

std::string extraOverlayLabel(const MonitorInfo& monitor, size_t index) {
    return config::kExtraOverlayPrefix + (monitor.name.empty() ? std::to_string(index) : monitor.name);
}

bool isOverlayLabel(const std::string& label) {
    return label == kOverlayLabel || label.rfind(config::kExtraOverlayPrefix, 0) == 0;
}

std::vector<Window*> overlayWindows(Shell& shell) {
    std::vector<Window*> out;
    if (Window* main = shell.window(kOverlayLabel)) out.push_back(main);
    for (const std::string& label : shell.windowLabels()) {
        if (label == kOverlayLabel || !isOverlayLabel(label)) continue;
        if (Window* w = shell.window(label)) out.push_back(w);
    }
    return out;
}

std::optional<config::WindowConfig> overlayWindowConfig() {
    for (const config::WindowConfig& cfg : config::kWindows)
        if (std::string(cfg.label) == kOverlayLabel) return cfg;
    return std::nullopt;
}

} // namespace glintdeck
