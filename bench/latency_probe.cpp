// Input-to-screen latency as a user sees it, driven by bench/latency.js against a program already
// on screen: input is injected with XTest and the root window pixel at the input point is read back
// (1 × 1 XGetImage, polled without sleeping) until the picture changes there.
//   click: left press at a point; done when the pulse colour covers it (red exceeds green by 20).
//   move:  pointer parked far away, then moved onto a dimmed point; done when the spotlight clears it
//          (any channel moves by more than 20).
// Prints one JSON line: {"kind", "ms": [per sample], "missed": samples that never changed in 1 s}.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Probe {
    Display* display = nullptr;
    Window root = 0;
    int width = 0, height = 0;

    Rgb pixel(int x, int y) const {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        Rgb out;
        if (!image) return out;
        const unsigned long v = XGetPixel(image, 0, 0);
        auto channel = [v](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<int>((v >> shift) & mask);
        };
        out = {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
        XDestroyImage(image);
        return out;
    }

    void move(int x, int y) const {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
    }
    void button(bool down) const {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }

    // Polls the pixel until `done` holds; milliseconds since `since`, or a negative value on timeout.
    template <typename Done>
    double until(int x, int y, Clock::time_point since, Done done, double timeoutMs = 1000) const {
        for (;;) {
            const Rgb p = pixel(x, y);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
            if (done(p)) return ms;
            if (ms > timeoutMs) return -1;
        }
    }

    // Waits, sleeping between reads, until the pixel has held `ok` for `stableMs`.
    template <typename Ok>
    bool settle(int x, int y, Ok ok, double stableMs = 120, double timeoutMs = 3000) const {
        const auto start = Clock::now();
        auto good = Clock::now();
        bool was = false;
        while (std::chrono::duration<double, std::milli>(Clock::now() - start).count() < timeoutMs) {
            const bool now = ok(pixel(x, y));
            if (now && !was) good = Clock::now();
            was = now;
            if (now && std::chrono::duration<double, std::milli>(Clock::now() - good).count() >= stableMs) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

void sleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

// Spread over the screen on a grid, away from the edges and the chip row at the bottom.
void pointOf(const Probe& p, int i, int& x, int& y) {
    const int cols = 10, rows = 5;
    const int cell = i % (cols * rows);
    x = p.width / 12 + (cell % cols) * (p.width * 10 / 12) / cols;
    y = p.height / 9 + (cell / cols) * (p.height * 6 / 9) / rows;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "click") != 0 && std::strcmp(argv[1], "move") != 0)) {
        std::printf("usage: %s click|move [samples]  (driven by bench/latency.js on a desktop with the program)\n",
                    argv[0]);
        return 0;
    }
    const bool click = std::strcmp(argv[1], "click") == 0;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 50;

    Probe p;
    p.display = XOpenDisplay(nullptr);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!p.display || !XTestQueryExtension(p.display, &ev, &err, &major, &minor)) {
        std::fprintf(stderr, "no X display with XTest\n");
        return 1;
    }
    p.root = DefaultRootWindow(p.display);
    p.width = DisplayWidth(p.display, DefaultScreen(p.display));
    p.height = DisplayHeight(p.display, DefaultScreen(p.display));

    std::vector<double> ms;
    int missed = 0;
    auto pulse = [](const Rgb& c) { return c.r - c.g > 20; };
    for (int i = 0; i < samples; ++i) {
        int x = 0, y = 0;
        pointOf(p, i, x, y);
        if (click) {
            // The spotlight is already on the point and no pulse covers it before the press.
            p.move(x, y);
            const Rgb clear = p.pixel(x, y);
            p.settle(x, y, [&](const Rgb& c) { return !pulse(c) && std::abs(c.g - clear.g) < 3; });
            const Clock::time_point press = Clock::now();
            p.button(true);
            const double t = p.until(x, y, press, pulse);
            sleepUntil(press + std::chrono::milliseconds(60));
            p.button(false);
            if (t < 0) ++missed; else ms.push_back(t);
            sleepUntil(press + std::chrono::milliseconds(700));
        } else {
            // Parked in the far corner of the screen from the point, long enough to dim it.
            const int px = x < p.width / 2 ? p.width - 20 : 20;
            const int py = y < p.height / 2 ? p.height - 20 : 20;
            p.move(px, py);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const Rgb before = p.pixel(x, y);
            p.settle(x, y, [&](const Rgb& c) { return std::abs(c.g - before.g) < 2; });
            const Rgb dimmed = p.pixel(x, y);
            const Clock::time_point moved = Clock::now();
            p.move(x, y);
            // The spotlight lifts the dimming by far more than 20 in every channel.
            const double t = p.until(x, y, moved, [&](const Rgb& c) {
                return std::abs(c.r - dimmed.r) > 20 || std::abs(c.g - dimmed.g) > 20 || std::abs(c.b - dimmed.b) > 20;
            });
            if (t < 0) ++missed; else ms.push_back(t);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::printf("{\"kind\":\"%s\",\"missed\":%d,\"ms\":[", click ? "click" : "move", missed);
    for (size_t i = 0; i < ms.size(); ++i) std::printf("%s%.2f", i ? "," : "", ms[i]);
    std::printf("]}\n");
    XCloseDisplay(p.display);
    return 0;
}
