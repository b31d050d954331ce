#pragma once

#include "shell/shell.h"

#include <optional>
#include <string>
#include <vector>

namespace glintdeck {

// The overlay windows by name: `main` over the primary monitor, one more per other monitor while
// the user wants the overlay on every monitor.

// The label of the overlay of a monitor other than the primary one.
std::string extraOverlayLabel(const MonitorInfo& monitor, size_t index);
bool isOverlayLabel(const std::string& label);
// The overlay windows that exist now: `main` first, then the others in label order.
std::vector<Window*> overlayWindows(Shell& shell);
// The overlay's entry of the window table, which every overlay is made from.
std::optional<config::WindowConfig> overlayWindowConfig();

} // namespace glintdeck
