#include "x11/compositor_watch.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "x11/xlib.h"

using namespace glintdeck;
using glintdeck::test::Xvfb;

namespace {

// What the watch reported, from its own thread.
class Heard {
public:
    CompositorHandler handler() {
        return [this](bool present) {
            std::lock_guard<std::mutex> lock(mutex_);
            changes_.push_back(present);
            changed_.notify_all();
        };
    }
    std::vector<bool> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return changes_.size() >= count; });
        return changes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> changes_;
};

// A compositing manager as the X server sees one: a client owning _NET_WM_CM_S0 through a window.
class FakeCompositor {
public:
    explicit FakeCompositor(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", x11::kFalse), window_, CurrentTime);
        XSync(display_, x11::kFalse);
    }
    // Ends the client, as a compositor that stops or crashes does.
    ~FakeCompositor() { XCloseDisplay(display_); }

private:
    Display* display_;
    ::Window window_;
};

} // namespace

TEST(X11CompositorWatch, HearsACompositorStartAndStop) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    // Xvfb resets when its last client leaves; this one stays for the whole test.
    Display* keeper = XOpenDisplay(server.name().c_str());
    Heard heard;
    auto created = createX11CompositorWatch(server.name(), heard.handler());
    ASSERT_TRUE(created.ok()) << created.error();
    auto watch = created.takeValue();
    EXPECT_FALSE(watch->present());

    auto compositor = std::make_unique<FakeCompositor>(server.name());
    EXPECT_EQ(heard.waitFor(1), std::vector<bool>({true}));
    EXPECT_TRUE(watch->present());
    compositor.reset();
    EXPECT_EQ(heard.waitFor(2), std::vector<bool>({true, false}));
    EXPECT_FALSE(watch->present());

    // One that runs before the watch starts is present from the first question on.
    compositor = std::make_unique<FakeCompositor>(server.name());
    Heard second;
    auto again = createX11CompositorWatch(server.name(), second.handler());
    ASSERT_TRUE(again.ok());
    auto secondWatch = again.takeValue();
    EXPECT_TRUE(secondWatch->present());
    watch.reset();
    secondWatch.reset();
    compositor.reset();
    XCloseDisplay(keeper);
}
