#include "input/sampler_thread.h"

#include "base/log.h"
#include "platform/thread_name.h"

#include <future>
#include <thread>

namespace glintdeck {

void startSamplerThread(const char* threadName, SamplerOpen open, std::string startLine,
                        std::chrono::milliseconds pause) {
    std::promise<void> up;
    std::future<void> upSeen = up.get_future();
    std::thread([open = std::move(open), startLine = std::move(startLine), pause, up = std::move(up),
                 threadName]() mutable {
        nameCurrentThread(threadName);
        SamplerPass pass = open ? open() : SamplerPass();
        open = nullptr;
        if (!pass) {
            up.set_value();
            return;
        }
        logLine(startLine);
        up.set_value();
        while (pass()) std::this_thread::sleep_for(pause);
    }).detach();
    upSeen.wait();
}

} // namespace glintdeck
