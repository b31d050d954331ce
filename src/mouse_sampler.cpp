#include "mouse_sampler.h"

#include "input_payloads.h"
#include "log.h"

#include <future>
#include <thread>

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
    return true;
}

void startMouseSampler(Emitter& emitter, InputPollerFactory makePoller) {
    std::promise<void> up;
    std::future<void> upSeen = up.get_future();
    std::thread([&emitter, makePoller = std::move(makePoller), up = std::move(up)]() mutable {
        // The poller is made on this thread: its connection is used by this thread alone.
        std::unique_ptr<InputPoller> poller = makePoller ? makePoller() : nullptr;
        makePoller = nullptr;
        if (!poller || !poller->trusted()) {
            up.set_value();
            return;
        }
        logLine("mouse thread up, scale=" + shortestDouble(kScale));
        up.set_value();
        while (mousePass(emitter, *poller)) std::this_thread::sleep_for(kMousePause);
    }).detach();
    upSeen.wait();
}

} // namespace glintdeck
