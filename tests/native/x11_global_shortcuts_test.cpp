#include "controls/hotkeys.h"
#include "x11/global_shortcuts.h"
#include "shell/main_thread.h"
#include "shell/shortcut_delivery.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <vector>

#include "x11/xlib.h"

using namespace glintdeck;
using glintdeck::test::Xvfb;

namespace {

using Heard = std::vector<std::string>;

// Upper bound for conditions that should hold within milliseconds; reached only when a test fails.
constexpr auto kPatience = std::chrono::seconds(10);

// What the shortcut service reported, as "F2 pressed" lines, from the service's thread.
class Listener {
public:
    ShortcutHandler handler() {
        return [this](const Shortcut& shortcut, ShortcutState state) {
            std::string line = shortcut.key + (state == ShortcutState::Pressed ? " pressed" : " released");
            if (shortcut.modifiers) line += " with " + std::to_string(shortcut.modifiers);
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.push_back(line);
            changed_.notify_all();
        };
    }
    Heard waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return heard_.size() >= count; });
        return heard_;
    }
    Heard heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Heard heard_;
};

// Waits for an X event that satisfies `match`, dropping others; false when none comes in time.
bool waitForEvent(Display* display, const std::function<bool(const XEvent&)>& match) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (match(event)) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// The X error code a request of `display` caused (0 for none); process-wide handler, so only
// used while no shortcut service is registering.
thread_local int tLastError = 0;
int keepError(Display*, XErrorEvent* error) {
    tLastError = error->error_code;
    return 0;
}
int errorOf(Display* display, const std::function<void()>& request) {
    tLastError = 0;
    XErrorHandler previous = XSetErrorHandler(keepError);
    request();
    XSync(display, x11::kFalse);
    XSetErrorHandler(previous);
    return tLastError;
}

// A key tapped under some lock state with modifier keys held around it, and what must be heard.
struct TapCase {
    const char* name;
    unsigned locks;            // LockMask and/or the Num Lock modifier
    std::vector<KeySym> held;  // modifier keys held around the tap
    KeySym key;
    Heard expected;
};

class X11GlobalShortcutsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new Xvfb;
        // Xvfb resets itself, refusing connections for a moment, whenever its last client
        // leaves; one connection held for the whole suite keeps it from doing so between tests.
        if (server_->running()) keeper_ = XOpenDisplay(server_->name().c_str());
    }
    static void TearDownTestSuite() {
        if (keeper_) XCloseDisplay(keeper_);
        keeper_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server_->running());
        tester_ = XOpenDisplay(server_->name().c_str());
        ASSERT_NE(tester_, nullptr);
        numLock_ = XkbKeysymToModifiers(tester_, XK_Num_Lock);
        ASSERT_NE(numLock_, 0u) << "the test keymap has Num Lock on a modifier";
        // A repeat arriving mid-test would briefly activate the grab again; only the repeat test wants it.
        XAutoRepeatOff(tester_);
        setLocks(0);
    }

    void TearDown() override {
        if (tester_) XCloseDisplay(tester_);
    }

    std::unique_ptr<GlobalShortcuts> start(Listener& listener) {
        auto created = createX11GlobalShortcuts(server_->name(), listener.handler());
        EXPECT_TRUE(created.ok()) << created.error();
        return created.ok() ? created.takeValue() : nullptr;
    }

    int keycode(KeySym keysym) { return XKeysymToKeycode(tester_, keysym); }
    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(tester_, static_cast<unsigned>(keycode(keysym)), down ? x11::kTrue : x11::kFalse, 0);
        XFlush(tester_);
    }
    void tap(KeySym keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    void setLocks(unsigned locks) {
        XkbLockModifiers(tester_, XkbUseCoreKbd, LockMask | numLock_, locks);
        XSync(tester_, x11::kFalse);
        XkbStateRec state{};
        XkbGetState(tester_, XkbUseCoreKbd, &state);
        ASSERT_EQ(state.locked_mods & (LockMask | numLock_), locks);
    }

    // Keys go in order over one connection and the service reads them in order, so once the
    // F6 tap that follows a case is heard, everything the case caused has been heard too.
    Heard heardThroughSentinel(Listener& listener, size_t expected) {
        tap(XK_F6);
        return listener.waitFor(expected + 2);
    }

    // One tap of `c.key` under its locks with its modifiers held around it (let go in reverse
    // order), and exactly what the case expects heard for it.
    void expectHeard(Listener& listener, const TapCase& c) {
        listener.clear();
        setLocks(c.locks);
        for (KeySym modifier : c.held) key(modifier, true);
        tap(c.key);
        for (auto m = c.held.rbegin(); m != c.held.rend(); ++m) key(*m, false);
        setLocks(0);
        Heard expected = c.expected;
        expected.insert(expected.end(), {"F6 pressed", "F6 released"});
        EXPECT_EQ(heardThroughSentinel(listener, c.expected.size()), expected) << c.name;
    }

    static Xvfb* server_;
    static Display* keeper_;
    Display* tester_ = nullptr;
    unsigned numLock_ = 0;
};

Xvfb* X11GlobalShortcutsTest::server_ = nullptr;
Display* X11GlobalShortcutsTest::keeper_ = nullptr;

// A window of another client holding the keyboard focus, as the overlay does in a drawing mode.
struct FocusedWindow {
    explicit FocusedWindow(const std::string& displayName) {
        display = XOpenDisplay(displayName.c_str());
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | FocusChangeMask | StructureNotifyMask);
        XMapWindow(display, window);
        mapped = waitForEvent(display, [](const XEvent& e) { return e.type == MapNotify; });
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        focused = mapped && waitForEvent(display, [](const XEvent& e) { return e.type == FocusIn; });
    }
    ~FocusedWindow() {
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return display && focused; }

    Display* display = nullptr;
    ::Window window = 0;
    bool mapped = false;
    bool focused = false;
};

} // namespace

TEST_F(X11GlobalShortcutsTest, RegisteredKeysReportPressAndReleaseOnlyWithoutModifiers) {
    using Case = TapCase;
    const unsigned caps = LockMask, num = numLock_;
    const Case cases[] = {
        {"F1", 0, {}, XK_F1, {"F1 pressed", "F1 released"}},
        {"F2", 0, {}, XK_F2, {"F2 pressed", "F2 released"}},
        {"F3", 0, {}, XK_F3, {"F3 pressed", "F3 released"}},
        {"F4", 0, {}, XK_F4, {"F4 pressed", "F4 released"}},
        {"F5", 0, {}, XK_F5, {"F5 pressed", "F5 released"}},
        {"F6", 0, {}, XK_F6, {"F6 pressed", "F6 released"}},
        {"Caps Lock on", caps, {}, XK_F2, {"F2 pressed", "F2 released"}},
        {"Num Lock on", num, {}, XK_F2, {"F2 pressed", "F2 released"}},
        {"Caps and Num Lock on", caps | num, {}, XK_F3, {"F3 pressed", "F3 released"}},
        {"Shift+F1", 0, {XK_Shift_L}, XK_F1, {}},
        {"Control+F2", 0, {XK_Control_L}, XK_F2, {}},
        {"Alt+F3", 0, {XK_Alt_L}, XK_F3, {}},
        {"Super+F4", 0, {XK_Super_L}, XK_F4, {}},
        {"Shift+Control+F5", 0, {XK_Shift_L, XK_Control_L}, XK_F5, {}},
        {"Shift+F1 under Num Lock", num, {XK_Shift_L}, XK_F1, {}},
        {"F7 is not registered", 0, {}, XK_F7, {}},
        {"Escape is not registered", 0, {}, XK_Escape, {}},
    };

    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(registerHotkeys(*service).ok());

    for (const TapCase& c : cases) expectHeard(listener, c);
}

TEST_F(X11GlobalShortcutsTest, HeldKeyRepeatsWithoutAnyReleaseUntilReallyReleased) {
    FocusedWindow focus(server_->name());
    ASSERT_TRUE(focus.ready());
    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->registerShortcut({"F2", ModNone}).ok());

    XAutoRepeatOn(tester_);
    XkbSetAutoRepeatRate(tester_, XkbUseCoreKbd, 30, 15);
    XSync(tester_, x11::kFalse);

    key(XK_F2, true);
    ASSERT_EQ(listener.waitFor(1), Heard{"F2 pressed"});
    // Every press, repeats included, activates the passive grab and the service ends it: the
    // focused window sees that as a focus return. The first is the real press; more prove that
    // repeats came and went through the service.
    int focusReturns = 0;
    EXPECT_TRUE(waitForEvent(focus.display, [&](const XEvent& e) {
        return e.type == FocusIn && e.xfocus.mode == NotifyUngrab && ++focusReturns == 4;
    })) << "repeats seen: " << focusReturns - 1;
    EXPECT_EQ(listener.heard(), Heard{"F2 pressed"});

    key(XK_F2, false);
    EXPECT_EQ(listener.waitFor(2), (Heard{"F2 pressed", "F2 released"}));
    XAutoRepeatOff(tester_);
    XSync(tester_, x11::kFalse);
}

TEST_F(X11GlobalShortcutsTest, FocusedWindowKeepsTheKeyboardWhileTheKeyIsHeld) {
    FocusedWindow focus(server_->name());
    ASSERT_TRUE(focus.ready());
    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(registerHotkeys(*service).ok());

    struct Case {
        KeySym held;
        bool typedBeforeThePressIsHeard;  // Escape sent while the grab may still be active
    };
    const Case cases[] = {{XK_F2, false}, {XK_F3, false}, {XK_F2, true}, {XK_F3, true}};
    for (const Case& c : cases) {
        const std::string name = XKeysymToString(c.held);
        const std::string label = name + (c.typedBeforeThePressIsHeard ? ", Escape at once" : ", Escape after the press");
        listener.clear();
        key(c.held, true);
        // Heard: the service has ended the grab, so a key typed now goes to the focused window.
        // Not yet heard: the keyboard is frozen by the grab and the key waits for its end.
        if (!c.typedBeforeThePressIsHeard) {
            ASSERT_EQ(listener.waitFor(1), Heard{name + " pressed"}) << label;
        }
        tap(XK_Escape);
        const int escape = keycode(XK_Escape);
        EXPECT_TRUE(waitForEvent(focus.display, [&](const XEvent& e) {
            return e.type == KeyPress && static_cast<int>(e.xkey.keycode) == escape;
        })) << label;
        key(c.held, false);
        EXPECT_EQ(listener.waitFor(2), (Heard{name + " pressed", name + " released"})) << label;
    }
}

TEST_F(X11GlobalShortcutsTest, KeyHeldByAnotherClientUnderAnyLockStateRefusesRegistration) {
    const unsigned lockStates[] = {0, LockMask, numLock_, LockMask | numLock_};
    for (unsigned taken : lockStates) {
        Display* other = XOpenDisplay(server_->name().c_str());
        ASSERT_NE(other, nullptr);
        const int f1 = keycode(XK_F1);
        ASSERT_EQ(errorOf(other, [&] {
                      XGrabKey(other, f1, taken, DefaultRootWindow(other), x11::kFalse, GrabModeAsync, GrabModeAsync);
                  }),
                  0);

        Listener listener;
        auto service = start(listener);
        ASSERT_TRUE(service);
        const Status refused = service->registerShortcut({"F1", ModNone});
        EXPECT_FALSE(refused.ok()) << "taken under " << taken;
        EXPECT_EQ(refused.error(), "F1 is already taken by another program") << "taken under " << taken;

        // The refused key is not kept under the lock states that were free: a third client can
        // have every one of them.
        Display* third = XOpenDisplay(server_->name().c_str());
        ASSERT_NE(third, nullptr);
        for (unsigned locks : lockStates) {
            if (locks == taken) continue;
            EXPECT_EQ(errorOf(third, [&] {
                          XGrabKey(third, f1, locks, DefaultRootWindow(third), x11::kFalse, GrabModeAsync, GrabModeAsync);
                      }),
                      0)
                << "F1 under " << locks << " after a refusal under " << taken;
        }
        XCloseDisplay(third);
        XCloseDisplay(other);

        // Once the key is free again it can be had.
        EXPECT_TRUE(service->registerShortcut({"F1", ModNone}).ok()) << "taken under " << taken;
    }
}

TEST_F(X11GlobalShortcutsTest, RegistrationStopsAtTheFirstTakenKey) {
    Display* other = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, keycode(XK_F3), 0, DefaultRootWindow(other), x11::kFalse, GrabModeAsync, GrabModeAsync);
    XSync(other, x11::kFalse);

    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    const Status s = registerHotkeys(*service);
    EXPECT_EQ(s.error(), "F3 is already taken by another program");

    // F1 and F2 were registered before the refusal, F4 to F6 never were.
    for (KeySym k : {XK_F1, XK_F2, XK_F4, XK_F5}) tap(k);
    XCloseDisplay(other);  // frees F3; the sentinel below must not depend on it
    EXPECT_TRUE(service->registerShortcut({"F6", ModNone}).ok());
    tap(XK_F6);
    EXPECT_EQ(listener.waitFor(6),
              (Heard{"F1 pressed", "F1 released", "F2 pressed", "F2 released", "F6 pressed", "F6 released"}));
}

// Grabs are made on key codes, under the modifier that Num Lock is on: a new layout or a moved
// modifier must not leave the hotkeys on keys and states that no longer give them.
TEST_F(X11GlobalShortcutsTest, ShortcutsFollowTheKeyboardMapWhenItChanges) {
    const std::string display = server_->name();
    auto run = [&](const std::string& command) { return std::system((command + " -display " + display).c_str()); };
    struct RestoreUs {
        std::function<int(const std::string&)> run;
        ~RestoreUs() { run("setxkbmap us"); }
    } restore{run};
    // What a client that connects now sees; the test's own connection keeps the map it read.
    auto fresh = [&](auto ask) {
        Display* now = XOpenDisplay(display.c_str());
        const auto answer = ask(now);
        XCloseDisplay(now);
        return answer;
    };
    auto keycodeNow = [&](KeySym keysym) { return fresh([&](Display* d) { return XKeysymToKeycode(d, keysym); }); };
    auto numLockNow = [&] { return fresh([](Display* d) { return XkbKeysymToModifiers(d, XK_Num_Lock); }); };
    auto lockedNow = [&] {
        XkbStateRec state{};
        XkbGetState(tester_, XkbUseCoreKbd, &state);
        return static_cast<unsigned>(state.locked_mods);
    };
    auto tapCode = [&](unsigned code) {
        XTestFakeKeyEvent(tester_, code, x11::kTrue, 0);
        XTestFakeKeyEvent(tester_, code, x11::kFalse, 0);
        XSync(tester_, x11::kFalse);
    };
    // The service learns of a change from its own events, some time after the command returned:
    // the key is tapped until the service hears it.
    Listener listener;
    auto heardAt = [&](unsigned code) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            listener.clear();
            tapCode(code);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (listener.heard() == Heard{"F1 pressed", "F1 released"}) return true;
        }
        return false;
    };

    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(registerHotkeys(*service).ok());
    ASSERT_TRUE(heardAt(keycodeNow(XK_F1)));

    // A layout switch.
    ASSERT_EQ(run("setxkbmap de"), 0);
    EXPECT_TRUE(heardAt(keycodeNow(XK_F1))) << "after setxkbmap de";

    // Num Lock moved to another modifier, then lit.
    ASSERT_EQ(run("xmodmap -e 'clear mod2' -e 'add mod3 = Num_Lock'"), 0);
    ASSERT_EQ(numLockNow(), static_cast<unsigned>(Mod3Mask));
    tapCode(keycodeNow(XK_Num_Lock));
    ASSERT_EQ(lockedNow() & Mod3Mask, static_cast<unsigned>(Mod3Mask));
    EXPECT_TRUE(heardAt(keycodeNow(XK_F1))) << "F1 with Num Lock lit on mod3";
    tapCode(keycodeNow(XK_Num_Lock));
    ASSERT_EQ(lockedNow() & Mod3Mask, 0u);

    // F1 moved to another key; the key it left is no hotkey any more.
    const unsigned leftBehind = keycodeNow(XK_F1);
    ASSERT_EQ(run("xmodmap -e 'keycode " + std::to_string(leftBehind) + " = F13' -e 'keycode 191 = F1'"), 0);
    ASSERT_EQ(keycodeNow(XK_F1), 191u);
    EXPECT_TRUE(heardAt(191)) << "F1 on its new key";
    listener.clear();
    tapCode(leftBehind);
    EXPECT_EQ(heardThroughSentinel(listener, 0), (Heard{"F6 pressed", "F6 released"})) << "the key F1 left";

    // Back to the US layout, which puts both back.
    ASSERT_EQ(run("setxkbmap us"), 0);
    ASSERT_EQ(keycodeNow(XK_F1), leftBehind);
    EXPECT_TRUE(heardAt(leftBehind)) << "after setxkbmap us";
    ASSERT_EQ(numLockNow(), numLock_);
    setLocks(numLock_);
    EXPECT_TRUE(heardAt(leftBehind)) << "F1 with Num Lock lit on its first modifier";
    setLocks(0);
}

TEST_F(X11GlobalShortcutsTest, UnknownKeyNamesAreRefusedWithTheirName) {
    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->registerShortcut({"F99x", ModNone}).error(), "F99x is not a key name");
    EXPECT_EQ(service->registerShortcut({"", ModShift}).error(), "Shift+ is not a key name");
    EXPECT_TRUE(service->registerShortcut({"F1", ModNone}).ok());
    EXPECT_TRUE(service->registerShortcut({"F1", ModNone}).ok()) << "registering twice is harmless";
}

// Our key names reach X as keysyms through a table of our own: X's names are not ours to accept.
TEST(X11GlobalShortcuts, OurKeyNamesMapToTheirKeysymsAndNothingElseDoes) {
    for (const ChoosableKey& key : kChoosableKeys) {
        const KeySym keysym = x11ShortcutKeysym(key.name);
        EXPECT_NE(keysym, static_cast<KeySym>(NoSymbol)) << key.name;
        // The table's keysym name, which GNOME's accelerators spell too, is X's name of that keysym.
        EXPECT_EQ(XStringToKeysym(std::string(key.keysym).c_str()), keysym) << key.name;
    }
    for (const char* other : {"", "f1", "F13", "F1 ", "Escape", "XF86AudioPlay", "space", "0xffbe"})
        EXPECT_EQ(x11ShortcutKeysym(other), static_cast<KeySym>(NoSymbol)) << '"' << other << '"';
}

TEST(X11GlobalShortcuts, NoServerMeansNoService) {
    const auto created = createX11GlobalShortcuts(":9876", [](const Shortcut&, ShortcutState) {});
    EXPECT_FALSE(created.ok());
    EXPECT_EQ(created.error(), "cannot open X display \":9876\"");
}

TEST(X11GlobalShortcuts, LosingTheServerEndsTheServiceQuietly) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    auto created = createX11GlobalShortcuts(server.name(), [](const Shortcut&, ShortcutState) {});
    ASSERT_TRUE(created.ok()) << created.error();
    auto service = created.takeValue();
    ASSERT_TRUE(service->registerShortcut({"F1", ModNone}).ok());

    testing::internal::CaptureStderr();
    server.kill();
    // Whether the service thread noticed the loss already or notices it now, the answer is the
    // same and the process lives on.
    EXPECT_EQ(service->registerShortcut({"F2", ModNone}).error(), "the connection to the X server is gone");
    EXPECT_EQ(service->registerShortcut({"F3", ModNone}).error(), "the connection to the X server is gone");
    service.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The program's wiring: the handler runs on the main thread and makes its window requests
// there, while the main thread registers the keys and taps of the keys keep arriving.
TEST_F(X11GlobalShortcutsTest, KeysTappedDuringRegistrationNeitherStallItNorLeaveTheMainThread) {
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    std::vector<std::string> heard;
    bool offMainThread = false;
    auto created = createX11GlobalShortcuts(
        server_->name(), deliverOnMainThread([&](const Shortcut& shortcut, ShortcutState state) {
            if (QThread::currentThread() != app->thread()) offMainThread = true;
            // A window request as the shell makes it: waiting for the main thread unless on it.
            const std::string line = onMainThread<std::string>(
                [&] { return shortcut.key + (state == ShortcutState::Pressed ? " pressed" : " released"); }, "");
            heard.push_back(line);
        }));
    ASSERT_TRUE(created.ok()) << created.error();
    auto service = created.takeValue();

    // F1 first, so the taps below are already grabbed while the later keys are being registered.
    ASSERT_TRUE(service->registerShortcut({"F1", ModNone}).ok());
    std::atomic<bool> typing{true};
    std::atomic<int> taps{0};
    std::thread typist([&] {
        Display* own = XOpenDisplay(server_->name().c_str());
        if (!own) {
            typing = false;
            return;
        }
        const unsigned f1 = XKeysymToKeycode(own, XK_F1);
        // Bounded, so that a loaded machine does not leave the main thread thousands to catch up on.
        while (typing && taps < 300) {
            XTestFakeKeyEvent(own, f1, x11::kTrue, 0);
            XTestFakeKeyEvent(own, f1, x11::kFalse, 0);
            XSync(own, x11::kFalse);
            ++taps;
        }
        XCloseDisplay(own);
    });
    // Registration is over in a few milliseconds, sooner than a new connection opens on a busy
    // machine: it starts once the typist's first tap has reached the server.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (taps == 0 && typing && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (taps == 0) {
        typing = false;
        typist.join();
        FAIL() << "the typist never tapped";
    }
    // Several rounds of registration, each waiting for the service thread while it reports taps.
    for (int round = 0; round < 5; ++round) {
        service->registerShortcut({"F2", ModNone});
        EXPECT_TRUE(registerHotkeys(*service).ok());
    }
    typing = false;
    typist.join();

    // Each tap was a round trip of the typist's, so the server had them all before this one.
    tap(XK_F6);
    while ((heard.empty() || heard.back() != "F6 released") && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_FALSE(offMainThread);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard.back(), "F6 released");
    // Reported in order: every F1 press is followed by its release.
    for (size_t i = 0; i + 2 < heard.size(); i += 2) {
        EXPECT_EQ(heard[i], "F1 pressed") << i;
        EXPECT_EQ(heard[i + 1], "F1 released") << i;
    }
}

// A key the user chose is a combination: heard with exactly its modifiers, whatever the locks.
TEST_F(X11GlobalShortcutsTest, ChosenCombinationIsHeardOnlyWithItsModifiersUnderEveryLockState) {
    using Case = TapCase;
    const unsigned caps = LockMask, num = numLock_;
    const unsigned ctrlAlt = ModControl | ModAlt;
    const std::string pressed = "S pressed with " + std::to_string(ctrlAlt);
    const std::string released = "S released with " + std::to_string(ctrlAlt);
    const Case cases[] = {
        {"Ctrl+Alt+S", 0, {XK_Control_L, XK_Alt_L}, XK_s, {pressed, released}},
        {"Alt+Ctrl+S", 0, {XK_Alt_L, XK_Control_R}, XK_s, {pressed, released}},
        {"Ctrl+Alt+S under Caps Lock", caps, {XK_Control_L, XK_Alt_L}, XK_s, {pressed, released}},
        {"Ctrl+Alt+S under Num Lock", num, {XK_Control_L, XK_Alt_L}, XK_s, {pressed, released}},
        {"Ctrl+Alt+S under both", caps | num, {XK_Control_L, XK_Alt_L}, XK_s, {pressed, released}},
        {"S alone", 0, {}, XK_s, {}},
        {"Ctrl+S", 0, {XK_Control_L}, XK_s, {}},
        {"Ctrl+Alt+Shift+S", 0, {XK_Control_L, XK_Alt_L, XK_Shift_L}, XK_s, {}},
        {"Ctrl+Alt+D", 0, {XK_Control_L, XK_Alt_L}, XK_d, {}},
    };

    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->registerShortcut({"S", ctrlAlt}).ok());
    ASSERT_TRUE(service->registerShortcut({"F6", ModNone}).ok());
    for (const TapCase& c : cases) expectHeard(listener, c);

    // Held: the modifiers let go first, the hold ends only at the key's own release.
    listener.clear();
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    key(XK_s, true);
    ASSERT_EQ(listener.waitFor(1), Heard{pressed});
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    EXPECT_EQ(heardThroughSentinel(listener, 1), (Heard{pressed, "F6 pressed", "F6 released"})) << "still held";
    key(XK_s, false);
    EXPECT_EQ(listener.waitFor(4), (Heard{pressed, "F6 pressed", "F6 released", released}));
}

// A key given back is free for another program at once, and a new one is taken while running.
TEST_F(X11GlobalShortcutsTest, AKeyGivenBackIsFreeForAnotherProgramAndAnotherIsTakenWhileRunning) {
    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(registerHotkeys(*service).ok());
    const int f1 = keycode(XK_F1);
    const auto otherGrab = [&] { return errorOf(tester_, [&] { XGrabKey(tester_, f1, 0, DefaultRootWindow(tester_), x11::kFalse, GrabModeAsync, GrabModeAsync); }); };
    EXPECT_EQ(otherGrab(), BadAccess) << "F1 is the program's";

    ASSERT_TRUE(service->registerShortcut({"S", ModControl | ModAlt}).ok());
    ASSERT_TRUE(service->unregisterShortcut({"F1", ModNone}).ok());
    EXPECT_TRUE(service->unregisterShortcut({"F1", ModNone}).ok()) << "giving back twice is harmless";
    EXPECT_EQ(otherGrab(), 0) << "F1 is free for another program";
    XUngrabKey(tester_, f1, 0, DefaultRootWindow(tester_));
    XSync(tester_, x11::kFalse);

    listener.clear();
    tap(XK_F1);
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    tap(XK_s);
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    const std::string withCtrlAlt = " with " + std::to_string(ModControl | ModAlt);
    EXPECT_EQ(heardThroughSentinel(listener, 2),
              (Heard{"S pressed" + withCtrlAlt, "S released" + withCtrlAlt, "F6 pressed", "F6 released"}));

    // Another program's grab of a chosen combination refuses it, and the service says so.
    const int t = keycode(XK_t);
    for (unsigned locks : {0u, static_cast<unsigned>(LockMask), numLock_, numLock_ | LockMask})
        XGrabKey(tester_, t, ControlMask | Mod1Mask | locks, DefaultRootWindow(tester_), x11::kFalse, GrabModeAsync,
                 GrabModeAsync);
    XSync(tester_, x11::kFalse);
    EXPECT_EQ(service->registerShortcut({"T", ModControl | ModAlt}).error(),
              "Ctrl+Alt+T is already taken by another program");
}

// Every key a combination can be made of reaches X as a keysym the test keyboard has, on the key
// whose position the table gives it (the test server's layout is the US one).
TEST_F(X11GlobalShortcutsTest, EveryCombinationKeyIsOnTheKeyboardWhereTheTableSaysItIs) {
    for (const ChoosableKey& key : kChoosableKeys) {
        const KeySym keysym = x11ShortcutKeysym(key.name);
        EXPECT_NE(keysym, static_cast<KeySym>(NoSymbol)) << key.name;
        EXPECT_EQ(keycode(keysym), key.evdevCode + 8) << key.name;
    }
}

// Every modifier of the table (pages/keys.js) is grabbed as the X modifier its key sets: a
// combination with it alone is heard while its key is held, and not under another's.
TEST_F(X11GlobalShortcutsTest, EveryModifierOfTheTableIsHeardUnderItsOwnKey) {
    // The left key of each, as a user holds it.
    const std::vector<std::pair<Modifier, KeySym>> keys{
        {ModControl, XK_Control_L}, {ModAlt, XK_Alt_L}, {ModShift, XK_Shift_L}, {ModSuper, XK_Super_L}};
    ASSERT_EQ(keys.size(), kModifiers.size()) << "a modifier of the table this test has no key for";

    Listener listener;
    auto service = start(listener);
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->registerShortcut({"F6", ModNone}).ok());
    for (const ModifierName& m : kModifiers) {
        const Shortcut chosen{"S", m.bit};
        ASSERT_TRUE(service->registerShortcut(chosen).ok()) << m.name;
        const std::string with = " with " + std::to_string(m.bit);
        for (const auto& [bit, held] : keys) {
            TapCase c{m.name.data(), 0, {held}, XK_s, {}};
            if (bit == m.bit) c.expected = {"S pressed" + with, "S released" + with};
            expectHeard(listener, c);
        }
        ASSERT_TRUE(service->unregisterShortcut(chosen).ok()) << m.name;
    }
}
