#include "overlays/overlay_frame.h"

#include "app_config.h"

#include <cmath>

namespace glintdeck {

double usablePixelRatio(double ratio) { return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0; }

namespace {

std::shared_ptr<const TargetFrames> mainAlone() {
    return std::make_shared<const TargetFrames>(TargetFrames{{config::kOverlayLabel, {}, 0, 0}});
}

} // namespace

OverlayFrameCell::OverlayFrameCell() : targets_(mainAlone()) {}

void OverlayFrameCell::publish(TargetFrames overlays) {
    for (TargetFrame& target : overlays) target.frame.pixelRatio = usablePixelRatio(target.frame.pixelRatio);
    std::shared_ptr<const TargetFrames> usable =
        overlays.empty() ? mainAlone() : std::make_shared<const TargetFrames>(std::move(overlays));
    std::lock_guard<std::mutex> lock(mutex_);
    targets_ = std::move(usable);
}

std::shared_ptr<const TargetFrames> OverlayFrameCell::targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}

OverlayFrame OverlayFrameCell::read() const { return targets()->front().frame; }

} // namespace glintdeck
