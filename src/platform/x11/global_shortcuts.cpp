#include "platform/x11/global_shortcuts.h"

#include "platform/thread_name.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/x11/xlib.h"

namespace glintdeck {

namespace {

const char* const kConnectionGone = "the connection to the X server is gone";

// X error handlers are process-wide. While a trap is set on the service thread, errors of the
// service's own connection are kept for it; every other error goes to the handler that was
// installed before (Qt's, or Xlib's own), so nobody else's error handling changes.
thread_local Display* tTrapDisplay = nullptr;
thread_local int tTrapError = 0;
std::atomic<XErrorHandler> gOuterErrorHandler{nullptr};

int trapErrors(Display* display, XErrorEvent* error) {
    if (display == tTrapDisplay) {
        if (tTrapError == 0) tTrapError = error->error_code;
        return 0;
    }
    const XErrorHandler outer = gOuterErrorHandler.load();
    return outer ? outer(display, error) : 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        tTrapDisplay = display;
        tTrapError = 0;
        outer_ = XSetErrorHandler(trapErrors);
        gOuterErrorHandler = outer_;
    }
    ~ErrorTrap() {
        XSetErrorHandler(outer_);
        tTrapDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Errors arrive asynchronously: only a round trip guarantees every request so far was judged.
    int sync() {
        XSync(display_, x11::kFalse);
        return tTrapError;
    }

private:
    Display* display_;
    XErrorHandler outer_ = nullptr;
};

// Xlib's stock I/O error handler prints a line for a lost connection. The service's connection
// only ever breaks on its own thread, where losing it just ends the service, so it stays silent
// there and hands every other connection to the handler installed before.
thread_local Display* tServiceDisplay = nullptr;
XIOErrorHandler gOuterIoHandler = nullptr;
std::once_flag gIoHandlerOnce;

int quietIoError(Display* display) {
    if (display == tServiceDisplay) return 0;
    return gOuterIoHandler ? gOuterIoHandler(display) : 0;
}

std::string describe(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.modifiers & ModShift) text += "Shift+";
    if (shortcut.modifiers & ModControl) text += "Control+";
    if (shortcut.modifiers & ModAlt) text += "Alt+";
    if (shortcut.modifiers & ModSuper) text += "Super+";
    return text + shortcut.key;
}

// Alt and Super sit on Mod1 and Mod4 in every common keymap.
unsigned xModifiers(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & ModShift) mask |= ShiftMask;
    if (modifiers & ModControl) mask |= ControlMask;
    if (modifiers & ModAlt) mask |= Mod1Mask;
    if (modifiers & ModSuper) mask |= Mod4Mask;
    return mask;
}

constexpr unsigned kModifierBits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    static Result<std::unique_ptr<GlobalShortcuts>> create(const std::string& displayName, ShortcutHandler handler);
    ~X11GlobalShortcuts() override;
    Status registerShortcut(const Shortcut& shortcut) override;

private:
    struct Request {
        Shortcut shortcut;
        std::promise<Status> done;
    };

    X11GlobalShortcuts(Display* display, ShortcutHandler handler, int xiOpcode, int wakeRead, int wakeWrite);
    static void onConnectionLost(Display*, void* self);
    void wake();
    void run();
    bool serveRequests();
    Status grab(const Shortcut& shortcut);
    void handle(XEvent& event);
    void press(const XKeyEvent& key);
    void release(unsigned keycode);

    Display* display_;
    ::Window root_;
    ShortcutHandler handler_;
    int xiOpcode_;
    int wakeRead_;
    int wakeWrite_;
    std::vector<unsigned> lockCombinations_;  // each grab is repeated under every one of these
    unsigned lockBits_ = LockMask;
    std::thread thread_;

    std::mutex mutex_;
    std::deque<Request> requests_;
    bool stopping_ = false;
    bool ended_ = false;

    // Service thread only.
    bool lost_ = false;
    std::map<std::pair<unsigned, unsigned>, Shortcut> grabs_;  // (key code, X modifier mask)
    std::map<unsigned, Shortcut> held_;                         // key code → press reported, release not yet
};

Result<std::unique_ptr<GlobalShortcuts>> X11GlobalShortcuts::create(const std::string& displayName,
                                                                    ShortcutHandler handler) {
    using R = Result<std::unique_ptr<GlobalShortcuts>>;
    std::call_once(gIoHandlerOnce, [] { gOuterIoHandler = XSetIOErrorHandler(quietIoError); });

    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return R::failure("cannot open X display \"" + displayName + "\"");
    auto fail = [display](const std::string& why) {
        XCloseDisplay(display);
        return R::failure(why);
    };

    // Releases are learnt from raw key events, which XInput delivers regardless of grabs only
    // from version 2.1 on.
    int xiOpcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &firstEvent, &firstError))
        return fail("the X server has no XInput extension, needed to see key releases");
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return fail("the X server's XInput extension is older than 2.1, needed to see key releases");

    // Without this a held key sends a release before every repeated press.
    x11::XBool detectable = x11::kFalse;
    XkbSetDetectableAutoRepeat(display, x11::kTrue, &detectable);
    if (!detectable) return fail("the X server cannot report held keys without repeated releases");

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("cannot create the shortcut thread's wake-up pipe");

    std::unique_ptr<X11GlobalShortcuts> service(
        new X11GlobalShortcuts(display, std::move(handler), xiOpcode, wake[0], wake[1]));
    X11GlobalShortcuts* raw = service.get();
    raw->thread_ = std::thread([raw] {
        nameCurrentThread("shortcuts");
        raw->run();
    });
    return R::value(std::move(service));
}

X11GlobalShortcuts::X11GlobalShortcuts(Display* display, ShortcutHandler handler, int xiOpcode, int wakeRead,
                                       int wakeWrite)
    : display_(display),
      root_(DefaultRootWindow(display)),
      handler_(std::move(handler)),
      xiOpcode_(xiOpcode),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite) {
    // Xlib's default ends the process when the connection breaks; here it only ends the service.
    XSetIOErrorExitHandler(display_, onConnectionLost, this);

    // Caps Lock and Num Lock count as modifiers to the X server: a grab without them would miss
    // every press made while either is lit.
    const unsigned numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
    lockBits_ = LockMask | numLock;
    lockCombinations_ = {0, LockMask};
    if (numLock != 0 && numLock != LockMask) {
        lockCombinations_.push_back(numLock);
        lockCombinations_.push_back(numLock | LockMask);
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, root_, &mask, 1);
    XSync(display_, x11::kFalse);
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    // After a lost connection Xlib's display lock is left waiting for a reply that never comes,
    // and XCloseDisplay would block forever on it: the dead connection's memory is left behind.
    if (!lost_) XCloseDisplay(display_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void X11GlobalShortcuts::onConnectionLost(Display*, void* self) { static_cast<X11GlobalShortcuts*>(self)->lost_ = true; }

void X11GlobalShortcuts::wake() {
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

Status X11GlobalShortcuts::registerShortcut(const Shortcut& shortcut) {
    // The connection belongs to the service thread; a handler registering from there runs inline.
    if (std::this_thread::get_id() == thread_.get_id()) return lost_ ? Status::failure(kConnectionGone) : grab(shortcut);
    std::future<Status> result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return Status::failure(kConnectionGone);
        requests_.push_back(Request{shortcut, {}});
        result = requests_.back().done.get_future();
    }
    wake();
    return result.get();
}

void X11GlobalShortcuts::run() {
    tServiceDisplay = display_;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    while (!lost_) {
        if (!serveRequests() || lost_) break;
        // Xlib may already hold events read during a round trip; poll() would not see those.
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        if (lost_) break;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
    }

    std::deque<Request> unanswered;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        unanswered.swap(requests_);
    }
    for (Request& request : unanswered) request.done.set_value(Status::failure(kConnectionGone));
    tServiceDisplay = nullptr;
}

bool X11GlobalShortcuts::serveRequests() {
    std::deque<Request> batch;
    bool stopping = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(requests_);
        stopping = stopping_;
    }
    for (Request& request : batch)
        request.done.set_value(stopping || lost_ ? Status::failure(kConnectionGone) : grab(request.shortcut));
    return !stopping;
}

Status X11GlobalShortcuts::grab(const Shortcut& shortcut) {
    const std::string name = describe(shortcut);
    const KeySym keysym = x11ShortcutKeysym(shortcut.key);
    if (keysym == NoSymbol) return Status::failure(name + " is not a key name");
    const unsigned keycode = XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return Status::failure(name + " is not on this keyboard");
    const unsigned modifiers = xModifiers(shortcut.modifiers);
    if (grabs_.count({keycode, modifiers})) return Status::success();

    int error = 0;
    {
        ErrorTrap trap(display_);
        // The keyboard freezes when a grab activates, so keys typed before the service ends the
        // grab wait in the server and then go to the focused window instead of to this connection.
        for (unsigned locks : lockCombinations_)
            XGrabKey(display_, static_cast<int>(keycode), modifiers | locks, root_, x11::kFalse, GrabModeAsync,
                     GrabModeSync);
        error = trap.sync();
        // A key is ours under every lock state or not at all.
        if (error != 0) {
            for (unsigned locks : lockCombinations_) XUngrabKey(display_, static_cast<int>(keycode), modifiers | locks, root_);
            trap.sync();
        }
    }
    if (lost_) return Status::failure(kConnectionGone);
    if (error == BadAccess) return Status::failure(name + " is already taken by another program");
    if (error != 0) {
        char text[160] = {};
        XGetErrorText(display_, error, text, sizeof text);
        return Status::failure(name + " cannot be grabbed: " + text);
    }
    grabs_.emplace(std::make_pair(keycode, modifiers), shortcut);
    return Status::success();
}

void X11GlobalShortcuts::handle(XEvent& event) {
    switch (event.type) {
    case KeyPress:
        press(event.xkey);
        return;
    case KeyRelease:
        release(event.xkey.keycode);
        return;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    default:
        break;
    }
    if (event.xcookie.type != GenericEvent || event.xcookie.extension != xiOpcode_) return;
    if (!XGetEventData(display_, &event.xcookie)) return;
    const int type = event.xcookie.evtype;
    const unsigned keycode = static_cast<unsigned>(static_cast<const XIRawEvent*>(event.xcookie.data)->detail);
    XFreeEventData(display_, &event.xcookie);
    // Raw events come for physical transitions only, never for auto-repeat. A physical press of
    // a key still taken as held means its release went missing: report it so presses and
    // releases stay paired.
    if (type == XI_RawKeyRelease || type == XI_RawKeyPress) release(keycode);
}

void X11GlobalShortcuts::press(const XKeyEvent& key) {
    // The passive grab has just become an active, frozen grab of the whole keyboard, which would
    // hold every key (Escape in a drawing mode among them) until this one is released. End it,
    // whatever the press turns out to be, before anyone hears of it: the keyboard thaws and the
    // focused window keeps it. The release comes as a raw event.
    XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, x11::kFalse);
    if (lost_) return;
    const unsigned modifiers = key.state & kModifierBits & ~lockBits_;
    const auto grabbed = grabs_.find({key.keycode, modifiers});
    if (grabbed == grabs_.end()) return;
    // Auto-repeat: every repeated press activates the passive grab again; one press per hold.
    if (!held_.emplace(key.keycode, grabbed->second).second) return;
    handler_(grabbed->second, ShortcutState::Pressed);
}

void X11GlobalShortcuts::release(unsigned keycode) {
    const auto held = held_.find(keycode);
    if (held == held_.end()) return;
    const Shortcut shortcut = held->second;
    held_.erase(held);
    handler_(shortcut, ShortcutState::Released);
}

} // namespace

unsigned long x11ShortcutKeysym(std::string_view key) {
    static constexpr std::array<KeySym, kShortcutKeys.size()> kKeysyms = {
        XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F10, XK_F11, XK_F12};
    for (size_t i = 0; i < kShortcutKeys.size(); ++i)
        if (kShortcutKeys[i] == key) return kKeysyms[i];
    return NoSymbol;
}

Result<std::unique_ptr<GlobalShortcuts>> createX11GlobalShortcuts(const std::string& displayName,
                                                                  ShortcutHandler handler) {
    return X11GlobalShortcuts::create(displayName, std::move(handler));
}

} // namespace glintdeck
