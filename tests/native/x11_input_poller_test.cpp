#include "fake_shell.h"
#include "key_sampler.h"
#include "key_table.h"
#include "mouse_sampler.h"
#include "platform/x11/input_poller.h"
#include "window_set.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "platform/x11/xlib.h"

#include <X11/Xatom.h>

namespace glintdeck {
namespace {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

size_t indexOf(std::string_view name) {
    const auto& table = keyTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return i;
    ADD_FAILURE() << "no key " << name;
    return 0;
}

unsigned keycodeOf(std::string_view name) { return static_cast<unsigned>(keyTable()[indexOf(name)].evdevCode) + 8; }

// Wraps a real poller so a test can end the sampler that uses it, count its polls and learn when
// the sampler thread has let go of it.
struct Watch {
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::promise<void> dropped;
    std::future<void> droppedSeen = dropped.get_future();
    bool waitDropped() { return droppedSeen.wait_for(5s) == std::future_status::ready; }
};

class WatchedPoller : public InputPoller {
public:
    WatchedPoller(std::unique_ptr<InputPoller> inner, std::shared_ptr<Watch> watch)
        : inner_(std::move(inner)), watch_(std::move(watch)) {}
    ~WatchedPoller() override {
        inner_.reset();
        watch_->dropped.set_value();
    }
    bool trusted() override { return inner_->trusted(); }
    bool cursor(CursorLocation& out) override { return count(inner_->cursor(out)); }
    bool buttons(bool& l, bool& r, bool& m) override { return !watch_->stop && inner_->buttons(l, r, m); }
    bool keys(KeyStates& out) override { return count(inner_->keys(out)); }
    bool focusedWindowIsPasswordPrompt() override { return inner_->focusedWindowIsPasswordPrompt(); }
    void wheel(int& dx, int& dy) override { inner_->wheel(dx, dy); }

private:
    bool count(bool ok) {
        ++watch_->polls;
        return ok && !watch_->stop;
    }
    std::unique_ptr<InputPoller> inner_;
    std::shared_ptr<Watch> watch_;
};

// Whether the sampler emits this `mouse-update` payload within the wait.
bool emittedSoonBy(const test::FakeShell& shell, const std::string& payload) {
    return waitUntil([&] {
        for (const std::string& p : shell.emitted("mouse-update"))
            if (p == payload) return true;
        return false;
    });
}

InputPollerFactory watchedFactory(const std::string& display, std::shared_ptr<Watch> watch) {
    return [display, watch] {
        return std::make_unique<WatchedPoller>(createX11InputPoller(display.c_str()), watch);
    };
}

// One Xvfb for the suite; the test drives it with XTest through a connection of its own, while the
// code under test reads it through the poller's. That connection stays open for the whole suite:
// Xvfb resets itself whenever its last client leaves, and refuses connections while it does.
class X11InputPollerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new test::Xvfb();
        if (server_->running()) control_ = XOpenDisplay(server_->name().c_str());
    }
    static void TearDownTestSuite() {
        if (control_) XCloseDisplay(control_);
        control_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server_->running()) << "Xvfb did not start";
        ASSERT_NE(control_, nullptr);
        poller_ = createX11InputPoller(server_->name().c_str());
        ASSERT_TRUE(poller_->trusted());
    }
    void TearDown() override {
        if (!control_) return;
        setActive(0);
        XSetInputFocus(control_, PointerRoot, RevertToPointerRoot, CurrentTime);
        // Children before their parents, which were made first.
        for (auto w = windows_.rbegin(); w != windows_.rend(); ++w) XDestroyWindow(control_, w->first);
        windows_.clear();
        for (unsigned button = 1; button <= 3; ++button) XTestFakeButtonEvent(control_, button, x11::kFalse, 0);
        for (const KeyDef& key : keyTable())
            XTestFakeKeyEvent(control_, static_cast<unsigned>(key.evdevCode) + 8, x11::kFalse, 0);
        XSync(control_, x11::kFalse);
    }

    void movePointer(int x, int y) {
        XTestFakeMotionEvent(control_, -1, x, y, 0);
        XSync(control_, x11::kFalse);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(control_, number, down ? x11::kTrue : x11::kFalse, 0);
        XSync(control_, x11::kFalse);
    }
    void key(unsigned keycode, bool down) {
        XTestFakeKeyEvent(control_, keycode, down ? x11::kTrue : x11::kFalse, 0);
        XSync(control_, x11::kFalse);
    }

    // A mapped top-level window of the control connection, named the X11 way.
    ::Window makeWindow(const char* instance, const char* windowClass, const char* title, ::Window parent = 0) {
        const ::Window w = XCreateSimpleWindow(control_, parent ? parent : DefaultRootWindow(control_), 10, 10, 200,
                                               100, 0, 0, 0);
        if (instance) {
            XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
            XSetClassHint(control_, w, &hint);
        }
        if (title) setTitle(w, title);
        XMapWindow(control_, w);
        XSync(control_, x11::kFalse);
        windows_.emplace_back(w, parent);
        return w;
    }
    void setTitle(::Window w, const char* title) {
        XChangeProperty(control_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
        XSync(control_, x11::kFalse);
    }
    void focus(::Window w) {
        XSetInputFocus(control_, w, RevertToPointerRoot, CurrentTime);
        XSync(control_, x11::kFalse);
    }
    // What a window manager announces as the active window; 0 removes the announcement.
    void setActive(::Window w) {
        const ::Window root = DefaultRootWindow(control_);
        if (w)
            XChangeProperty(control_, root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&w), 1);
        else
            XDeleteProperty(control_, root, atom("_NET_ACTIVE_WINDOW"));
        XSync(control_, x11::kFalse);
    }
    // With its children, which the server destroys along with it.
    void destroyWindow(::Window w) {
        XDestroyWindow(control_, w);
        XSync(control_, x11::kFalse);
        std::vector<::Window> gone{w};
        for (auto& [window, parent] : windows_)
            if (std::find(gone.begin(), gone.end(), parent) != gone.end()) gone.push_back(window);
        windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                      [&](const auto& entry) {
                                          return std::find(gone.begin(), gone.end(), entry.first) != gone.end();
                                      }),
                       windows_.end());
    }
    Atom atom(const char* name) { return XInternAtom(control_, name, x11::kFalse); }
    // Asked as the keystroke sampler asks: after reading the keys.
    bool promptSoon(bool expected) {
        return waitUntil([&] {
            KeyStates keys;
            poller_->keys(keys);
            return poller_->focusedWindowIsPasswordPrompt() == expected;
        });
    }

    static test::Xvfb* server_;
    static Display* control_;
    std::unique_ptr<InputPoller> poller_;
    std::vector<std::pair<::Window, ::Window>> windows_;  // made by the test, with their parents (0: the root)
};

test::Xvfb* X11InputPollerTest::server_ = nullptr;
Display* X11InputPollerTest::control_ = nullptr;

TEST_F(X11InputPollerTest, CursorIsTheRootPosition) {
    const std::pair<int, int> positions[] = {{0, 0}, {523, 12}, {1439, 899}, {720, 450}, {1, 898}};
    for (const auto& [x, y] : positions) {
        movePointer(x, y);
        CursorLocation at;
        ASSERT_TRUE(poller_->cursor(at));
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
    }
}

TEST_F(X11InputPollerTest, ButtonsComeFromThePointerMaskByButtonNumber) {
    struct Case {
        std::vector<unsigned> pressed;  // X button numbers
        bool left, right, middle;
    };
    const Case cases[] = {
        {{}, false, false, false},      {{1}, true, false, false},  {{3}, false, true, false},
        {{2}, false, false, true},      {{1, 3}, true, true, false}, {{1, 2, 3}, true, true, true},
        {{4, 5}, false, false, false},  // wheel steps are no buttons of ours
    };
    for (const Case& c : cases) {
        for (unsigned b : c.pressed) button(b, true);
        bool l = false, r = false, m = false;
        // Alone and after a cursor reading, which lends its pointer mask to the button reading.
        ASSERT_TRUE(poller_->buttons(l, r, m));
        EXPECT_EQ(std::make_tuple(l, r, m), std::make_tuple(c.left, c.right, c.middle)) << c.pressed.size();
        CursorLocation at;
        ASSERT_TRUE(poller_->cursor(at));
        ASSERT_TRUE(poller_->buttons(l, r, m));
        EXPECT_EQ(std::make_tuple(l, r, m), std::make_tuple(c.left, c.right, c.middle)) << c.pressed.size();
        for (unsigned b : c.pressed) button(b, false);
    }
}

TEST_F(X11InputPollerTest, EveryTableKeyIsReadAtItsOwnPositionAndNoOther) {
    KeyStates states;
    ASSERT_TRUE(poller_->keys(states));
    EXPECT_TRUE(states.none());
    for (size_t i = 0; i < keyTable().size(); ++i) {
        const unsigned code = static_cast<unsigned>(keyTable()[i].evdevCode) + 8;
        key(code, true);
        ASSERT_TRUE(poller_->keys(states));
        KeyStates only;
        only.set(i);
        EXPECT_EQ(states, only) << keyTable()[i].name;
        key(code, false);
    }
    // Right Super (the right Command key), the ISO key beside left Shift, and mute and volume.
    for (unsigned outside : {134u, 94u, 122u, 123u, 121u}) {
        key(outside, true);
        ASSERT_TRUE(poller_->keys(states));
        EXPECT_TRUE(states.none()) << outside;
        key(outside, false);
    }
}

TEST_F(X11InputPollerTest, TableCodesSitWhereTheUsLayoutHasTheirLegends) {
    const std::pair<const char*, KeySym> cases[] = {
        {"A", XK_a},           {"Q", XK_q},           {"Z", XK_z},          {"Key1", XK_1},
        {"Key0", XK_0},        {"F1", XK_F1},         {"F12", XK_F12},      {"Numpad7", XK_KP_Home},
        {"NumpadEquals", XK_KP_Equal}, {"NumpadEnter", XK_KP_Enter}, {"Escape", XK_Escape},
        {"Command", XK_Super_L}, {"LOption", XK_Alt_L}, {"ROption", XK_Alt_R},   {"RControl", XK_Control_R},
        {"RShift", XK_Shift_R}, {"Insert", XK_Insert}, {"Delete", XK_Delete}, {"BackSlash", XK_backslash},
        {"Grave", XK_grave},   {"Apostrophe", XK_apostrophe}, {"Dot", XK_period}, {"Up", XK_Up},
    };
    for (const auto& [name, keysym] : cases)
        EXPECT_EQ(XkbKeycodeToKeysym(control_, static_cast<KeyCode>(keycodeOf(name)), 0, 0), keysym) << name;
}

TEST_F(X11InputPollerTest, MouseSamplerEmitsLeftAndRightTogetherAtThePointer) {
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    movePointer(300, 200);
    startMouseSampler(shell, watchedFactory(server_->name(), watch), nullptr);
    auto emittedSoon = [&](const std::string& payload) { return emittedSoonBy(shell, payload); };
    EXPECT_TRUE(emittedSoon("{\"x\":300.0,\"y\":200.0,\"left\":false,\"right\":false,\"middle\":false}"));
    button(1, true);
    button(3, true);
    EXPECT_TRUE(emittedSoon("{\"x\":300.0,\"y\":200.0,\"left\":true,\"right\":true,\"middle\":false}"));
    movePointer(12, 34);
    button(1, false);
    button(3, false);
    button(2, true);
    EXPECT_TRUE(emittedSoon("{\"x\":12.0,\"y\":34.0,\"left\":false,\"right\":false,\"middle\":true}"));
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
}

// The path the program takes: the placement publishes the overlay's frame (its primary display's
// origin and the window's own pixel ratio), and the sampler converts real pointer readings with it,
// again after the displays change while it runs.
TEST_F(X11InputPollerTest, MouseSamplerConvertsWithTheFrameThePlacementPublishes) {
    test::FakeShell shell;
    shell.display = DisplayQuery::found(DisplayInfo{100, 50, 2880, 1800, 2.0});
    auto& overlay = static_cast<test::FakeWindow&>(*shell.window("main"));
    overlay.pixelRatio = 2.0;
    testing::internal::CaptureStderr();
    const auto keeper = OverlayKeeper::start(shell, overlay);
    auto watch = std::make_shared<Watch>();
    movePointer(301, 200);
    startMouseSampler(shell, watchedFactory(server_->name(), watch), keeper->frame());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("mouse thread up, scale=2\n"), std::string::npos) << log;
    auto emittedSoon = [&](const std::string& payload) { return emittedSoonBy(shell, payload); };
    EXPECT_TRUE(emittedSoon("{\"x\":100.0,\"y\":75.0,\"left\":false,\"right\":false,\"middle\":false}"));
    movePointer(20, 10);
    EXPECT_TRUE(emittedSoon("{\"x\":-40.0,\"y\":-20.0,\"left\":false,\"right\":false,\"middle\":false}"));

    // The overlay moves to a primary display at the origin with a ratio of 1.5.
    shell.display = DisplayQuery::found(DisplayInfo{0, 0, 2160, 1350, 1.5});
    overlay.pixelRatio = 1.5;
    testing::internal::CaptureStderr();
    shell.changeDisplays();
    shell.advance(OverlayKeeper::kLongestWait);
    testing::internal::GetCapturedStderr();
    movePointer(300, 150);
    EXPECT_TRUE(emittedSoon("{\"x\":200.0,\"y\":100.0,\"left\":false,\"right\":false,\"middle\":false}"));
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
}

TEST_F(X11InputPollerTest, KeySamplerReportsAKeyHeldAtStartOnceAndLaterKeysAsTheyComeDown) {
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    key(keycodeOf("LShift"), true);
    startKeySampler(shell, watchedFactory(server_->name(), watch));
    EXPECT_EQ(shell.waitForEmissions("keys-pressed", 1, 3000), std::vector<std::string>{"{\"keys\":[\"Shift\"]}"});
    key(keycodeOf("RShift"), true);
    shell.waitForEmissions("keys-pressed", 2, 3000);
    key(keycodeOf("Command"), true);
    shell.waitForEmissions("keys-pressed", 3, 3000);
    key(keycodeOf("C"), true);
    shell.waitForEmissions("keys-pressed", 4, 3000);
    // Several more polls with everything still held must add nothing.
    const int seen = watch->polls;
    ASSERT_TRUE(waitUntil([&] { return watch->polls >= seen + 4; }));
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
    EXPECT_EQ(shell.emitted("keys-pressed"),
              (std::vector<std::string>{"{\"keys\":[\"Shift\"]}", "{\"keys\":[\"Shift\"]}",
                                        "{\"keys\":[\"\u2318\"]}", "{\"keys\":[\"C\"]}"}));
}

TEST_F(X11InputPollerTest, KeysAreNamedByPositionUnderAFrenchLayout) {
    const std::string display = server_->name();
    auto setLayout = [&](const char* layout) {
        return std::system(("setxkbmap -display " + display + " " + layout).c_str());
    };
    ASSERT_EQ(setLayout("fr"), 0);
    struct RestoreUs {
        std::function<int(const char*)> set;
        ~RestoreUs() { set("us"); }
    } restore{setLayout};

    // A connection opened after the change sees the French map: the key marked A is at US Q.
    Display* french = XOpenDisplay(display.c_str());
    ASSERT_NE(french, nullptr);
    const unsigned markedA = XKeysymToKeycode(french, XK_a);
    XCloseDisplay(french);
    ASSERT_EQ(markedA, keycodeOf("Q"));

    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    startKeySampler(shell, watchedFactory(display, watch));
    key(markedA, true);
    EXPECT_EQ(shell.waitForEmissions("keys-pressed", 1, 3000), std::vector<std::string>{"{\"keys\":[\"Q\"]}"});
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
}

TEST_F(X11InputPollerTest, WheelStepsComeSignedAndSummedFromRawButtonPresses) {
    int dx = 7, dy = 7;
    poller_->wheel(dx, dy);  // the first question starts the listening
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0));
    auto steps = [&](unsigned number, int times) {
        for (int i = 0; i < times; ++i) {
            button(number, true);
            button(number, false);
        }
    };
    struct Case {
        std::vector<std::pair<unsigned, int>> presses;  // button, times
        int dx, dy;
    };
    const Case cases[] = {
        {{{5, 3}}, 0, 3},
        {{{4, 1}}, 0, -1},
        {{{7, 2}, {6, 1}}, 1, 0},
        {{{4, 2}, {5, 2}, {6, 2}}, -2, 0},   // steps in one pass add up
        {{{1, 1}, {2, 1}, {3, 1}}, 0, 0},    // no other button is a step
    };
    for (const Case& c : cases) {
        for (const auto& [number, times] : c.presses) steps(number, times);
        // Pressed and released by now, so only the events can tell. Asked as the mouse sampler asks
        // (position, buttons, steps): the position query is a round trip whose answer comes after
        // every event the steps caused.
        bool l = false, r = false, m = false;
        CursorLocation at;
        poller_->cursor(at);
        poller_->buttons(l, r, m);
        poller_->wheel(dx, dy);
        EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(c.dx, c.dy)) << c.presses.size();
        poller_->cursor(at);
        poller_->buttons(l, r, m);
        poller_->wheel(dx, dy);
        EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0)) << "nothing more, nothing twice";
    }
    CursorLocation at;
    EXPECT_TRUE(poller_->cursor(at));  // wheel events are no monitor changes and break nothing
}

TEST_F(X11InputPollerTest, PasswordPromptsAreKnownByTheFocusedTopLevelsClassOrTitle) {
    EXPECT_FALSE(poller_->focusedWindowIsPasswordPrompt());  // focus follows the pointer: no window
    const ::Window pinentry = makeWindow("pinentry-gtk-2", "Pinentry-gtk-2", "PIN entry");
    const ::Window byName = makeWindow("pinentry", "XTerm", "bash");
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    const ::Window titled = makeWindow("ssh", "Ssh", "Enter passphrase for key");
    const ::Window bare = makeWindow(nullptr, nullptr, nullptr);
    const ::Window inner = makeWindow(nullptr, nullptr, nullptr, pinentry);

    const std::pair<::Window, bool> steps[] = {
        {pinentry, true}, {terminal, false}, {byName, true}, {bare, false}, {titled, true},
        {terminal, false}, {inner, true},  // a window inside the prompt counts as the prompt
        {bare, false},
    };
    for (const auto& [window, prompt] : steps) {
        focus(window);
        EXPECT_TRUE(promptSoon(prompt)) << window;
    }
    // The title of the window that keeps the keyboard changes.
    focus(terminal);
    ASSERT_TRUE(promptSoon(false));
    setTitle(terminal, "sudo: Password:");
    EXPECT_TRUE(promptSoon(true));
    setTitle(terminal, "bash");
    EXPECT_TRUE(promptSoon(false));
    // The focused prompt goes away; focus falls back to the pointer's window.
    focus(pinentry);
    ASSERT_TRUE(promptSoon(true));
    destroyWindow(pinentry);
    EXPECT_TRUE(promptSoon(false));
}

TEST_F(X11InputPollerTest, TheWindowManagersActiveWindowDecidesWhereItIsAnnounced) {
    const ::Window prompt = makeWindow("gcr-prompter", "Gcr-prompter", "Unlock");
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    focus(terminal);
    ASSERT_TRUE(promptSoon(false));
    setActive(prompt);
    EXPECT_TRUE(promptSoon(true));
    focus(prompt);
    setActive(terminal);
    EXPECT_TRUE(promptSoon(false));
    // No announcement any more: the input focus decides again.
    setActive(0);
    EXPECT_TRUE(promptSoon(true));
    // An announced window that is gone, or never was, is no prompt and no fault.
    const ::Window gone = makeWindow("pinentry", "Pinentry", "PIN");
    destroyWindow(gone);
    setActive(gone);
    EXPECT_TRUE(promptSoon(false));
    setActive(0x3fffff);
    EXPECT_TRUE(promptSoon(false));
    setActive(prompt);
    EXPECT_TRUE(promptSoon(true));
}

TEST_F(X11InputPollerTest, TheTopLevelIsTheWindowMarkedWithWmStateElseTheChildOfTheRoot) {
    // A frame as a reparenting window manager makes one, holding the client, holding a widget.
    const ::Window frame = makeWindow("frame", "Frame", "Password");
    const ::Window client = makeWindow("xterm", "XTerm", "bash", frame);
    const ::Window widget = makeWindow(nullptr, nullptr, nullptr, client);
    focus(widget);
    EXPECT_TRUE(promptSoon(true)) << "unmarked: the frame, a child of the root, is the top-level";
    long state[2] = {1, 0};
    XChangeProperty(control_, client, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    focus(client);  // the marking itself is no focus change
    focus(widget);
    EXPECT_TRUE(promptSoon(false)) << "marked: the client is the top-level";
}

TEST_F(X11InputPollerTest, KeySamplerSendsNothingWhileAPromptHasTheKeyboard) {
    const ::Window prompt = makeWindow("pinentry", "Pinentry", "PIN entry");
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    focus(terminal);
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    startKeySampler(shell, watchedFactory(server_->name(), watch));
    auto pollsPass = [&](int n) {
        const int seen = watch->polls;
        return waitUntil([&] { return watch->polls >= seen + n; });
    };
    key(keycodeOf("A"), true);
    ASSERT_EQ(shell.waitForEmissions("keys-pressed", 1, 3000).size(), 1u);
    key(keycodeOf("A"), false);
    ASSERT_EQ(shell.waitForEmissions("keys-down", 2, 3000).size(), 2u);
    focus(prompt);
    ASSERT_TRUE(pollsPass(2));
    for (const char* name : {"S", "E", "C", "R", "E", "T"}) {
        key(keycodeOf(name), true);
        ASSERT_TRUE(pollsPass(2));
        key(keycodeOf(name), false);
    }
    key(keycodeOf("Enter"), true);  // closes the prompt, and is still held when focus leaves
    ASSERT_TRUE(pollsPass(2));
    focus(terminal);
    ASSERT_TRUE(pollsPass(2));
    key(keycodeOf("Enter"), false);
    key(keycodeOf("B"), true);
    shell.waitForEmissions("keys-pressed", 2, 3000);
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
    EXPECT_EQ(shell.emitted("keys-pressed"), (std::vector<std::string>{"{\"keys\":[\"A\"]}", "{\"keys\":[\"B\"]}"}));
    EXPECT_EQ(shell.emitted("keys-down"),
              (std::vector<std::string>{"{\"keys\":[\"A\"]}", "{\"keys\":[]}", "{\"keys\":[\"B\"]}"}));
}

TEST(X11InputPollerTrust, AnUnreachableServerIsNotTrustedAndTheSamplersStaySilent) {
    // No server listens on this display number: Xvfb's helper starts at 200.
    const std::string nowhere = ":199";
    EXPECT_FALSE(createX11InputPoller(nowhere.c_str())->trusted());

    test::FakeShell shell;
    auto mouse = std::make_shared<Watch>();
    auto keys = std::make_shared<Watch>();
    testing::internal::CaptureStderr();
    startMouseSampler(shell, watchedFactory(nowhere, mouse), nullptr);
    startKeySampler(shell, watchedFactory(nowhere, keys));
    EXPECT_TRUE(mouse->waitDropped());
    EXPECT_TRUE(keys->waitDropped());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shell.records().empty());
}

TEST(X11InputPollerServerGone, SamplersEndQuietlyAndTheProcessGoesOn) {
    test::Xvfb server;
    ASSERT_TRUE(server.running());
    test::FakeShell shell;
    auto mouse = std::make_shared<Watch>();
    auto keys = std::make_shared<Watch>();
    testing::internal::CaptureStderr();
    startMouseSampler(shell, watchedFactory(server.name(), mouse), nullptr);
    startKeySampler(shell, watchedFactory(server.name(), keys));
    ASSERT_TRUE(waitUntil([&] { return mouse->polls >= 2 && keys->polls >= 2; }));
    server.kill();
    const bool mouseEnded = mouse->waitDropped();
    const bool keysEnded = keys->waitDropped();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(mouseEnded);
    EXPECT_TRUE(keysEnded);
    EXPECT_EQ(log, "[oxlen-glintdeck] mouse thread up, scale=1\n[oxlen-glintdeck] keyboard thread up\n");
    EXPECT_FALSE(shell.emitted("mouse-update").empty());
}

} // namespace
} // namespace glintdeck
