#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// One overlay among several: the window, its frame, and its size in root pixels.
struct TargetFrame {
    std::string label;
    OverlayFrame frame;
    uint32_t width = 0;
    uint32_t height = 0;

    bool contains(double rootX, double rootY) const {
        return rootX >= frame.originX && rootY >= frame.originY && rootX < double(frame.originX) + width &&
               rootY < double(frame.originY) + height;
    }
    bool operator==(const TargetFrame& o) const {
        return label == o.label && frame == o.frame && width == o.width && height == o.height;
    }
};
using TargetFrames = std::vector<TargetFrame>;

// The overlay's current frame, written by the main thread whenever it places the overlay and read
// by the mouse sampler on every pass. The lock is held for a copy of sixteen bytes and the writer
// comes only with a display change, so a pass never waits in practice.
class OverlayFrameCell {
public:
    void publish(const OverlayFrame& frame);
    OverlayFrame read() const;

    // Every overlay, while there is more than one; none while the one frame above serves every page.
    void publishTargets(std::shared_ptr<const TargetFrames> targets);
    std::shared_ptr<const TargetFrames> targets() const;
    // The overlay the pointer was over at the latest pass that found it over one (empty: none yet).
    // Not part of the frame: the mouse sampler, which holds the cell read-only, keeps it here.
    void setPointerOverlay(const std::string& label) const;
    std::string pointerOverlay() const;

private:
    mutable std::mutex mutex_;
    OverlayFrame frame_;
    std::shared_ptr<const TargetFrames> targets_;
    mutable std::string pointerOverlay_;
};

} // namespace glintdeck
