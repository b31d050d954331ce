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

// Every overlay's frame: `main` first, then the other monitors' overlays, if any. Written by the
// main thread whenever it places the overlays, and read by the mouse sampler on every pass and by
// the key route on every key event. The lock is held for the copy of a pointer and the writer comes
// only with a display change, so a reader never waits in practice.
class OverlayFrameCell {
public:
    // Until the first placement: `main` alone, at the root's origin at scale 1.
    OverlayFrameCell();

    // One entry or more, `main` first; an empty list stands for the state before any placement.
    void publish(TargetFrames overlays);
    // Never null, never empty.
    std::shared_ptr<const TargetFrames> targets() const;
    // `main`'s frame.
    OverlayFrame read() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const TargetFrames> targets_;
};

} // namespace glintdeck
