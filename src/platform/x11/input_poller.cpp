#include "platform/x11/input_poller.h"

#include "key_table.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/x11/focus_watch.h"
#include "platform/x11/connection.h"

namespace glintdeck {

namespace {

// How long a reading may be reused while no raw input event says it changed: a bound on how long a
// change that no event announces (an event lost to a full queue, a server that announces less than
// this one) goes unseen, at a few round trips a second instead of one every pass.
constexpr std::chrono::milliseconds kReuseAtMost{250};

class X11InputPoller final : public InputPoller {
public:
    using Clock = std::chrono::steady_clock;

    // Losing the server ends this poller quietly, and with it the sampler that uses it.
    X11InputPoller(const char* displayName, std::chrono::milliseconds reuseAtMost) : reuseAtMost_(reuseAtMost) {
        auto opened = x11::Connection::open(displayName);
        if (!opened) return;
        connection_ = opened.takeValue();
        display_ = connection_->display();
        root_ = connection_->root();
        xiOpcode_ = connection_->xinputOpcode();
        // Raw events reach a root selection whoever holds a grab only from XInput 2.1 on; below
        // that, every reading is a round trip, as without the extension.
        rawUsable_ = xiOpcode_ != 0 && connection_->xinputAtLeast(1);
    }

    X11InputPoller(const X11InputPoller&) = delete;
    X11InputPoller& operator=(const X11InputPoller&) = delete;

    // X11 has no permission for reading global input: whoever reaches the server may read it.
    bool trusted() override { return connection_ && !connection_->lost(); }

    // A pass at rest makes no round trip: the pointer is read again only after a raw event of the
    // pointer says it may have changed, or when the last reading is kReuseAtMost old. The buttons()
    // call that follows cursor() in a pass takes the same reading.
    bool cursor(CursorLocation& out) override {
        if (!readPointer()) return false;
        buttonsRead_ = true;
        out.x = pointer_.x;
        out.y = pointer_.y;
        return true;
    }

    bool buttons(bool& left, bool& right, bool& middle) override {
        const bool paired = std::exchange(buttonsRead_, false);
        if (!paired && !readPointer()) return false;
        left = (pointer_.mask & Button1Mask) != 0;
        middle = (pointer_.mask & Button2Mask) != 0;
        right = (pointer_.mask & Button3Mask) != 0;
        return true;
    }

    // Read again only after a raw key event or when kReuseAtMost old, as the pointer is.
    bool keys(KeyStates& out) override {
        if (!trusted()) return false;
        watch(kKeyEvents);
        if (!takeArrivedEvents()) return false;
        if (keys_.stale(reuseAtMost_)) {
            // Marked before the round trip: an event that arrives during it asks for the next one.
            keys_.read();
            // One round trip for the whole keyboard instead of one per key.
            char map[32] = {};
            XQueryKeymap(display_, map);
            if (lost()) return false;
            // Focus changes that came before the key state are known before the prompt question.
            takeQueuedEvents();
            const auto& table = keyTable();
            keyStates_.reset();
            for (size_t i = 0; i < table.size(); ++i) {
                const unsigned code = static_cast<unsigned>(table[i].evdevCode) + 8;
                keyStates_[i] = (static_cast<unsigned char>(map[code / 8]) >> (code % 8)) & 1u;
            }
        }
        out = keyStates_;
        return true;
    }

    // Asked after keys(), which has taken in every focus event that has arrived.
    bool focusedWindowIsPasswordPrompt() override {
        if (!trusted()) return false;
        // Made at the first question, so only the keystroke sampler's connection watches focus.
        if (!focus_) focus_ = std::make_unique<FocusWatch>(display_);
        if (lost()) return false;
        return focus_->passwordPrompt();
    }

    // Asked after cursor(), which has taken in every step that has arrived.
    void wheel(int& dx, int& dy) override {
        dx = 0;
        dy = 0;
        if (!trusted()) return;
        // Selected at the first question, so only the mouse sampler's connection hears the wheel.
        wheelWatched_ = true;
        watch(kPointerEvents);
        dx = wheelX_;
        dy = wheelY_;
        wheelX_ = 0;
        wheelY_ = 0;
    }

private:
    // A reading that is reused until an event marks it stale or it grows too old.
    struct Reading {
        bool changed = true;
        Clock::time_point at{};
        bool stale(std::chrono::milliseconds reuseAtMost) const {
            return changed || Clock::now() - at >= reuseAtMost;
        }
        void read() {
            changed = false;
            at = Clock::now();
        }
    };

    struct PointerReading {
        int x = 0;
        int y = 0;
        unsigned mask = 0;
    };

    static constexpr unsigned kPointerEvents = 1;
    static constexpr unsigned kKeyEvents = 2;

    bool readPointer() {
        if (!trusted()) return false;
        watch(kPointerEvents);
        if (!takeArrivedEvents()) return false;
        if (!pointerReading_.stale(reuseAtMost_)) return true;
        pointerReading_.read();
        ::Window rootReturn = 0, child = 0;
        int winX = 0, winY = 0;
        // False only means the pointer is on another screen of this display; the root position
        // is still the pointer's.
        XQueryPointer(display_, root_, &rootReturn, &child, &pointer_.x, &pointer_.y, &winX, &winY, &pointer_.mask);
        if (lost()) return false;
        takeQueuedEvents();
        return !lost();
    }

    // Selects the raw events of a reading the first time it is asked for. One selection holds
    // every type this connection listens to, since each selection replaces the one before.
    void watch(unsigned which) {
        const unsigned added = which & ~watched_;
        if (!rawUsable_ || !added) return;
        watched_ |= added;
        std::vector<int> types;
        if (watched_ & kPointerEvents)
            types.insert(types.end(), {XI_RawMotion, XI_RawButtonPress, XI_RawButtonRelease});
        if (watched_ & kKeyEvents) types.insert(types.end(), {XI_RawKeyPress, XI_RawKeyRelease});
        connection_->selectRawEvents(types);
        // Whatever happened before the selection has sent no event: read once more.
        if (added & kPointerEvents) pointerReading_.changed = true;
        if (added & kKeyEvents) keys_.changed = true;
    }

    // Reads what the server has already sent, without asking it anything.
    bool takeArrivedEvents() {
        if (!rawUsable_) {
            // Nothing tells this poller of changes: every reading is a round trip.
            pointerReading_.changed = true;
            keys_.changed = true;
        }
        XEventsQueued(display_, QueuedAfterReading);
        if (lost()) return false;
        takeQueuedEvents();
        return !lost();
    }

    // Some events reach every client unasked (core keyboard and pointer mapping changes); nobody else reads this
    // connection's queue, so it is emptied once a pass or it would grow for the life of the process. Xlib queues
    // every event that came before a reply while it waits for that reply, so right after a round trip the queue
    // holds them all and emptying it reads nothing from the connection; later ones wait for the next pass.
    void takeQueuedEvents() {
        XEvent event;
        while (!lost() && XEventsQueued(display_, QueuedAlready) > 0) {
            XNextEvent(display_, &event);
            if (focus_ && focus_->take(event)) continue;
            takeRaw(event);
        }
    }

    // The wheel's steps are momentary button presses (4 up, 5 down, 6 left, 7 right) that the
    // pointer's button state never shows; raw events reach the root whoever holds a grab.
    void takeRaw(XEvent& event) {
        if (!rawUsable_ || event.xcookie.type != GenericEvent || event.xcookie.extension != xiOpcode_) return;
        switch (event.xcookie.evtype) {
        case XI_RawMotion:
        case XI_RawButtonRelease:
            pointerReading_.changed = true;
            return;
        case XI_RawKeyPress:
        case XI_RawKeyRelease:
            keys_.changed = true;
            return;
        case XI_RawButtonPress:
            pointerReading_.changed = true;
            break;
        default:
            return;
        }
        if (!wheelWatched_ || !XGetEventData(display_, &event.xcookie)) return;
        switch (static_cast<const XIRawEvent*>(event.xcookie.data)->detail) {
        case 4: --wheelY_; break;
        case 5: ++wheelY_; break;
        case 6: --wheelX_; break;
        case 7: ++wheelX_; break;
        default: break;
        }
        XFreeEventData(display_, &event.xcookie);
    }

    bool lost() const { return connection_->lost(); }

    const std::chrono::milliseconds reuseAtMost_;
    std::unique_ptr<x11::Connection> connection_;
    Display* display_ = nullptr;
    ::Window root_ = 0;
    int xiOpcode_ = 0;
    bool rawUsable_ = false;
    unsigned watched_ = 0;
    Reading pointerReading_;
    PointerReading pointer_;
    bool buttonsRead_ = false;
    Reading keys_;
    KeyStates keyStates_;
    std::unique_ptr<FocusWatch> focus_;
    bool wheelWatched_ = false;
    int wheelX_ = 0;
    int wheelY_ = 0;
};

} // namespace

std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName) {
    return std::make_unique<X11InputPoller>(displayName, kReuseAtMost);
}

std::unique_ptr<InputPoller> createX11InputPoller(const char* displayName, std::chrono::milliseconds reuseAtMost) {
    return std::make_unique<X11InputPoller>(displayName, reuseAtMost);
}

} // namespace glintdeck
