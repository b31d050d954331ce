/*
 * Shares the overlay geometry between the thread that places the overlays and those that read it;
 * each call takes the mutex for itself, so a frame and a target list read one after the other can
 * come from different placements.
 */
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

void OverlayFrameCell::publishTargets(std::shared_ptr<const TargetFrames> targets) {
    // An empty list is stored as null, so a reader has a single test for there being no separate
    // targets.
    if (targets && targets->empty()) targets.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    targets_ = std::move(targets);
}

std::shared_ptr<const TargetFrames> OverlayFrameCell::targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}

void OverlayFrameCell::setPointerOverlay(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pointerOverlay_ != label) pointerOverlay_ = label;
}

std::string OverlayFrameCell::pointerOverlay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pointerOverlay_;
}

} // namespace glintdeck
