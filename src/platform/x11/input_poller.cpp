#include "platform/x11/input_poller.h"

#include "key_table.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/x11/focus_watch.h"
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
        // One round trip for the whole keyboard instead of one per key.
        char map[32] = {};
        XQueryKeymap(display_, map);
        if (lost_) return false;
        // Focus changes that came before the key state are known before the prompt question.
        takeQueuedEvents();
        const auto& table = keyTable();
        out.reset();
        for (size_t i = 0; i < table.size(); ++i) {
            const unsigned code = static_cast<unsigned>(table[i].evdevCode) + 8;
            out[i] = (static_cast<unsigned char>(map[code / 8]) >> (code % 8)) & 1u;
        }
        return true;
    }

    // Asked after keys(), whose round trip has brought in every focus event before its answer.
    bool focusedWindowIsPasswordPrompt() override {
        if (!trusted()) return false;
        // Made at the first question, so only the keystroke sampler's connection watches focus.
        if (!focus_) focus_ = std::make_unique<FocusWatch>(display_);
        if (lost_) return false;
        return focus_->passwordPrompt();
    }

    // Asked after cursor(), whose round trip has brought in every step before its answer.
    void wheel(int& dx, int& dy) override {
        dx = 0;
        dy = 0;
        if (!trusted()) return;
        // Selected at the first question, so only the mouse sampler's connection hears the wheel.
        if (!wheelWatched_) {
            wheelWatched_ = true;
            watchWheel();
        }
        dx = wheelX_;
        dy = wheelY_;
        wheelX_ = 0;
        wheelY_ = 0;
    }

private:
    static void onConnectionLost(Display*, void* self) { static_cast<X11InputPoller*>(self)->lost_ = true; }

    // Some events reach every client unasked (core keyboard and pointer mapping changes); nobody else reads this
    // connection's queue, so it is emptied once a pass or it would grow for the life of the process. Xlib queues
    // every event that came before a reply while it waits for that reply, so right after a round trip the queue
    // holds them all and emptying it reads nothing from the connection; later ones wait for the next pass.
    void takeQueuedEvents() {
        XEvent event;
        while (!lost_ && XEventsQueued(display_, QueuedAlready) > 0) {
            XNextEvent(display_, &event);
            if (focus_ && focus_->take(event)) continue;
            takeWheel(event);
        }
    }

    // The wheel's steps are momentary button presses (4 up, 5 down, 6 left, 7 right) that the
    // pointer's button state never shows; raw events reach the root whoever holds a grab.
    void watchWheel() {
        int firstEvent = 0, firstError = 0;
        if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &firstEvent, &firstError)) return;
        int major = 2, minor = 2;
        if (XIQueryVersion(display_, &major, &minor) != Success || major < 2) return;
        unsigned char bits[XIMaskLen(XI_RawButtonPress)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display_, root_, &mask, 1);
        // Once, so that every step after this question is counted.
        XSync(display_, x11::kFalse);
        xiWatched_ = true;
    }

    bool takeWheel(XEvent& event) {
        if (!xiWatched_ || event.xcookie.type != GenericEvent || event.xcookie.extension != xiOpcode_) return false;
        if (!XGetEventData(display_, &event.xcookie)) return true;
        if (event.xcookie.evtype == XI_RawButtonPress) {
            switch (static_cast<const XIRawEvent*>(event.xcookie.data)->detail) {
            case 4: --wheelY_; break;
            case 5: ++wheelY_; break;
            case 6: --wheelX_; break;
            case 7: ++wheelX_; break;
            default: break;
            }
        }
        XFreeEventData(display_, &event.xcookie);
        return true;
    }

    bool queryPointer(int& rootX, int& rootY, unsigned& mask) {
        ::Window rootReturn = 0, child = 0;
        int winX = 0, winY = 0;
        // False only means the pointer is on another screen of this display; the root position
        // is still the pointer's.
        XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
        if (lost_) return false;
        takeQueuedEvents();
        return !lost_;
    }

    Display* display_ = nullptr;
    ::Window root_ = 0;
    bool lost_ = false;  // set by Xlib's exit handler, on the thread of the failing call
    std::optional<unsigned> pendingMask_;
    std::unique_ptr<FocusWatch> focus_;
    bool wheelWatched_ = false;
    bool xiWatched_ = false;
    int xiOpcode_ = 0;
    int wheelX_ = 0;
    int wheelY_ = 0;
};

} // namespace

std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName) {
    return std::make_unique<X11InputPoller>(displayName);
}

std::unique_ptr<InputPoller> createInputPoller() { return createX11InputPoller(nullptr); }

} // namespace glintdeck
