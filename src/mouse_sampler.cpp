#include "mouse_sampler.h"

#include "input_payloads.h"
#include "log.h"
#include "sampler_thread.h"

namespace glintdeck {

namespace {
// The overlay's scale is not handed to the sampler; positions are logical pixels at scale 1.
constexpr double kScale = 1.0;
} // namespace

bool mousePass(Emitter& emitter, InputPoller& poller) {
    CursorLocation at;
    MouseUpdate update;
    if (!poller.cursor(at) || !poller.buttons(update.left, update.right, update.middle)) return false;
    update.x = payloadCoordinate(at.x);
    update.y = payloadCoordinate(at.y);
    // A failed emission is no reason to stop or to log: the next pass simply tries again.
    (void)emitter.emit("mouse-update", mouseUpdateJson(update));
    // After the position, so the page already knows where the pointer is when the steps come.
    int dx = 0, dy = 0;
    poller.wheel(dx, dy);
    if (dx != 0 || dy != 0) (void)emitter.emit("mouse-wheel", mouseWheelJson(dx, dy));
    return true;
}

void startMouseSampler(Emitter& emitter, InputPollerFactory makePoller) {
    startSamplerThread("mouse-sampler", std::move(makePoller), "mouse thread up, scale=" + shortestDouble(kScale),
                       [&emitter](InputPoller& poller) { return mousePass(emitter, poller); }, kMousePause);
}

} // namespace glintdeck
