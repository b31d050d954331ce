#include "platform/x11/input_poller.h"

#include "key_table.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/x11/xlib.h"

namespace glintdeck {

namespace {

// The IO error handler is one for the whole process. For the pollers' connections it stays quiet
// (the sampler ends without a word); every other connection gets the handler installed before.
std::mutex gQuietMutex;
std::vector<Display*> gQuietDisplays;
XIOErrorHandler gOuterIoHandler = nullptr;
std::once_flag gIoHandlerOnce;

int quietIoError(Display* display) {
    {
        std::lock_guard<std::mutex> lock(gQuietMutex);
        if (std::find(gQuietDisplays.begin(), gQuietDisplays.end(), display) != gQuietDisplays.end()) return 0;
    }
    return gOuterIoHandler ? gOuterIoHandler(display) : 0;
}

void setQuiet(Display* display, bool quiet) {
    std::lock_guard<std::mutex> lock(gQuietMutex);
    auto it = std::find(gQuietDisplays.begin(), gQuietDisplays.end(), display);
    if (quiet && it == gQuietDisplays.end()) gQuietDisplays.push_back(display);
    if (!quiet && it != gQuietDisplays.end()) gQuietDisplays.erase(it);
}

class X11InputPoller final : public InputPoller {
public:
    explicit X11InputPoller(const char* displayName) {
        std::call_once(gIoHandlerOnce, [] { gOuterIoHandler = XSetIOErrorHandler(quietIoError); });
        display_ = XOpenDisplay(displayName);
        if (!display_) return;
        setQuiet(display_, true);
        // Xlib's default ends the whole process when the connection breaks; here it only ends
        // this poller, and with it the sampler that uses it.
        XSetIOErrorExitHandler(display_, onConnectionLost, this);
        root_ = DefaultRootWindow(display_);
    }

    ~X11InputPoller() override {
        if (!display_) return;
        XCloseDisplay(display_);
        setQuiet(display_, false);
    }

    X11InputPoller(const X11InputPoller&) = delete;
    X11InputPoller& operator=(const X11InputPoller&) = delete;

    // X11 has no permission for reading global input: whoever reaches the server may read it.
    bool trusted() override { return display_ && !lost_; }

    bool cursor(CursorLocation& out) override {
        if (!trusted()) return false;
        drainEvents();
        if (lost_) return false;
        int rootX = 0, rootY = 0;
        unsigned mask = 0;
        if (!queryPointer(rootX, rootY, mask)) return false;
        // One XQueryPointer answers both the position and the buttons; the buttons() call that
        // follows a cursor() call in a pass takes the mask from here instead of a second round trip.
        pendingMask_ = mask;
        out.x = rootX;
        out.y = rootY;
        return true;
    }

    bool buttons(bool& left, bool& right, bool& middle) override {
        if (!trusted()) return false;
        unsigned mask = 0;
        if (pendingMask_) {
            mask = *pendingMask_;
            pendingMask_.reset();
        } else {
            int rootX = 0, rootY = 0;
            if (!queryPointer(rootX, rootY, mask)) return false;
        }
        left = (mask & Button1Mask) != 0;
        middle = (mask & Button2Mask) != 0;
        right = (mask & Button3Mask) != 0;
        return true;
    }

    bool keys(KeyStates& out) override {
        if (!trusted()) return false;
        drainEvents();
        // One round trip for the whole keyboard instead of one per key.
        char map[32] = {};
        XQueryKeymap(display_, map);
        if (lost_) return false;
        const auto& table = keyTable();
        out.reset();
        for (size_t i = 0; i < table.size(); ++i) {
            const unsigned code = static_cast<unsigned>(table[i].evdevCode) + 8;
            out[i] = (static_cast<unsigned char>(map[code / 8]) >> (code % 8)) & 1u;
        }
        return true;
    }

private:
    static void onConnectionLost(Display*, void* self) { static_cast<X11InputPoller*>(self)->lost_ = true; }

    // Some events reach every client unasked (core keyboard and pointer mapping changes); nobody else reads this
    // connection's queue, so it is emptied here or it would grow for the life of the process.
    bool drainEvents() {
        bool any = false;
        XEvent event;
        while (!lost_ && XPending(display_) > 0) {
            XNextEvent(display_, &event);
            any = true;
        }
        return any;
    }

    bool queryPointer(int& rootX, int& rootY, unsigned& mask) {
        ::Window rootReturn = 0, child = 0;
        int winX = 0, winY = 0;
        // False only means the pointer is on another screen of this display; the root position
        // is still the pointer's.
        XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
        return !lost_;
    }

    Display* display_ = nullptr;
    ::Window root_ = 0;
    bool lost_ = false;  // set by Xlib's exit handler, on the thread of the failing call
    std::optional<unsigned> pendingMask_;
};

} // namespace

std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName) {
    return std::make_unique<X11InputPoller>(displayName);
}

std::unique_ptr<InputPoller> createInputPoller() { return createX11InputPoller(nullptr); }

} // namespace glintdeck
