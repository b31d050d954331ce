#include "input/mouse_sampler.h"

#include "input/input_payloads.h"
#include "base/log.h"
#include "overlays/overlay_events.h"
#include "overlays/page_events.h"
#include "input/sampler_thread.h"

namespace glintdeck {

namespace {

std::string convertedUpdate(const PointerReading& at, const OverlayFrame& f) {
    double x = 0, y = 0;
    rootToOverlay(at.x, at.y, f.originX, f.originY, f.pixelRatio, x, y);
    return mouseUpdateJson({payloadCoordinate(x), payloadCoordinate(y), at.left, at.right, at.middle});
}

// The overlay whose output holds a position given in the desktop's logical pixels, where each
// output keeps its top-left corner and spans its device size divided by its scale; none between
// outputs.
const TargetFrame* logicalHolder(const PointerReading& at, const TargetFrames& overlays) {
    for (const TargetFrame& target : overlays) {
        const double ratio = usablePixelRatio(target.frame.pixelRatio);
        if (at.x >= target.frame.originX && at.y >= target.frame.originY &&
            at.x < target.frame.originX + target.width / ratio && at.y < target.frame.originY + target.height / ratio)
            return &target;
    }
    return nullptr;
}

// That position in the device pixels of the holder's output (the first overlay's where none
// holds it), which is what the overlays' frames convert from.
PointerReading inDevicePixels(PointerReading at, const TargetFrame* holder, const TargetFrames& overlays) {
    if (!holder && !overlays.empty()) holder = &overlays.front();
    if (holder) {
        const double ratio = usablePixelRatio(holder->frame.pixelRatio);
        at.x = holder->frame.originX + (at.x - holder->frame.originX) * ratio;
        at.y = holder->frame.originY + (at.y - holder->frame.originY) * ratio;
    }
    at.logical = false;
    return at;
}

} // namespace

bool mousePass(Emitter& emitter, PointerSource& source, const OverlayFrameCell& frame, PointerOverlay& pointer) {
    const std::optional<PointerReading> reading = source.read();
    if (!reading) return false;
    // Read at every pass: an overlay may have moved to another monitor or scale since the last one.
    const std::shared_ptr<const TargetFrames> overlays = frame.targets();
    // Outputs of several scales overlap in device pixels; in logical ones each point has one holder.
    const TargetFrame* holder = reading->logical ? logicalHolder(*reading, *overlays) : nullptr;
    const PointerReading at = reading->logical ? inDevicePixels(*reading, holder, *overlays) : *reading;
    // Each overlay hears the pointer in its own logical pixels, off its surface when it is over
    // another monitor.
    std::string over;
    for (const TargetFrame& target : *overlays) {
        // A failed emission is no reason to stop or to log: the next pass simply tries again.
        (void)emitToOverlay(emitter, *overlays, target.label, events::kMouseUpdate.name, convertedUpdate(at, target.frame));
        if (over.empty() && !reading->logical && target.contains(at.x, at.y)) over = target.label;
    }
    if (holder) over = holder->label;
    // Between monitors (a gap in the layout) the pointer still belongs to the last one it was over.
    if (over.empty())
        over = pointer.get();
    else
        pointer.set(over);
    // After the position, so the page already knows where the pointer is when the steps come.
    if (at.wheelX != 0 || at.wheelY != 0)
        (void)emitToOverlay(emitter, *overlays, over, events::kMouseWheel.name, mouseWheelJson(at.wheelX, at.wheelY));
    return true;
}

void startMouseSampler(Emitter& emitter, const PointerSourceFactory& makePointer, std::shared_ptr<const OverlayFrameCell> frame,
                       std::shared_ptr<PointerOverlay> pointer) {
    if (!frame) frame = std::make_shared<const OverlayFrameCell>();
    if (!pointer) pointer = std::make_shared<PointerOverlay>();
    // The ratio the first passes convert with, which is the overlay's own at start.
    const std::string startLine = "mouse thread up, scale=" + shortestDouble(frame->read().pixelRatio);
    startSamplerThread("mouse-sampler",
                       samplerOver<PointerSource>(makePointer,
                                                  [&emitter, frame, pointer](PointerSource& source) {
                                                      return mousePass(emitter, source, *frame, *pointer);
                                                  }),
                       startLine, kMousePause);
}

} // namespace glintdeck
