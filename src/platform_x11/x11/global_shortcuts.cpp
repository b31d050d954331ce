#include "x11/global_shortcuts.h"

#include "base/log.h"
#include "choosable_keysyms.h"
#include "platform/key_combination.h"
#include "x11/service_thread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "x11/connection.h"

namespace glintdeck {

namespace {

const char* const kConnectionGone = "the connection to the X server is gone";

// The table's masks (pages/keys.js): Alt and Super sit on Mod1 and Mod4 in every common keymap.
unsigned xModifiers(unsigned modifiers) {
    unsigned mask = 0;
    for (const X11Modifier& m : kX11Modifiers)
        if (modifiers & m.bit) mask |= m.mask;
    return mask;
}

constexpr unsigned kModifierBits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

// The server's keyboard mapping as it is now, read afresh: Xlib's own copy follows a change only
// once its events are handled, and an XKB layout switch sends no core MappingNotify at all.
class KeyboardMap {
public:
    explicit KeyboardMap(Display* display) {
        XDisplayKeycodes(display, &first_, &last_);
        KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(first_), last_ - first_ + 1, &perKey_);
        if (symbols) {
            symbols_.assign(symbols, symbols + static_cast<size_t>(last_ - first_ + 1) * static_cast<size_t>(perKey_));
            XFree(symbols);
        }
        // Num Lock's modifier is whichever modifier holds a key that carries Num_Lock.
        if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
            for (int m = 0; m < 8; ++m)
                for (int i = 0; i < modifiers->max_keypermod; ++i) {
                    const unsigned keycode = modifiers->modifiermap[m * modifiers->max_keypermod + i];
                    if (keycode && carries(keycode, XK_Num_Lock)) numLock_ |= 1u << m;
                }
            XFreeModifiermap(modifiers);
        }
    }

    // The key that carries `keysym`, preferring one that has it on its first level, as
    // XKeysymToKeycode does; 0 for none.
    unsigned keycode(KeySym keysym) const {
        for (int level = 0; level < perKey_; ++level)
            for (int code = first_; code <= last_; ++code)
                if (symbolAt(static_cast<unsigned>(code), level) == keysym) return static_cast<unsigned>(code);
        return 0;
    }
    unsigned numLock() const { return numLock_; }

private:
    KeySym symbolAt(unsigned code, int level) const {
        const size_t at = static_cast<size_t>(static_cast<int>(code) - first_) * static_cast<size_t>(perKey_) +
                          static_cast<size_t>(level);
        return at < symbols_.size() ? symbols_[at] : NoSymbol;
    }
    bool carries(unsigned code, KeySym keysym) const {
        if (static_cast<int>(code) < first_ || static_cast<int>(code) > last_) return false;
        for (int level = 0; level < perKey_; ++level)
            if (symbolAt(code, level) == keysym) return true;
        return false;
    }

    int first_ = 8;
    int last_ = 7;
    int perKey_ = 0;
    std::vector<KeySym> symbols_;
    unsigned numLock_ = 0;
};

class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    static Result<std::unique_ptr<GlobalShortcuts>> create(const std::string& displayName, ShortcutHandler handler,
                                                           std::shared_ptr<x11::OwnGrabs> grabs);
    ~X11GlobalShortcuts() override;
    Status registerShortcut(const Shortcut& shortcut) override;
    Status unregisterShortcut(const Shortcut& shortcut) override;

private:
    struct Request {
        Shortcut shortcut;
        bool take;  // grab, or give back
        std::promise<Status> done;
    };
    Status request(const Shortcut& shortcut, bool take);
    // The keyboard source knows the grabs before the caller hears that the key is ours.
    Status serve(const Shortcut& shortcut, bool take) {
        const Status s = take ? grab(shortcut) : ungrab(shortcut);
        publishGrabs();
        return s;
    }

    X11GlobalShortcuts(std::unique_ptr<x11::Connection> connection, ShortcutHandler handler, int xiOpcode,
                       int xkbEventBase, std::unique_ptr<ServiceThread> service, std::shared_ptr<x11::OwnGrabs> grabs);
    void run();
    void publishGrabs();
    bool serveRequests();
    void takeLocks(unsigned numLock);
    Status grab(const Shortcut& shortcut);
    Status ungrab(const Shortcut& shortcut);
    void followKeyboardMap();
    void handle(XEvent& event);
    void press(const XKeyEvent& key);
    void release(unsigned keycode);

    // Losing the server only ends the service, quietly: the main thread's own connection tells
    // the program.
    std::unique_ptr<x11::Connection> connection_;
    Display* display_;
    ::Window root_;
    ShortcutHandler handler_;
    int xiOpcode_;
    int xkbEventBase_;
    std::vector<unsigned> lockCombinations_;  // each grab is repeated under every one of these
    unsigned lockBits_ = LockMask;
    std::unique_ptr<ServiceThread> service_;
    std::shared_ptr<x11::OwnGrabs> ownGrabs_;

    std::mutex mutex_;
    std::deque<Request> requests_;
    bool stopping_ = false;
    bool ended_ = false;

    // Service thread only.
    std::map<std::pair<unsigned, unsigned>, Shortcut> grabs_;  // (key code, X modifier mask)
    std::vector<Shortcut> registered_;                          // in the order they were registered
    std::map<unsigned, Shortcut> held_;                         // key code → press reported, release not yet
    KeyboardMap keyboard_;
    bool keyboardChanged_ = false;
};

Result<std::unique_ptr<GlobalShortcuts>> X11GlobalShortcuts::create(const std::string& displayName,
                                                                    ShortcutHandler handler,
                                                                    std::shared_ptr<x11::OwnGrabs> grabs) {
    using R = Result<std::unique_ptr<GlobalShortcuts>>;
    auto opened = x11::Connection::open(displayName.c_str());
    if (!opened) return R::failure(opened.error());
    std::unique_ptr<x11::Connection> connection = opened.takeValue();
    Display* display = connection->display();

    // Releases are learnt from raw key events, which XInput delivers regardless of grabs only
    // from version 2.1 on.
    const int xiOpcode = connection->xinputOpcode();
    if (!xiOpcode) return R::failure("the X server has no XInput extension, needed to see key releases");
    if (!connection->xinputAtLeast(1))
        return R::failure("the X server's XInput extension is older than 2.1, needed to see key releases");

    // Without this a held key sends a release before every repeated press.
    x11::XBool detectable = x11::kFalse;
    XkbSetDetectableAutoRepeat(display, x11::kTrue, &detectable);
    if (!detectable) return R::failure("the X server cannot report held keys without repeated releases");

    // Grabs are made on key codes and under Num Lock's modifier as the keyboard map has them now.
    // A new layout (setxkbmap) or a moved modifier (xmodmap) may change either, and the grabs are
    // made again then: XKB tells of the first, and of the second as well as a core MappingNotify.
    int xkbOpcode = 0, xkbEventBase = 0, xkbErrorBase = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbErrorBase, &xkbMajor, &xkbMinor))
        return R::failure("the X server has no XKB extension, needed to follow keyboard layout changes");
    constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents, kMapEvents);

    std::unique_ptr<ServiceThread> thread = ServiceThread::create();
    if (!thread) return R::failure("cannot create the shortcut thread's wake-up pipe");

    std::unique_ptr<X11GlobalShortcuts> service(
        new X11GlobalShortcuts(std::move(connection), std::move(handler), xiOpcode, xkbEventBase, std::move(thread),
                               std::move(grabs)));
    X11GlobalShortcuts* raw = service.get();
    raw->service_->start("shortcuts", [raw] { raw->run(); });
    return R::value(std::move(service));
}

X11GlobalShortcuts::X11GlobalShortcuts(std::unique_ptr<x11::Connection> connection, ShortcutHandler handler,
                                       int xiOpcode, int xkbEventBase, std::unique_ptr<ServiceThread> service,
                                       std::shared_ptr<x11::OwnGrabs> grabs)
    : connection_(std::move(connection)),
      display_(connection_->display()),
      root_(connection_->root()),
      handler_(std::move(handler)),
      xiOpcode_(xiOpcode),
      xkbEventBase_(xkbEventBase),
      service_(std::move(service)),
      ownGrabs_(std::move(grabs)),
      keyboard_(display_) {
    takeLocks(keyboard_.numLock());
    connection_->selectRawEvents({XI_RawKeyPress, XI_RawKeyRelease});
}

// Caps Lock and Num Lock count as modifiers to the X server: a grab without them would miss every
// press made while either is lit.
void X11GlobalShortcuts::takeLocks(unsigned numLock) {
    lockBits_ = LockMask | numLock;
    lockCombinations_ = {0, LockMask};
    if (numLock != 0 && numLock != LockMask) {
        lockCombinations_.push_back(numLock);
        lockCombinations_.push_back(numLock | LockMask);
    }
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    service_->wakeAndJoin();
}

Status X11GlobalShortcuts::registerShortcut(const Shortcut& shortcut) { return request(shortcut, true); }

Status X11GlobalShortcuts::unregisterShortcut(const Shortcut& shortcut) { return request(shortcut, false); }

Status X11GlobalShortcuts::request(const Shortcut& shortcut, bool take) {
    // The connection belongs to the service thread; a handler registering from there runs inline.
    if (service_->isCurrent())
        return connection_->lost() ? Status::failure(kConnectionGone) : serve(shortcut, take);
    std::future<Status> result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return Status::failure(kConnectionGone);
        requests_.push_back(Request{shortcut, take, {}});
        result = requests_.back().done.get_future();
    }
    service_->wake();
    return result.get();
}

void X11GlobalShortcuts::run() {
    while (!connection_->lost()) {
        if (!serveRequests() || connection_->lost()) break;
        // Xlib may already hold events read during a round trip; poll() would not see those.
        while (!connection_->lost() && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        if (connection_->lost()) break;
        // One change of layout comes as several events; the map is read once they are all in.
        if (keyboardChanged_) {
            followKeyboardMap();
            continue;
        }
        if (!service_->waitFor(ConnectionNumber(display_))) break;
    }

    std::deque<Request> unanswered;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        unanswered.swap(requests_);
    }
    for (Request& request : unanswered) request.done.set_value(Status::failure(kConnectionGone));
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
        request.done.set_value(stopping || connection_->lost() ? Status::failure(kConnectionGone)
                                                               : serve(request.shortcut, request.take));
    return !stopping;
}

void X11GlobalShortcuts::publishGrabs() {
    if (!ownGrabs_) return;
    std::vector<unsigned> keycodes;
    for (const auto& grabbed : grabs_) keycodes.push_back(grabbed.first.first);
    ownGrabs_->set(std::move(keycodes));
}

Status X11GlobalShortcuts::grab(const Shortcut& shortcut) {
    const std::string name = keyCombinationText(shortcut);
    const KeySym keysym = x11ShortcutKeysym(shortcut.key);
    if (keysym == NoSymbol) return Status::failure(name + " is not a key name");
    const unsigned keycode = keyboard_.keycode(keysym);
    if (keycode == 0) return Status::failure(name + " is not on this keyboard");
    const unsigned modifiers = xModifiers(shortcut.modifiers);
    if (grabs_.count({keycode, modifiers})) return Status::success();

    int error = 0;
    {
        x11::ErrorTrap trap(*connection_);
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
    if (connection_->lost()) return Status::failure(kConnectionGone);
    if (error == BadAccess) return Status::failure(name + " is already taken by another program");
    if (error != 0) {
        char text[160] = {};
        XGetErrorText(display_, error, text, sizeof text);
        return Status::failure(name + " cannot be grabbed: " + text);
    }
    grabs_.emplace(std::make_pair(keycode, modifiers), shortcut);
    const bool known = std::any_of(registered_.begin(), registered_.end(), [&](const Shortcut& r) {
        return r.key == shortcut.key && r.modifiers == shortcut.modifiers;
    });
    if (!known) registered_.push_back(shortcut);
    return Status::success();
}

Status X11GlobalShortcuts::ungrab(const Shortcut& shortcut) {
    registered_.erase(std::remove_if(registered_.begin(), registered_.end(),
                                     [&](const Shortcut& r) {
                                         return r.key == shortcut.key && r.modifiers == shortcut.modifiers;
                                     }),
                      registered_.end());
    const unsigned modifiers = xModifiers(shortcut.modifiers);
    for (auto it = grabs_.begin(); it != grabs_.end();) {
        if (it->first.second != modifiers || it->second.key != shortcut.key) {
            ++it;
            continue;
        }
        x11::ErrorTrap trap(*connection_);
        for (unsigned locks : lockCombinations_)
            XUngrabKey(display_, static_cast<int>(it->first.first), it->first.second | locks, root_);
        trap.sync();
        it = grabs_.erase(it);
    }
    return connection_->lost() ? Status::failure(kConnectionGone) : Status::success();
}

// Every shortcut is grabbed again on the key that carries its key now, under the lock modifiers
// as they are now. A key that another program took meanwhile is lost with a line that says so.
void X11GlobalShortcuts::followKeyboardMap() {
    keyboardChanged_ = false;
    KeyboardMap now(display_);
    if (connection_->lost()) return;
    bool same = now.numLock() == keyboard_.numLock();
    for (const Shortcut& shortcut : registered_) {
        const KeySym keysym = x11ShortcutKeysym(shortcut.key);
        same = same && now.keycode(keysym) == keyboard_.keycode(keysym);
    }
    if (same) return;

    {
        x11::ErrorTrap trap(*connection_);
        for (const auto& [grabbed, shortcut] : grabs_)
            for (unsigned locks : lockCombinations_)
                XUngrabKey(display_, static_cast<int>(grabbed.first), grabbed.second | locks, root_);
        trap.sync();
    }
    grabs_.clear();
    keyboard_ = std::move(now);
    takeLocks(keyboard_.numLock());
    for (const Shortcut& shortcut : registered_) {
        const Status s = grab(shortcut);
        if (!s && !connection_->lost()) logLine("after a keyboard change: " + s.error());
    }
    publishGrabs();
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
        if (event.xmapping.request != MappingPointer) keyboardChanged_ = true;
        return;
    default:
        break;
    }
    if (event.type == xkbEventBase_) {
        const int kind = reinterpret_cast<const XkbAnyEvent&>(event).xkb_type;
        if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify) keyboardChanged_ = true;
        return;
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
    if (connection_->lost()) return;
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
    for (const ChoosableKeysym& row : kChoosableKeysyms)
        if (row.name == key) return row.keysym;
    return NoSymbol;
}

Result<std::unique_ptr<GlobalShortcuts>> createX11GlobalShortcuts(const std::string& displayName,
                                                                  ShortcutHandler handler,
                                                                  std::shared_ptr<x11::OwnGrabs> grabs) {
    return X11GlobalShortcuts::create(displayName, std::move(handler), std::move(grabs));
}

} // namespace glintdeck
