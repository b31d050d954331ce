// Cost of the input samplers against a private Xvfb: one mouse pass, one key poll, and the CPU
// share of both sampler threads over ten seconds at rest, beside two threads that only sleep at the
// same pace and two that make one bare X round trip a pass. Emissions go to a counting emitter, so
// the figures are the samplers' own cost without the shell's delivery to pages.
#include "input/key_sampler.h"
#include "input/mouse_sampler.h"
#include "x11/keyboard_source.h"
#include "x11/pointer_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace glintdeck;
using Clock = std::chrono::steady_clock;

namespace {

struct CountingEmitter : Emitter {
    std::atomic<long> count{0};
    Status emit(const std::string&, const std::string&) override {
        ++count;
        return Status::success();
    }
    Status emitTo(const std::string&, const std::string&, const std::string&) override {
        ++count;
        return Status::success();
    }
};

// Xvfb picks a free display number itself and writes it to the pipe once it accepts connections.
struct Server {
    pid_t pid = -1;
    std::string name;

    Server() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: the phases connect and disconnect in turn, and a server that resets when its
            // last client leaves refuses whoever connects during the reset.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[32] = {};
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n > 0) name = ":" + std::to_string(std::atoi(buf));
    }
    ~Server() { stop(); }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
};

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuMicros() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Median wall time of one call, and the mean CPU time of this thread per call.
template <typename Pass>
std::pair<double, double> perCallMicros(int runs, Pass pass) {
    const double cpuStart = threadCpuMicros();
    std::vector<double> micros;
    micros.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        pass();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const double cpu = (threadCpuMicros() - cpuStart) / runs;
    std::nth_element(micros.begin(), micros.begin() + runs / 2, micros.end());
    return {micros[runs / 2], cpu};
}

// CPU share of this process over `seconds` while `start` has threads running and `stop` is false.
template <typename Start>
double restingPercent(double seconds, Start start) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads = start(stop);
    // The threads connect and settle before the measured span.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = processCpuSeconds() - before;
    stop = true;
    for (auto& t : threads) t.join();
    return 100 * cpu / seconds;
}

} // namespace

// Whether a client can connect to the display now.
bool reachable(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

int main() {
    // On a machine where other servers come and go, a display number can be announced and then
    // lost to another server's socket; a fresh server picks another number.
    std::unique_ptr<Server> started;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = std::make_unique<Server>();
        if (started->name.empty() || !reachable(started->name)) started.reset();
    }
    if (!started) {
        std::fprintf(stderr, "could not start a reachable Xvfb\n");
        return 1;
    }
    Server& server = *started;
    const std::string display = server.name;

    {
        CountingEmitter emitter;
        KeyRoute keyRoute(emitter);
        auto pointerSource = createX11PointerSource(display.c_str());
        auto keyboardSource = createX11KeyboardSource(display.c_str(), PrivacyWatch::on);
        // The same source with the password-prompt question left unasked, to show what it costs.
        auto plain = createX11KeyboardSource(display.c_str(), PrivacyWatch::off);
        if (!pointerSource || !keyboardSource || !plain) {
            std::fprintf(stderr, "could not reach %s\n", display.c_str());
            return 1;
        }
        constexpr int kRuns = 5000;
        KeyPollState state, plainState;
        // The frame of a scaled overlay on a monitor right of another: the conversion the program makes.
        OverlayFrameCell frame;
        frame.publish({{"main", {1440, 0, 2.0}, 1440, 900}});
        PointerOverlay pointer;
        const auto mouse = perCallMicros(kRuns, [&] { mousePass(emitter, *pointerSource, frame, pointer); });
        const auto keysPlain = perCallMicros(kRuns, [&] { keyPoll(keyRoute, *plain, plainState); });
        const auto keys = perCallMicros(kRuns, [&] { keyPoll(keyRoute, *keyboardSource, state); });
        std::printf("mouse pass (query pointer, convert, JSON, emit): %.1f us median of %d, %.1f us CPU each\n",
                    mouse.first, kRuns, mouse.second);
        std::printf("key poll without the password-prompt check:     %.1f us median of %d, %.1f us CPU each\n",
                    keysPlain.first, kRuns, keysPlain.second);
        std::printf("key poll (query keymap, 107 keys, new-key set, password-prompt check): %.1f us median of %d, "
                    "%.1f us CPU each\n",
                    keys.first, kRuns, keys.second);
    }

    constexpr double kBaselineSeconds = 10;
    // What the pace alone costs on this machine: two threads that only sleep as the samplers do.
    // Under a loaded scheduler each wake-up has a price of its own, which no sampler can avoid.
    const double sleepingPercent = restingPercent(kBaselineSeconds, [](std::atomic<bool>& stop) {
        std::vector<std::thread> threads;
        threads.emplace_back([&stop] { while (!stop) std::this_thread::sleep_for(kMousePause); });
        threads.emplace_back([&stop] { while (!stop) std::this_thread::sleep_for(kKeyPause); });
        return threads;
    });
    std::printf("baseline, two threads only sleeping 16 ms and 33 ms: %.3f %% of one core\n", sleepingPercent);
    // The least a pass that asks the server anything can cost: one bare round trip (the pointer, the
    // keymap) at the same pace, with nothing made of the answer. The thread sleeps while the server
    // answers and wakes again for the answer, a second wake-up per pass.
    const double roundTripPercent = restingPercent(kBaselineSeconds, [&display](std::atomic<bool>& stop) {
        std::vector<std::thread> threads;
        for (const bool keymap : {false, true}) {
            threads.emplace_back([&stop, &display, keymap] {
                xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
                const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
                while (!stop && !xcb_connection_has_error(c)) {
                    if (keymap)
                        std::free(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
                    else
                        std::free(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
                    std::this_thread::sleep_for(keymap ? kKeyPause : kMousePause);
                }
                xcb_disconnect(c);
            });
        }
        return threads;
    });
    std::printf("two threads making one bare X round trip each pass at the same pace: %.3f %% of one core "
                "(%.3f %% above sleeping)\n",
                roundTripPercent, roundTripPercent - sleepingPercent);

    // The samplers' threads run for the life of the process, which ends with this benchmark.
    static CountingEmitter sampled;
    startMouseSampler(sampled, [display] { return createX11PointerSource(display.c_str()); },
                      std::make_shared<OverlayFrameCell>());
    static KeyRoute sampledKeys(sampled);
    startKeySampler(sampledKeys, [display] { return createX11KeyboardSource(display.c_str(), PrivacyWatch::on); });
    constexpr double kSeconds = 10;
    const double cpuBefore = processCpuSeconds();
    const double serverBefore = server.cpuSeconds();
    const long emittedBefore = sampled.count;
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    const double cpu = processCpuSeconds() - cpuBefore;
    const double serverCpu = server.cpuSeconds() - serverBefore;
    const long emitted = sampled.count - emittedBefore;
    std::printf("both sampler threads at rest over %.0f s: %.3f %% of one core (%.1f ms CPU), %.1f emissions/s\n",
                kSeconds, 100 * cpu / kSeconds, 1000 * cpu, emitted / kSeconds);
    std::printf("X server answering them over the same time: %.3f %% of one core\n", 100 * serverCpu / kSeconds);
    const double samplersPercent = 100 * cpu / kSeconds;
    std::printf("samplers above the sleeping pair: %.3f %% of one core (target: within 0.2 %%); above the bare "
                "round trips: %.3f %%\n",
                samplersPercent - sleepingPercent, samplersPercent - roundTripPercent);
    // For the closing summary of `make bench`, when run from there.
    if (FILE* f = std::fopen("build/bench-figures/samplers.json", "w")) {
        std::fprintf(f,
                     "{\"sleepingPercent\": %.4f, \"roundTripPercent\": %.4f, \"samplersPercent\": %.4f, "
                     "\"serverPercent\": %.4f}\n",
                     sleepingPercent, roundTripPercent, samplersPercent, 100 * serverCpu / kSeconds);
        std::fclose(f);
    }
    std::fflush(stdout);
    // The samplers lose their server and end quietly; the process then ends without running static
    // destructors under threads that may not have noticed yet.
    server.stop();
    std::_Exit(0);
}
