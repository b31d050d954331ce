#include "fake_shell.h"
#include "input/key_sampler.h"
#include "input/mouse_sampler.h"
#include "overlays/overlay_keeper.h"
#include "platform/key_table.h"
#include "x11/global_shortcuts.h"
#include "x11/keyboard_source.h"
#include "x11/pointer_source.h"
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

#include "x11/xlib.h"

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

// Wraps a real source so a test can end the sampler that reads it, count its readings and learn
// when the sampler thread has let go of it.
struct Watch {
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::promise<void> dropped;
    std::future<void> droppedSeen = dropped.get_future();
    bool waitDropped() { return droppedSeen.wait_for(5s) == std::future_status::ready; }
};

template <typename Source>
class Watched : public Source {
public:
    Watched(std::unique_ptr<Source> inner, std::shared_ptr<Watch> watch)
        : inner_(std::move(inner)), watch_(std::move(watch)) {}
    ~Watched() override {
        inner_.reset();
        watch_->dropped.set_value();
    }
    auto read() -> decltype(std::declval<Source&>().read()) override {
        ++watch_->polls;
        auto reading = inner_->read();
        if (watch_->stop) return std::nullopt;
        return reading;
    }

private:
    std::unique_ptr<Source> inner_;
    std::shared_ptr<Watch> watch_;
};

// The factory of a watched source; a source that cannot be made counts as dropped at once.
template <typename Source>
std::function<std::unique_ptr<Source>()> watched(std::function<std::unique_ptr<Source>()> make,
                                                 std::shared_ptr<Watch> watch) {
    return [make, watch]() -> std::unique_ptr<Source> {
        std::unique_ptr<Source> inner = make();
        if (!inner) {
            watch->dropped.set_value();
            return nullptr;
        }
        return std::make_unique<Watched<Source>>(std::move(inner), watch);
    };
}

PointerSourceFactory watchedPointer(const std::string& display, std::shared_ptr<Watch> watch) {
    return watched<PointerSource>([display] { return createX11PointerSource(display.c_str()); }, std::move(watch));
}

KeyboardSourceFactory watchedKeyboard(const std::string& display, std::shared_ptr<Watch> watch) {
    return watched<KeyboardSource>(
        [display] { return createX11KeyboardSource(display.c_str(), PrivacyWatch::on); }, std::move(watch));
}

// Whether the sampler emits this `mouse-update` payload within the wait.
bool emittedSoonBy(const test::FakeShell& shell, const std::string& payload) {
    return waitUntil([&] {
        for (const std::string& p : shell.emitted("mouse-update"))
            if (p == payload) return true;
        return false;
    });
}

// One Xvfb for the suite; the test drives it with XTest through a connection of its own, while the
// code under test reads it through the sources' own. That connection stays open for the whole suite:
// Xvfb resets itself whenever its last client leaves, and refuses connections while it does.
class X11InputSourcesTest : public testing::Test {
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
        pointer_ = createX11PointerSource(server_->name().c_str());
        keyboard_ = createX11KeyboardSource(server_->name().c_str(), PrivacyWatch::on);
        ASSERT_TRUE(pointer_ && keyboard_);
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
        const ::Window w = makeUnmapped(instance, windowClass, title, parent);
        map(w);
        return w;
    }
    ::Window makeUnmapped(const char* instance, const char* windowClass, const char* title, ::Window parent = 0,
                          bool overrideRedirect = false) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = overrideRedirect ? x11::kTrue : x11::kFalse;
        const ::Window w = XCreateWindow(control_, parent ? parent : DefaultRootWindow(control_), 10, 10, 200, 100, 0,
                                         CopyFromParent, InputOutput, nullptr, CWOverrideRedirect, &attributes);
        if (instance) {
            XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
            XSetClassHint(control_, w, &hint);
        }
        if (title) setTitle(w, title);
        XSync(control_, x11::kFalse);
        windows_.emplace_back(w, parent);
        return w;
    }
    void map(::Window w) {
        XMapWindow(control_, w);
        XSync(control_, x11::kFalse);
    }
    void unmap(::Window w) {
        XUnmapWindow(control_, w);
        XSync(control_, x11::kFalse);
    }
    // WM_NAME as a client writes it: bytes of the given type (STRING, COMPOUND_TEXT, UTF8_STRING).
    void setWmName(::Window w, const std::string& bytes, const char* type) {
        XChangeProperty(control_, w, XA_WM_NAME, atom(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(control_, x11::kFalse);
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
    bool promptSoon(bool expected) {
        return waitUntil([&] { return privateNow() == expected; });
    }
    // One reading, for answers that must hold at once and stay: every change the test made was
    // synced before, so the reading's round trip brings in every event it caused.
    bool privateNow() { return privateIn(*keyboard_); }
    static bool privateIn(KeyboardSource& source) {
        const std::optional<KeyboardReading> reading = source.read();
        EXPECT_TRUE(reading);
        return reading && reading->keysArePrivate;
    }
    KeyStates keysNow() {
        const std::optional<KeyboardReading> reading = keyboard_->read();
        EXPECT_TRUE(reading);
        return reading ? reading->keys : KeyStates();
    }
    PointerReading pointerNow() {
        const std::optional<PointerReading> reading = pointer_->read();
        EXPECT_TRUE(reading);
        return reading.value_or(PointerReading());
    }

    static test::Xvfb* server_;
    static Display* control_;
    std::unique_ptr<PointerSource> pointer_;
    std::unique_ptr<KeyboardSource> keyboard_;
    std::vector<std::pair<::Window, ::Window>> windows_;  // made by the test, with their parents (0: the root)
};

test::Xvfb* X11InputSourcesTest::server_ = nullptr;
Display* X11InputSourcesTest::control_ = nullptr;

TEST_F(X11InputSourcesTest, CursorIsTheRootPosition) {
    const std::pair<int, int> positions[] = {{0, 0}, {523, 12}, {1439, 899}, {720, 450}, {1, 898}};
    for (const auto& [x, y] : positions) {
        movePointer(x, y);
        const PointerReading at = pointerNow();
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
    }
}

TEST_F(X11InputSourcesTest, ButtonsComeFromThePointerMaskByButtonNumber) {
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
        // Each reading stands alone: the one after the release knows nothing of this one.
        const PointerReading at = pointerNow();
        EXPECT_EQ(std::make_tuple(at.left, at.right, at.middle), std::make_tuple(c.left, c.right, c.middle))
            << c.pressed.size();
        for (unsigned b : c.pressed) button(b, false);
    }
}

TEST_F(X11InputSourcesTest, EveryTableKeyIsReadAtItsOwnPositionAndNoOther) {
    EXPECT_TRUE(keysNow().none());
    for (size_t i = 0; i < keyTable().size(); ++i) {
        const unsigned code = static_cast<unsigned>(keyTable()[i].evdevCode) + 8;
        key(code, true);
        KeyStates only;
        only.set(i);
        EXPECT_EQ(keysNow(), only) << keyTable()[i].name;
        key(code, false);
    }
    // Right Super (the right Command key), the ISO key beside left Shift, and mute and volume.
    for (unsigned outside : {134u, 94u, 122u, 123u, 121u}) {
        key(outside, true);
        EXPECT_TRUE(keysNow().none()) << outside;
        key(outside, false);
    }
}

TEST_F(X11InputSourcesTest, TableCodesSitWhereTheUsLayoutHasTheirLegends) {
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

TEST_F(X11InputSourcesTest, MouseSamplerEmitsLeftAndRightTogetherAtThePointer) {
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    movePointer(300, 200);
    startMouseSampler(shell, watchedPointer(server_->name(), watch), nullptr);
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
TEST_F(X11InputSourcesTest, MouseSamplerConvertsWithTheFrameThePlacementPublishes) {
    DrawingMode drawingMode;  // never held here
    test::FakeShell shell;
    shell.display = DisplayQuery::found(DisplayInfo{100, 50, 2880, 1800, 2.0});
    auto& overlay = static_cast<test::FakeWindow&>(*shell.window("main"));
    overlay.pixelRatio = 2.0;
    testing::internal::CaptureStderr();
    const auto keeper = OverlayKeeper::start(shell, overlay, drawingMode);
    auto watch = std::make_shared<Watch>();
    movePointer(301, 200);
    startMouseSampler(shell, watchedPointer(server_->name(), watch), keeper->frame());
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

TEST_F(X11InputSourcesTest, KeySamplerReportsAKeyHeldAtStartOnceAndLaterKeysAsTheyComeDown) {
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    key(keycodeOf("LShift"), true);
    KeyRoute route(shell);
    startKeySampler(route, watchedKeyboard(server_->name(), watch));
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

TEST_F(X11InputSourcesTest, KeysAreNamedByPositionUnderAFrenchLayout) {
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
    KeyRoute route(shell);
    startKeySampler(route, watchedKeyboard(display, watch));
    key(markedA, true);
    EXPECT_EQ(shell.waitForEmissions("keys-pressed", 1, 3000), std::vector<std::string>{"{\"keys\":[\"Q\"]}"});
    watch->stop = true;
    ASSERT_TRUE(watch->waitDropped());
}

TEST_F(X11InputSourcesTest, WheelStepsComeSignedAndSummedFromRawButtonPresses) {
    auto steps = [&](unsigned number, int times) {
        for (int i = 0; i < times; ++i) {
            button(number, true);
            button(number, false);
        }
    };
    auto wheelNow = [&] {
        const PointerReading at = pointerNow();
        return std::make_pair(at.wheelX, at.wheelY);
    };
    // The source listens from the moment it is made, not from the first reading that asks: steps
    // the server has handled before that reading count. Button 1 goes down after them, so once it
    // shows held they have all been handled.
    steps(5, 2);
    button(1, true);
    ASSERT_TRUE(waitUntil([&] {
        ::Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        XQueryPointer(control_, DefaultRootWindow(control_), &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
        return (mask & Button1Mask) != 0;
    }));
    EXPECT_EQ(wheelNow(), std::make_pair(0, 2)) << "steps taken before the first reading";
    button(1, false);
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
        // Pressed and released by now, so only the events can tell: the reading's position query is
        // a round trip whose answer comes after every event the steps caused.
        EXPECT_EQ(wheelNow(), std::make_pair(c.dx, c.dy)) << c.presses.size();
        EXPECT_EQ(wheelNow(), std::make_pair(0, 0)) << "nothing more, nothing twice";
    }
    EXPECT_TRUE(pointer_->read());  // wheel events are no monitor changes and break nothing
}

TEST_F(X11InputSourcesTest, PasswordPromptsAreKnownByTheFocusedTopLevelsTitle) {
    EXPECT_FALSE(privateNow());  // focus follows the pointer: no window
    // Prompts by class hide keys wherever the focus is (below); these ask by their titles only.
    const ::Window askpass = makeWindow("keypad", "Keypad", "Enter PIN: ");
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    const ::Window titled = makeWindow("ssh", "Ssh", "Enter passphrase for key");
    const ::Window bare = makeWindow(nullptr, nullptr, nullptr);
    const ::Window inner = makeWindow(nullptr, nullptr, nullptr, askpass);

    const std::pair<::Window, bool> steps[] = {
        {askpass, true}, {terminal, false}, {bare, false}, {titled, true},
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
    focus(askpass);
    ASSERT_TRUE(promptSoon(true));
    destroyWindow(askpass);
    EXPECT_TRUE(promptSoon(false));
}

// A prompt may take the focus without the window manager announcing it, and a window manager may
// leave _NET_ACTIVE_WINDOW naming a window that is gone: either window being a prompt hides keys.
TEST_F(X11InputSourcesTest, TheActiveWindowOrTheInputFocusBeingAPromptHidesKeys) {
    const ::Window prompt = makeWindow("helper", "Helper", "Unlock: Password");
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    const ::Window gone = makeWindow("xterm", "XTerm", "bash");
    destroyWindow(gone);
    struct Step {
        const char* name;
        ::Window active;  // 0: not announced
        ::Window focus;
        bool hidden;
    };
    const Step steps[] = {
        {"the terminal, not announced", 0, terminal, false},
        {"the prompt announced, the focus left on the terminal", prompt, terminal, true},
        {"the terminal announced, the prompt holding the focus", terminal, prompt, true},
        {"the terminal announced and focused", terminal, terminal, false},
        {"the prompt focused, not announced", 0, prompt, true},
        {"a window that is gone announced, the prompt holding the focus", gone, prompt, true},
        {"a window that is gone announced, the terminal focused", gone, terminal, false},
        {"a window that never was announced, the prompt holding the focus", 0x3fffff, prompt, true},
        {"a window that never was announced, the terminal focused", 0x3fffff, terminal, false},
    };
    for (const Step& step : steps) {
        setActive(step.active);
        focus(step.focus);
        EXPECT_EQ(privateNow(), step.hidden) << step.name;
    }
    // An announced prompt that goes while the property still names it hides nothing any more.
    const ::Window passing = makeWindow("helper", "Helper", "Password");
    setActive(passing);
    focus(terminal);
    ASSERT_TRUE(privateNow());
    destroyWindow(passing);
    EXPECT_FALSE(privateNow());
}

TEST_F(X11InputSourcesTest, TheTitleIsReadFromWmNameWhenNetWmNameIsEmptyInWhateverTypeItWasWritten) {
    const ::Window window = makeWindow("xterm", "XTerm", "");
    focus(window);
    ASSERT_FALSE(privateNow());
    // COMPOUND_TEXT as Xlib writes it for a title in Cyrillic.
    char russian[] = "Пароль:";
    char* list[] = {russian};
    XTextProperty compound{};
    ASSERT_EQ(Xutf8TextListToTextProperty(control_, list, 1, XCompoundTextStyle, &compound), 0);
    const std::string compoundBytes(reinterpret_cast<const char*>(compound.value), compound.nitems);
    XFree(compound.value);
    ASSERT_EQ(compoundBytes.find("Пароль"), std::string::npos) << "not UTF-8 in disguise";

    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        bool hidden;
    };
    const Case cases[] = {
        {"ASCII", "Password:", "STRING", true},
        {"Latin-1, as STRING is", "Contrase\xf1" "a:", "STRING", true},
        {"compound text", compoundBytes, "COMPOUND_TEXT", true},
        {"UTF-8", "Mật khẩu", "UTF8_STRING", true},
        {"no question", "bash", "STRING", false},
    };
    for (const Case& c : cases) {
        setWmName(window, c.bytes, c.type);
        EXPECT_EQ(privateNow(), c.hidden) << c.name;
    }
    // A title in _NET_WM_NAME is the one that counts.
    setWmName(window, "Password:", "STRING");
    setTitle(window, "bash");
    EXPECT_FALSE(privateNow());
    XDeleteProperty(control_, window, atom("_NET_WM_NAME"));
    XSync(control_, x11::kFalse);
    EXPECT_TRUE(privateNow()) << "no _NET_WM_NAME at all";
}

// Lockers never take the focus through a window manager, and a prompt may leave the focus on the
// terminal that asked: a mapped window of a prompt's or a locker's class hides keys by itself.
TEST_F(X11InputSourcesTest, AMappedPromptOrLockerHidesKeysWhereverTheFocusIs) {
    // Mapped before a source is made: found by its first reading of the screen; mapped after,
    // before its first reading: heard by the watch the source started when it was made.
    const ::Window kwallet = makeWindow("kwalletd6", "kwalletd6", "KDE Wallet Service");
    const auto early = createX11KeyboardSource(server_->name().c_str(), PrivacyWatch::on);
    ASSERT_TRUE(early);
    EXPECT_TRUE(privateIn(*early)) << "a prompt mapped before the source was made";
    destroyWindow(kwallet);
    const auto waiting = createX11KeyboardSource(server_->name().c_str(), PrivacyWatch::on);
    ASSERT_TRUE(waiting);
    const ::Window askpass = makeWindow("ssh-askpass", "Ssh-askpass", nullptr);
    EXPECT_TRUE(privateIn(*waiting)) << "a prompt mapped before the first reading";
    destroyWindow(askpass);
    EXPECT_FALSE(privateIn(*waiting));

    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    focus(terminal);
    ASSERT_FALSE(privateNow());

    const ::Window pinentry = makeUnmapped("pinentry-gtk-2", "Pinentry-gtk-2", "PIN entry");
    EXPECT_FALSE(privateNow()) << "not mapped yet";
    map(pinentry);
    EXPECT_TRUE(privateNow()) << "mapped, the focus on the terminal";
    unmap(pinentry);
    EXPECT_FALSE(privateNow()) << "unmapped";
    map(pinentry);
    ASSERT_TRUE(privateNow());
    destroyWindow(pinentry);
    EXPECT_FALSE(privateNow()) << "destroyed";

    // An override-redirect locker, as i3lock makes it.
    const ::Window locker = makeUnmapped("i3lock", "i3lock", nullptr, 0, /*overrideRedirect=*/true);
    map(locker);
    EXPECT_TRUE(privateNow()) << "a locker";
    destroyWindow(locker);
    EXPECT_FALSE(privateNow());

    // A frame of a reparenting window manager, unnamed, holding a wrapper that holds the client.
    const ::Window frame = makeUnmapped(nullptr, nullptr, nullptr);
    const ::Window wrapper = makeWindow(nullptr, nullptr, nullptr, frame);
    const ::Window client = makeWindow("gcr-prompter", "Gcr-prompter", "Unlock", wrapper);
    EXPECT_FALSE(privateNow()) << "the frame not mapped yet";
    map(frame);
    EXPECT_TRUE(privateNow()) << "a prompt two levels down a mapped frame";
    unmap(frame);
    EXPECT_FALSE(privateNow()) << "the frame unmapped";
    unmap(client);
    map(frame);
    EXPECT_FALSE(privateNow()) << "the client withdrawn inside a mapped frame";

    // A client taken into a frame that was mapped already.
    const ::Window later = makeUnmapped("ssh-askpass", "Ssh-askpass", nullptr);
    XReparentWindow(control_, later, wrapper, 0, 0);
    XMapWindow(control_, later);
    XSync(control_, x11::kFalse);
    EXPECT_TRUE(privateNow()) << "a prompt reparented into a mapped frame";
    // A client given back to the root, mapped.
    XReparentWindow(control_, later, DefaultRootWindow(control_), 0, 0);
    XSync(control_, x11::kFalse);
    EXPECT_TRUE(privateNow()) << "the prompt back on the root";
    destroyWindow(later);
    EXPECT_FALSE(privateNow());
    destroyWindow(frame);
}

// A display of two X screens: a prompt opened on the second (DISPLAY=:N.1) hides keys as one on
// the first does, whether it has the focus, is announced on its screen's root, or is just mapped.
TEST(X11SecondScreen, APromptOnTheOtherScreenOfTheDisplayHidesKeys) {
    test::Xvfb server(2);
    ASSERT_TRUE(server.running());
    Display* second = XOpenDisplay((server.name() + ".1").c_str());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(ScreenCount(second), 2);
    const ::Window root = RootWindow(second, 1);
    const auto make = [&](const char* instance, const char* title) {
        const ::Window w = XCreateSimpleWindow(second, root, 10, 10, 200, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(instance)};
        XSetClassHint(second, w, &hint);
        XChangeProperty(second, w, XInternAtom(second, "_NET_WM_NAME", x11::kFalse),
                        XInternAtom(second, "UTF8_STRING", x11::kFalse), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
        XMapWindow(second, w);
        XSync(second, x11::kFalse);
        return w;
    };
    const auto keyboard = createX11KeyboardSource(server.name().c_str(), PrivacyWatch::on);
    ASSERT_TRUE(keyboard);
    const auto privateNow = [&] {
        const std::optional<KeyboardReading> reading = keyboard->read();
        EXPECT_TRUE(reading);
        return reading && reading->keysArePrivate;
    };

    const ::Window terminal = make("xterm", "bash");
    XSetInputFocus(second, terminal, RevertToPointerRoot, CurrentTime);
    XSync(second, x11::kFalse);
    EXPECT_FALSE(privateNow()) << "an ordinary window focused on the second screen";

    const ::Window prompt = make("helper", "Enter passphrase");
    XSetInputFocus(second, prompt, RevertToPointerRoot, CurrentTime);
    XSync(second, x11::kFalse);
    EXPECT_TRUE(privateNow()) << "a prompt focused on the second screen";

    XSetInputFocus(second, terminal, RevertToPointerRoot, CurrentTime);
    XChangeProperty(second, root, XInternAtom(second, "_NET_ACTIVE_WINDOW", x11::kFalse), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&prompt), 1);
    XSync(second, x11::kFalse);
    EXPECT_TRUE(privateNow()) << "a prompt announced by the second screen's window manager";
    XDeleteProperty(second, root, XInternAtom(second, "_NET_ACTIVE_WINDOW", x11::kFalse));
    XDestroyWindow(second, prompt);
    XSync(second, x11::kFalse);
    EXPECT_FALSE(privateNow());

    const ::Window askpass = make("ksshaskpass", "Ksshaskpass");
    EXPECT_TRUE(privateNow()) << "an askpass mapped on the second screen, the focus elsewhere";
    XDestroyWindow(second, askpass);
    XSync(second, x11::kFalse);
    EXPECT_FALSE(privateNow());
    XCloseDisplay(second);
}

// A client that grabs the keyboard gets every key whatever has the focus: pinentry and ssh-askpass
// do that with the focus left on the terminal, lockers with no announced window at all.
TEST_F(X11InputSourcesTest, AnotherClientsKeyboardGrabHidesKeys) {
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    focus(terminal);
    ASSERT_FALSE(privateNow());
    Display* other = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window dialog = XCreateSimpleWindow(other, DefaultRootWindow(other), 300, 300, 100, 50, 0, 0, 0);
    XMapWindow(other, dialog);
    XSync(other, x11::kFalse);
    ASSERT_FALSE(privateNow()) << "an unnamed window alone hides nothing";

    for (::Window grabWindow : {dialog, DefaultRootWindow(other)}) {
        ASSERT_EQ(XGrabKeyboard(other, grabWindow, x11::kFalse, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        XSync(other, x11::kFalse);
        EXPECT_TRUE(privateNow()) << "grabbed on " << (grabWindow == dialog ? "its window" : "the root");
        EXPECT_TRUE(privateNow()) << "and still";
        XUngrabKeyboard(other, CurrentTime);
        XSync(other, x11::kFalse);
        EXPECT_FALSE(privateNow()) << "released";
    }
    // The probe takes nothing: the grab stays free for anyone, and the focus stayed where it was.
    ASSERT_EQ(XGrabKeyboard(other, dialog, x11::kFalse, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, x11::kFalse);
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(control_, &focused, &revert);
    EXPECT_EQ(focused, terminal);
    XCloseDisplay(other);
}

// Our shortcut service's key grab activates at a press of its key and ends a moment later; a grab
// that begins while a shortcut key is held is taken for it, one there before is not.
TEST_F(X11InputSourcesTest, AGrabBegunWhileAShortcutKeyIsHeldIsTakenForOurOwn) {
    Display* other = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(other, nullptr);
    auto grab = [&](bool on) {
        if (on)
            ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), x11::kFalse, GrabModeAsync, GrabModeAsync,
                                    CurrentTime),
                      GrabSuccess);
        else
            XUngrabKeyboard(other, CurrentTime);
        XSync(other, x11::kFalse);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool hidden;
    };
    const Step steps[] = {
        {"nothing held, nothing grabbed", [] {}, false},
        {"F1 down", [&] { key(keycodeOf("F1"), true); }, false},
        {"a grab begins while F1 is held", [&] { grab(true); }, false},
        {"and lasts while F1 is held", [] {}, false},
        {"F1 released under the grab", [&] { key(keycodeOf("F1"), false); }, true},
        {"F2 pressed under a grab that was there before", [&] { key(keycodeOf("F2"), true); }, true},
        {"F2 released", [&] { key(keycodeOf("F2"), false); }, true},
        {"the grab ends", [&] { grab(false); }, false},
        {"an ordinary key held", [&] { key(keycodeOf("A"), true); }, false},
        {"a grab begins while only A is held", [&] { grab(true); }, true},
        {"the grab ends", [&] { grab(false); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(privateNow(), step.hidden) << step.name;
    }
    XCloseDisplay(other);
}

// The keys whose grab is taken for our own are the keys the shortcut service holds now, as the
// program wires them: a key the user chose counts while the service holds it, a function key it
// does not hold counts for nothing, and one given back is another program's again.
TEST_F(X11InputSourcesTest, AGrabBegunWhileAChosenKeyIsHeldIsOursWhileTheServiceHoldsThatKey) {
    auto grabs = std::make_shared<x11::OwnGrabs>();
    std::atomic<int> presses{0};
    auto created = createX11GlobalShortcuts(
        server_->name(),
        [&](const Shortcut&, ShortcutState state) {
            if (state == ShortcutState::Pressed) ++presses;
        },
        grabs);
    ASSERT_TRUE(created) << created.error();
    const std::unique_ptr<GlobalShortcuts> service = created.takeValue();
    keyboard_ = createX11KeyboardSource(server_->name().c_str(), PrivacyWatch::on, grabs);
    ASSERT_TRUE(keyboard_);
    const Shortcut chosen{"S", ModControl | ModAlt};
    ASSERT_TRUE(service->registerShortcut(chosen));

    Display* other = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(other, nullptr);
    auto grab = [&](bool on) {
        if (on)
            ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), x11::kFalse, GrabModeAsync, GrabModeAsync,
                                    CurrentTime),
                      GrabSuccess);
        else
            XUngrabKeyboard(other, CurrentTime);
        XSync(other, x11::kFalse);
    };
    // The chosen combination, pressed as the user does; the service has ended its own activated
    // grab once it reported the press.
    auto pressChosen = [&] {
        const int before = presses;
        key(keycodeOf("LControl"), true);
        key(keycodeOf("LOption"), true);
        key(keycodeOf("S"), true);
        ASSERT_TRUE(waitUntil([&] { return presses > before; })) << "the service heard Ctrl+Alt+S";
    };
    auto releaseChosen = [&] {
        for (const char* name : {"S", "LOption", "LControl"}) key(keycodeOf(name), false);
    };

    ASSERT_FALSE(privateNow());
    pressChosen();
    EXPECT_FALSE(privateNow()) << "Ctrl+Alt+S held";
    grab(true);
    EXPECT_FALSE(privateNow()) << "a grab begun while the chosen key is held is taken for ours";
    releaseChosen();
    EXPECT_TRUE(privateNow()) << "the chosen key released under the grab";
    grab(false);
    EXPECT_FALSE(privateNow());

    key(keycodeOf("F1"), true);
    grab(true);
    EXPECT_TRUE(privateNow()) << "F1, which the service does not hold, is no key of ours";
    grab(false);
    key(keycodeOf("F1"), false);
    EXPECT_FALSE(privateNow());

    ASSERT_TRUE(service->unregisterShortcut(chosen));
    key(keycodeOf("LControl"), true);
    key(keycodeOf("LOption"), true);
    key(keycodeOf("S"), true);
    grab(true);
    EXPECT_TRUE(privateNow()) << "a key given back is no key of ours either";
    grab(false);
    releaseChosen();
    XCloseDisplay(other);
}

TEST_F(X11InputSourcesTest, TheTopLevelIsTheWindowMarkedWithWmStateElseTheChildOfTheRoot) {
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

TEST_F(X11InputSourcesTest, KeySamplerSendsNothingWhileAPromptHasTheKeyboard) {
    const ::Window terminal = makeWindow("xterm", "XTerm", "bash");
    focus(terminal);
    test::FakeShell shell;
    auto watch = std::make_shared<Watch>();
    KeyRoute route(shell);
    startKeySampler(route, watchedKeyboard(server_->name(), watch));
    auto pollsPass = [&](int n) {
        const int seen = watch->polls;
        return waitUntil([&] { return watch->polls >= seen + n; });
    };
    key(keycodeOf("A"), true);
    ASSERT_EQ(shell.waitForEmissions("keys-pressed", 1, 3000).size(), 1u);
    key(keycodeOf("A"), false);
    ASSERT_EQ(shell.waitForEmissions("keys-down", 2, 3000).size(), 2u);
    const ::Window prompt = makeWindow("pinentry", "Pinentry", "PIN entry");
    focus(prompt);
    ASSERT_TRUE(pollsPass(2));
    for (const char* name : {"S", "E", "C", "R", "E", "T"}) {
        key(keycodeOf(name), true);
        ASSERT_TRUE(pollsPass(2));
        key(keycodeOf(name), false);
    }
    key(keycodeOf("Enter"), true);  // closes the prompt, and is still held when focus leaves
    ASSERT_TRUE(pollsPass(2));
    destroyWindow(prompt);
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

TEST(X11InputSourcesTrust, AnUnreachableServerGivesNoSourceAndTheSamplersStaySilent) {
    // No server listens on this display number: Xvfb's helper starts at 200.
    const std::string nowhere = ":199";
    EXPECT_EQ(createX11PointerSource(nowhere.c_str()), nullptr);
    EXPECT_EQ(createX11KeyboardSource(nowhere.c_str(), PrivacyWatch::on), nullptr);

    test::FakeShell shell;
    auto mouse = std::make_shared<Watch>();
    auto keys = std::make_shared<Watch>();
    testing::internal::CaptureStderr();
    startMouseSampler(shell, watchedPointer(nowhere, mouse), nullptr);
    KeyRoute route(shell);
    startKeySampler(route, watchedKeyboard(nowhere, keys));
    EXPECT_TRUE(mouse->waitDropped());
    EXPECT_TRUE(keys->waitDropped());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shell.records().empty());
}

TEST(X11InputSourcesServerGone, SamplersEndQuietlyAndTheProcessGoesOn) {
    test::Xvfb server;
    ASSERT_TRUE(server.running());
    test::FakeShell shell;
    auto mouse = std::make_shared<Watch>();
    auto keys = std::make_shared<Watch>();
    testing::internal::CaptureStderr();
    startMouseSampler(shell, watchedPointer(server.name(), mouse), nullptr);
    KeyRoute route(shell);
    startKeySampler(route, watchedKeyboard(server.name(), keys));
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
