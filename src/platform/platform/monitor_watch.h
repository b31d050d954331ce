#pragma once

#include "base/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glintdeck {

// One monitor as the window system lays it out, in device pixels of the whole desktop.
struct MonitorArea {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool primary = false;

    bool operator==(const MonitorArea& o) const {
        return name == o.name && x == o.x && y == o.y && width == o.width && height == o.height &&
               primary == o.primary;
    }
    bool operator!=(const MonitorArea& o) const { return !(*this == o); }
};

// Called on the watch's own thread after the monitors changed; monitors() already answers with
// the new layout.
using MonitorsHandler = std::function<void()>;

// The window system's own account of the monitors, for where a toolkit's copy can fall behind:
// Qt 6.4 on X11 re-reads RandR monitors when the root window changes, but a monitor that keeps its
// name while it moves or changes size reaches its QScreen only if the toolkit saw an intermediate
// layout too, so a change made while the program was busy can leave the QScreen stale for good.
class MonitorWatch {
public:
    virtual ~MonitorWatch() = default;
    // The latest layout; callable from any thread.
    virtual std::vector<MonitorArea> monitors() const = 0;
};

} // namespace glintdeck
