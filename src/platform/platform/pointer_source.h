#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace glintdeck {

// The pointer as one reading gives it: where it is, which buttons are held, and how far the wheel
// turned since the reading before.
struct PointerReading {
    double x = 0;  // the pointer on the root window (the whole desktop), device pixels
    double y = 0;
    bool left = false;
    bool right = false;
    bool middle = false;
    // Wheel steps since the previous reading, signed: positive is down and right. Steps are
    // momentary, so a source that can only poll state never sees them and leaves both at 0.
    int wheelX = 0;
    int wheelY = 0;
    // x and y are in the desktop's logical pixels instead (a Wayland compositor's own coordinates,
    // where each output's top-left corner is where the toolkit puts it and a scaled output spans
    // fewer logical pixels than device pixels).
    bool logical = false;
};

// Reads the system-wide pointer for the mouse sampler, one reading a pass. A source is made on
// the thread that reads it and belongs to that thread (it may hold a connection that must not be
// shared); whatever it watches to answer (wheel steps) it starts watching when it is made, and
// each reading stands alone: no call prepares another.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    // None once the source has gone away for good (the X server died); the sampler then ends.
    virtual std::optional<PointerReading> read() = 0;
};

// Makes one source, or none where global input may not be read (no permission, no server to
// read): the sampler that asked ends quietly.
using PointerSourceFactory = std::function<std::unique_ptr<PointerSource>()>;

} // namespace glintdeck
