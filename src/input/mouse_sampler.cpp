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

} // namespace

bool mousePass(Emitter& emitter, PointerSource& source, const OverlayFrameCell& frame, PointerOverlay& pointer) {
    const std::optional<PointerReading> reading = source.read();
    if (!reading) return false;
    const PointerReading& at = *reading;
    // Read at every pass: an overlay may have moved to another monitor or scale since the last one.
    const std::shared_ptr<const TargetFrames> overlays = frame.targets();
    // Each overlay hears the pointer in its own logical pixels, off its surface when it is over
    // another monitor.
    std::string over;
    for (const TargetFrame& target : *overlays) {
        // A failed emission is no reason to stop or to log: the next pass simply tries again.
        (void)emitToOverlay(emitter, *overlays, target.label, events::kMouseUpdate.name, convertedUpdate(at, target.frame));
        if (over.empty() && target.contains(at.x, at.y)) over = target.label;
    }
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

void startMouseSampler(Emitter& emitter, const AppContext& context, std::shared_ptr<const OverlayFrameCell> frame,
                       std::shared_ptr<PointerOverlay> pointer) {
    if (!frame) frame = std::make_shared<const OverlayFrameCell>();
    if (!pointer) pointer = std::make_shared<PointerOverlay>();
    // The ratio the first passes convert with, which is the overlay's own at start.
    const std::string startLine = "mouse thread up, scale=" + shortestDouble(frame->read().pixelRatio);
    startSamplerThread("mouse-sampler",
                       samplerOver<PointerSource>(context.makePointer,
                                                  [&emitter, frame, pointer](PointerSource& source) {
                                                      return mousePass(emitter, source, *frame, *pointer);
                                                  }),
                       startLine, kMousePause);
}

} // namespace glintdeck
