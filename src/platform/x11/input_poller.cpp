#include "platform/x11/input_poller.h"

#include "key_table.h"

#include <optional>

#include "platform/x11/focus_watch.h"
#include "platform/x11/connection.h"

namespace glintdeck {

namespace {

class X11InputPoller final : public InputPoller {
public:
    // Losing the server ends this poller quietly, and with it the sampler that uses it.
    explicit X11InputPoller(const char* displayName) {
        auto opened = x11::Connection::open(displayName);
        if (!opened) return;
        connection_ = opened.takeValue();
        display_ = connection_->display();
        root_ = connection_->root();
    }

    X11InputPoller(const X11InputPoller&) = delete;
    X11InputPoller& operator=(const X11InputPoller&) = delete;

    // X11 has no permission for reading global input: whoever reaches the server may read it.
    bool trusted() override { return connection_ && !connection_->lost(); }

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
        if (lost()) return false;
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
        if (lost()) return false;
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
    // Some events reach every client unasked (core keyboard and pointer mapping changes); nobody else reads this
    // connection's queue, so it is emptied once a pass or it would grow for the life of the process. Xlib queues
    // every event that came before a reply while it waits for that reply, so right after a round trip the queue
    // holds them all and emptying it reads nothing from the connection; later ones wait for the next pass.
    void takeQueuedEvents() {
        XEvent event;
        while (!lost() && XEventsQueued(display_, QueuedAlready) > 0) {
            XNextEvent(display_, &event);
            if (focus_ && focus_->take(event)) continue;
            takeWheel(event);
        }
    }

    // The wheel's steps are momentary button presses (4 up, 5 down, 6 left, 7 right) that the
    // pointer's button state never shows; raw events reach the root whoever holds a grab.
    void watchWheel() {
        xiOpcode_ = connection_->xinputOpcode();
        if (!xiOpcode_ || !connection_->xinputAtLeast(0)) return;
        // Selected once, and waited for, so that every step after this question is counted.
        connection_->selectRawEvents({XI_RawButtonPress});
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
        if (lost()) return false;
        takeQueuedEvents();
        return !lost();
    }

    bool lost() const { return connection_->lost(); }

    std::unique_ptr<x11::Connection> connection_;
    Display* display_ = nullptr;
    ::Window root_ = 0;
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

} // namespace glintdeck
