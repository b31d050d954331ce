#include "platform/x11/input_poller.h"

#include "input/key_table.h"
#include "platform/global_shortcuts.h"

#include <cstdlib>
#include <optional>

// Xlib-xcb.h brings Xlib in with its macros; xlib.h, included by the headers below, removes them.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "platform/x11/connection.h"
#include "platform/x11/focus_watch.h"
#include "platform/x11/prompt_windows_watch.h"
#include "platform/x11/window_reading.h"

namespace glintdeck {

namespace {

// Whether another client holds the keyboard grabbed: a prompt (pinentry, ssh-askpass) grabs it
// while the focus stays on the terminal that asked, a locker grabs it from an override-redirect
// window. The probe asks to grab the keyboard for a window of ours that is never mapped: the
// server answers AlreadyGrabbed when another client holds a grab, else GrabNotViewable, and checks
// in that order, so the probe never takes the keyboard, sends no focus event to any window and
// steals no key. It costs one small request a poll and no round trip of its own: it goes out just
// before the key state's request, and its answer comes in with that one's.
class KeyboardGrabProbe {
public:
    KeyboardGrabProbe(Display* display, ::Window root) : connection_(XGetXCBConnection(display)) {
        window_ = xcb_generate_id(connection_);
        // Checked, so that an error comes back here rather than to Xlib's process-wide handler.
        std::free(xcb_request_check(connection_, xcb_create_window_checked(
                                                     connection_, XCB_COPY_FROM_PARENT, window_,
                                                     static_cast<xcb_window_t>(root), 0, 0, 1, 1, 0,
                                                     XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr)));
    }

    // Written out at once: a server found gone here is one Xlib hears of before its next request.
    void send() {
        if (pending_) return;
        pending_ = xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_flush(connection_);
    }

    bool grabbedByAnother() {
        send();
        xcb_generic_error_t* error = nullptr;
        auto reply = x11::owned(xcb_grab_keyboard_reply(connection_, *pending_, &error), error);
        pending_.reset();
        // Never seen: the window is never mapped. Should a grab be had all the same, it ends at once.
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
            xcb_flush(connection_);
        }
        return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    std::optional<xcb_grab_keyboard_cookie_t> pending_;
};

// The keys a shortcut of ours can be on.
const KeyStates& shortcutKeys() {
    static const KeyStates keys = [] {
        KeyStates out;
        for (size_t i = 0; i < keyTable().size(); ++i)
            for (std::string_view name : kShortcutKeys)
                if (keyTable()[i].name == name) out.set(i);
        return out;
    }();
    return keys;
}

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
        // The grab probe rides on the key state's round trip: its answer comes before that one,
        // and is collected when the question comes.
        if (grabProbe_) {
            grabProbe_->send();
            if (lost()) return false;
        }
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
        lastKeys_ = out;
        return true;
    }

    // Asked after keys(), whose round trip has brought in every window event before its answer.
    // Each rule is cheap when nothing changed: the watches read windows only after an event.
    bool keysArePrivate() override {
        if (!trusted()) return false;
        // Made at the first question, so only the keystroke sampler's connection watches windows.
        if (!focus_) watchWindows();
        if (lost()) return false;
        const bool grabbed = grabProbe_->grabbedByAnother();
        if (lost()) return false;
        const bool prompt = focus_->passwordPrompt();
        if (lost()) return false;
        const bool mapped = promptWindows_->anyMapped();
        if (lost()) return false;
        return prompt || mapped || grabbedByAnotherProgram(grabbed);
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
    void watchWindows() {
        // One selection for both watches: a window has one event mask per client.
        x11::selectEvents(XGetXCBConnection(display_), static_cast<x11::XcbWindow>(root_),
                          static_cast<uint32_t>(FocusWatch::kRootEvents | PromptWindowsWatch::kRootEvents));
        focus_ = std::make_unique<FocusWatch>(display_);
        promptWindows_ = std::make_unique<PromptWindowsWatch>(display_);
        grabProbe_ = std::make_unique<KeyboardGrabProbe>(display_, root_);
    }

    // Our own shortcut service grabs the keyboard too: a press of its key activates its passive
    // grab, which lasts until the service ends it a moment later (longer on a loaded machine, and
    // again at every auto-repeat of a held F2). Another client's grab cannot be told from ours, but
    // ours only ever begins while a shortcut key is down: a grab seen while one is held counts only
    // if it was there already at the last poll with none held. A grab that another program begins
    // while a shortcut key is held is taken for ours until the key is released.
    bool grabbedByAnotherProgram(bool grabbed) {
        const bool shortcutHeld = (lastKeys_ & shortcutKeys()).any();
        if (!shortcutHeld) grabbedBeforeShortcut_ = grabbed;
        return grabbed && (!shortcutHeld || grabbedBeforeShortcut_);
    }

    // Some events reach every client unasked (core keyboard and pointer mapping changes); nobody else reads this
    // connection's queue, so it is emptied once a pass or it would grow for the life of the process. Xlib queues
    // every event that came before a reply while it waits for that reply, so right after a round trip the queue
    // holds them all and emptying it reads nothing from the connection; later ones wait for the next pass.
    void takeQueuedEvents() {
        XEvent event;
        while (!lost() && XEventsQueued(display_, QueuedAlready) > 0) {
            XNextEvent(display_, &event);
            // A root child's mapping concerns both watches.
            bool windowEvent = false;
            if (focus_) windowEvent = focus_->take(event);
            if (promptWindows_) windowEvent = promptWindows_->take(event) || windowEvent;
            if (!windowEvent) takeWheel(event);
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

    // XCB, which the watches and the probe use, can find the server gone on its own; Xlib must
    // hear of it before its next request, which it would try to buffer on the dead connection.
    bool lost() {
        if (!connection_->lost() && xcb_connection_has_error(XGetXCBConnection(display_)))
            XEventsQueued(display_, QueuedAfterReading);
        return connection_->lost();
    }

    std::unique_ptr<x11::Connection> connection_;
    Display* display_ = nullptr;
    ::Window root_ = 0;
    std::optional<unsigned> pendingMask_;
    std::unique_ptr<FocusWatch> focus_;
    std::unique_ptr<PromptWindowsWatch> promptWindows_;
    std::unique_ptr<KeyboardGrabProbe> grabProbe_;
    KeyStates lastKeys_;
    bool grabbedBeforeShortcut_ = false;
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
