#pragma once

#include <cstdint>
#include <mutex>

namespace glintdeck {

// Where the overlay sits on the root window and how many device pixels make one of its logical
// pixels: what turns a root position into the overlay page's CSS pixels.
struct OverlayFrame {
    int32_t originX = 0;  // root pixels of the overlay's top-left corner
    int32_t originY = 0;
    double pixelRatio = 1;

    bool operator==(const OverlayFrame& o) const {
        return originX == o.originX && originY == o.originY && pixelRatio == o.pixelRatio;
    }
    bool operator!=(const OverlayFrame& o) const { return !(*this == o); }
};

// A ratio that is not a positive finite number would turn every position into infinity or NaN.
double usablePixelRatio(double ratio);

// The overlay's current frame, written by the main thread whenever it places the overlay and read
// by the mouse sampler on every pass. The lock is held for a copy of sixteen bytes and the writer
// comes only with a display change, so a pass never waits in practice.
class OverlayFrameCell {
public:
    void publish(const OverlayFrame& frame);
    OverlayFrame read() const;

private:
    mutable std::mutex mutex_;
    OverlayFrame frame_;
};

} // namespace glintdeck
