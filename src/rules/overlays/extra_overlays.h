#pragma once

#include "overlays/drawing_mode.h"
#include "overlays/overlay_frame.h"
#include "shell/shell.h"

#include <map>
#include <set>
#include <optional>
#include <string>

namespace glintdeck {

// The overlays of the monitors other than the primary one, while the user wants the overlay on
// every monitor: made, placed and destroyed as monitors come and go. They follow `main`: shown or
// hidden as it is, and never over the area `main` already covers; one made while a drawing mode
// holds the overlays joins it. Main thread.
class ExtraOverlays {
public:
    ExtraOverlays(Shell& shell, Window& main, const DrawingMode& drawingMode)
        : shell_(shell), main_(main), drawingMode_(drawingMode) {}

    // Brings the overlays in line with the monitors now; `mainDisplay` is where `main` sits.
    // Returns their frames, in label order.
    TargetFrames keep(const std::optional<DisplayInfo>& mainDisplay);
    void drop();

private:
    Window* make(const std::string& label);

    Shell& shell_;
    Window& main_;
    const DrawingMode& drawingMode_;
    std::map<std::string, DisplayInfo> placed_;  // label → the monitor it was last placed on
    // Overlays placed again on the same monitor for being at another screen's scale, while they
    // stay so: once, since a ratio that stays off would otherwise place them again at every notice.
    std::set<std::string> replacedForScale_;
};

} // namespace glintdeck
