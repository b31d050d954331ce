#include "platform/x11/window_roles.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/x11/xlib.h"
#include <X11/Xatom.h>

using namespace glintdeck;
using glintdeck::test::Xvfb;

namespace {

// The functions under test reach the server named by $DISPLAY, as the program's do.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        if (const char* old = std::getenv("DISPLAY")) old_ = old;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() {
        if (old_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", old_.c_str(), 1);
    }

private:
    std::string old_;
};

::Window mappedWindow(Display* display, bool overrideRedirect) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? x11::kTrue : x11::kFalse;
    const ::Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, CopyFromParent,
                                          InputOutput, nullptr, CWOverrideRedirect, &attributes);
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window;
}

// A server timestamp, as a window manager learns it: the time of a property change it made.
Time serverTime(Display* display, ::Window window) {
    const Atom stamp = XInternAtom(display, "GLINTDECK_TEST_STAMP", x11::kFalse);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    do XWindowEvent(display, window, PropertyChangeMask, &event);
    while (event.xproperty.atom != stamp);
    return event.xproperty.time;
}

::Window focusOf(Display* display) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

} // namespace

TEST(X11WindowRoles, TheOverlayKeepsTheKeyboardAgainstAFocusChangeStampedBeforeItTookIt) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    Display* manager = XOpenDisplay(server.name().c_str());
    ASSERT_NE(manager, nullptr);
    const ::Window client = mappedWindow(manager, false);
    const ::Window overlay = mappedWindow(manager, true);

    // The manager focuses its client with the last time it knows, as it does again whenever a
    // hotkey's grab starts.
    const Time known = serverTime(manager, client);
    XSetInputFocus(manager, client, RevertToParent, known);
    ASSERT_EQ(focusOf(manager), client);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // server times count milliseconds

    ASSERT_TRUE(focusX11OverlayWindow(overlay).ok());
    EXPECT_EQ(focusOf(manager), overlay);
    XSetInputFocus(manager, client, RevertToParent, known);
    EXPECT_EQ(focusOf(manager), overlay) << "the manager's refocus, stamped earlier, is ignored";

    XCloseDisplay(manager);
}

TEST(X11WindowRoles, AWindowThatIsGoneCannotTakeTheKeyboard) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    EXPECT_EQ(focusX11OverlayWindow(0x3fffff0).error(), "the overlay's window cannot take the keyboard: X error 3");
}
