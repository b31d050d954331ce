#include "overlay_frame.h"

#include <cmath>

namespace glintdeck {

double usablePixelRatio(double ratio) { return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0; }

void OverlayFrameCell::publish(const OverlayFrame& frame) {
    OverlayFrame usable = frame;
    usable.pixelRatio = usablePixelRatio(frame.pixelRatio);
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = usable;
}

OverlayFrame OverlayFrameCell::read() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
}

} // namespace glintdeck
