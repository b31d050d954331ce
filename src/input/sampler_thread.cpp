#include "input/sampler_thread.h"

#include "base/log.h"
#include "platform/thread_name.h"

#include <future>
#include <thread>

namespace glintdeck {

void startSamplerThread(const char* threadName, InputPollerFactory makePoller, std::string startLine,
                        SamplerPass pass, std::chrono::milliseconds pause) {
    std::promise<void> up;
    std::future<void> upSeen = up.get_future();
    std::thread([makePoller = std::move(makePoller), startLine = std::move(startLine), pass = std::move(pass), pause,
                 up = std::move(up), threadName]() mutable {
        nameCurrentThread(threadName);
        // The poller is made on this thread: its connection is used by this thread alone.
        std::unique_ptr<InputPoller> poller = makePoller ? makePoller() : nullptr;
        makePoller = nullptr;
        if (!poller || !poller->trusted()) {
            up.set_value();
            return;
        }
        logLine(startLine);
        up.set_value();
        while (pass(*poller)) std::this_thread::sleep_for(pause);
    }).detach();
    upSeen.wait();
}

} // namespace glintdeck
