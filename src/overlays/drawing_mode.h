#pragma once

#include <atomic>

namespace glintdeck {

// Whether a drawing mode (F2 or F3 held) holds the overlays now: they take the pointer, and an
// overlay made meanwhile joins them. Any thread.
class DrawingMode {
public:
    void setHeld(bool held) { held_.store(held); }
    bool held() const { return held_.load(); }

private:
    std::atomic<bool> held_{false};
};

} // namespace glintdeck
