#include "x11/window_roles.h"
#include "xvfb.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "x11/xlib.h"
#include <X11/Xatom.h>

using namespace glintdeck;
using glintdeck::test::Xvfb;

namespace {

// The functions under test reach the server named by $DISPLAY, as the program's do.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("DISPLAY")) old_ = old;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() {
        // An empty old_ stands for a variable that was not set, so it is removed again.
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
    // Selected before mapping, or MapNotify could go unreported and the loop below would wait
    // forever. PropertyChangeMask is for serverTime, which needs it on this same connection.
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, window);
    XEvent event;
    // Blocks until the window is mapped, dropping other structure events; X refuses focus to a
    // window that is not viewable with BadMatch.
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window;
}

// A server timestamp, as a window manager learns it: the time of a property change it made.
Time serverTime(Display* display, ::Window window) {
    const Atom stamp = XInternAtom(display, "GLINTDECK_TEST_STAMP", x11::kFalse);
    // Writing zero bytes still produces a PropertyNotify, and that event carries the server's
    // clock.
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    // Changes to other properties of the window are skipped by comparing the atom.
    do XWindowEvent(display, window, PropertyChangeMask, &event);
    while (event.xproperty.atom != stamp);
    return event.xproperty.time;
}

::Window focusOf(Display* display) {
    ::Window focus = 0;
    int revert = 0;
    // This waits for a reply, so the server has handled every earlier request on this connection,
    // including a preceding XSetInputFocus.
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// The names of a window's atom-list property, in order.
std::vector<std::string> atomNames(Display* display, ::Window window, const char* property) {
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 atoms. A missing property also returns Success, but with no data, and so
    // gives an empty list.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, x11::kFalse), 0, 64, x11::kFalse, XA_ATOM,
                           &type, &format, &n, &after, &data) == Success &&
        data) {
        // Xlib hands format 32 items over as longs, even where a long has 64 bits.
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < n; ++i) {
            char* name = XGetAtomName(display, static_cast<Atom>(atoms[i]));
            names.emplace_back(name);
            XFree(name);
        }
    }
    if (data) XFree(data);
    return names;
}

void setAtomNames(Display* display, ::Window window, const char* property, const std::vector<std::string>& names) {
    std::vector<Atom> atoms;
    for (const std::string& name : names) atoms.push_back(XInternAtom(display, name.c_str(), x11::kFalse));
    XChangeProperty(display, window, XInternAtom(display, property, x11::kFalse), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    // Makes sure the server holds the new list before another connection reads it.
    XSync(display, x11::kFalse);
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

    X11FocusBefore before;
    ASSERT_TRUE(focusX11OverlayWindow(overlay, before).ok());
    EXPECT_EQ(focusOf(manager), overlay);
    XSetInputFocus(manager, client, RevertToParent, known);
    EXPECT_EQ(focusOf(manager), overlay) << "the manager's refocus, stamped earlier, is ignored";

    XCloseDisplay(manager);
}

TEST(X11WindowRoles, AWindowThatIsGoneCannotTakeTheKeyboard) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    X11FocusBefore before;
    EXPECT_EQ(focusX11OverlayWindow(0x3fffff0, before).error(), "the overlay's window cannot take the keyboard: X error 3");
}

// No window manager hands the keyboard on from the unmanaged overlay: the program gives it back to
// what had it, unless something took it meanwhile or the window went.
TEST(X11WindowRoles, TheKeyboardGoesBackToWhatHadItBeforeTheOverlayTookIt) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    Display* user = XOpenDisplay(server.name().c_str());
    ASSERT_NE(user, nullptr);
    const ::Window editor = mappedWindow(user, false);
    const ::Window other = mappedWindow(user, false);
    const ::Window overlay = mappedWindow(user, true);
    const auto focus = [&](::Window w) {
        XSetInputFocus(user, w, RevertToParent, CurrentTime);
        XSync(user, x11::kFalse);
    };
    struct Case {
        const char* what;
        ::Window before;                    // the focus when the overlay takes it
        std::function<void()> meanwhile;    // while the overlay has it
        ::Window after;                     // the focus once it was given back
        bool takenAgain = false;            // the overlay takes the keyboard a second time while it has it
    };
    const Case cases[] = {
        {"the window the user typed into", editor, [] {}, editor},
        {"a fresh server's focus, the window under the pointer", PointerRoot, [] {}, PointerRoot},
        {"taken again while held, as i3 makes it: the first window still", editor, [] {}, editor, true},
        {"another window took it meanwhile", editor, [&] { focus(other); }, other},
        {"the window went meanwhile", other, [&] {
             XUnmapWindow(user, other);
             XSync(user, x11::kFalse);
         }, PointerRoot},
    };
    for (const Case& c : cases) {
        focus(c.before);
        X11FocusBefore before;
        ASSERT_TRUE(focusX11OverlayWindow(overlay, before).ok()) << c.what;
        ASSERT_EQ(focusOf(user), overlay) << c.what;
        // Taken again while held: a later call keeps what was before the first.
        if (c.takenAgain) {
            ASSERT_TRUE(focusX11OverlayWindow(overlay, before).ok()) << c.what;
        }
        c.meanwhile();
        EXPECT_TRUE(returnX11Focus(overlay, before).ok()) << c.what;
        EXPECT_EQ(focusOf(user), c.after) << c.what;
        EXPECT_TRUE(returnX11Focus(overlay, before).ok()) << c.what << ": a second call changes nothing";
        EXPECT_EQ(focusOf(user), c.after) << c.what;
    }
    XCloseDisplay(user);
}

TEST(X11WindowRoles, TheOverlayIsMarkedOutOfWindowListsAndAsADesktopWindowAheadOfTheToolkitsTypes) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);

    struct Case {
        const char* what;
        std::vector<std::string> states, types, wantStates, wantTypes;
    };
    // The wanted lists fix the order too: states already present keep their places and missing
    // ones are appended, so SKIP_PAGER alone becomes SKIP_PAGER, SKIP_TASKBAR. For types the
    // desktop type goes first and the rest keep their order, so NORMAL, DESKTOP becomes DESKTOP,
    // NORMAL.
    const Case cases[] = {
        {"a window with no marks", {}, {}, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
         {"_NET_WM_WINDOW_TYPE_DESKTOP"}},
        // What Qt writes for the overlay, a frameless on-top tool window.
        {"the toolkit's own marks",
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP"},
         {"_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_NORMAL"},
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
         {"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
          "_NET_WM_WINDOW_TYPE_NORMAL"}},
        // Readers take the first type they know: the desktop type moves ahead of a normal one.
        {"marks partly there already",
         {"_NET_WM_STATE_SKIP_PAGER"},
         {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP"},
         {"_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"},
         {"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NORMAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        // An empty list leaves the property absent instead of writing an empty one.
        if (!c.states.empty()) setAtomNames(display, window, "_NET_WM_STATE", c.states);
        if (!c.types.empty()) setAtomNames(display, window, "_NET_WM_WINDOW_TYPE", c.types);
        // The window must exist on the server before another connection names it; without marks to
        // set, nothing above has flushed its creation.
        XSync(display, x11::kFalse);

        ASSERT_TRUE(markX11OverlayWindow(window).ok());
        EXPECT_EQ(atomNames(display, window, "_NET_WM_STATE"), c.wantStates);
        EXPECT_EQ(atomNames(display, window, "_NET_WM_WINDOW_TYPE"), c.wantTypes);
        // Marked again, as every overlay made later is: nothing doubles.
        ASSERT_TRUE(markX11OverlayWindow(window).ok());
        EXPECT_EQ(atomNames(display, window, "_NET_WM_STATE"), c.wantStates);
        EXPECT_EQ(atomNames(display, window, "_NET_WM_WINDOW_TYPE"), c.wantTypes);
        XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
}

TEST(X11WindowRoles, AWindowThatIsGoneCannotBeMarked) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    // The failed request comes back as an error result, not through Xlib's default handler, which
    // would end the test process.
    EXPECT_EQ(markX11OverlayWindow(0x3fffff0).error(), "the overlay's window cannot be marked: X error 3");
}

namespace {

::Window windowAt(Display* display, ::Window parent, int x, int y, unsigned w, unsigned h, unsigned border,
                  bool overrideRedirect) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? x11::kTrue : x11::kFalse;
    return XCreateWindow(display, parent, x, y, w, h, border, CopyFromParent, InputOutput, nullptr, CWOverrideRedirect,
                         &attributes);
}

// The rectangles of one of a window's shapes, and whether that shape is set (else it is the
// window's own area).
struct Shape {
    bool set = false;
    std::vector<XRectangle> rectangles;
    bool covers(int x, int y) const {
        return std::any_of(rectangles.begin(), rectangles.end(), [&](const XRectangle& r) {
            return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
        });
    }
};

Shape shapeOf(Display* display, ::Window window, int kind) {
    Shape shape;
    int boundingShaped = 0, clipShaped = 0, bx = 0, by = 0, cx = 0, cy = 0;
    unsigned int bw = 0, bh = 0, cw = 0, ch = 0;
    XShapeQueryExtents(display, window, &boundingShaped, &bx, &by, &bw, &bh, &clipShaped, &cx, &cy, &cw, &ch);
    shape.set = kind == ShapeBounding ? boundingShaped != 0 : true;
    int count = 0, ordering = 0;
    if (XRectangle* rectangles = XShapeGetRectangles(display, window, kind, &count, &ordering)) {
        shape.rectangles.assign(rectangles, rectangles + count);
        XFree(rectangles);
    }
    return shape;
}

} // namespace

// A window in front is cut out of the overlay's bounding shape where its frame (border included)
// lies, in the overlay's own coordinates: out of each overlay it crosses, of one monitor each.
// Hidden or gone windows cut nothing; with none left the overlay is unshaped, whole again. Its
// empty input shape, which lets clicks through, stays empty all along.
TEST(X11WindowRoles, TheWindowsInFrontAreCutOutOfTheOverlaysShapeAndTheOverlayIsWholeAgainWithout) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    DisplayVariable variable(server.name());
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    const ::Window root = DefaultRootWindow(display);

    // Two monitors side by side, 400 pixels wide each, an overlay over each.
    const ::Window left = windowAt(display, root, 0, 0, 400, 300, 0, true);
    const ::Window right = windowAt(display, root, 400, 0, 400, 300, 0, true);
    // A frame with a border of 2 across the edge of the monitors (350..453 across, 40..93 down with
    // its border), the client inside it; a window that is not shown; a gone one.
    const ::Window frame = windowAt(display, root, 350, 40, 100, 50, 2, false);
    const ::Window client = windowAt(display, frame, 0, 10, 100, 40, 0, false);
    const ::Window hidden = windowAt(display, root, 10, 10, 50, 50, 0, false);
    for (::Window w : {left, right, client, frame}) XMapWindow(display, w);
    for (::Window overlay : {left, right})
        XShapeCombineRectangles(display, overlay, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XSync(display, x11::kFalse);

    const std::vector<std::uintptr_t> fronts{client, hidden, 0x3fffff0};
    for (::Window overlay : {left, right}) {
        const Status cut = cutX11OverlayAround(overlay, fronts);
        ASSERT_TRUE(cut.ok()) << cut.error();
    }
    struct Point {
        ::Window overlay;
        int x, y;
        bool painted;
        const char* what;
    };
    const Point points[] = {
        {left, 349, 60, true, "left of the frame"},
        {left, 350, 60, false, "the frame's border"},
        {left, 399, 40, false, "the frame's top edge, at the monitor's edge"},
        {left, 380, 39, true, "above the frame"},
        {left, 380, 94, true, "below the frame"},
        {left, 20, 20, true, "where the hidden window is"},
        {right, 0, 60, false, "the frame across the monitors' edge"},
        {right, 53, 93, false, "the frame's bottom right corner"},
        {right, 54, 60, true, "right of the frame"},
        {right, 200, 200, true, "far from the frame"},
    };
    for (const Point& p : points) {
        const Shape bounding = shapeOf(display, p.overlay, ShapeBounding);
        EXPECT_TRUE(bounding.set);
        EXPECT_EQ(bounding.covers(p.x, p.y), p.painted) << p.what;
    }

    // The frame moves off the right monitor: the right overlay is whole again, the cut follows.
    XMoveWindow(display, frame, 100, 100);
    XSync(display, x11::kFalse);
    for (::Window overlay : {left, right}) ASSERT_TRUE(cutX11OverlayAround(overlay, fronts).ok());
    EXPECT_FALSE(shapeOf(display, right, ShapeBounding).set) << "nothing in front of it";
    EXPECT_FALSE(shapeOf(display, left, ShapeBounding).covers(150, 120)) << "cut where the frame went";
    EXPECT_TRUE(shapeOf(display, left, ShapeBounding).covers(380, 60)) << "painted where it was";

    // Hidden, then with no window in front: whole again.
    XUnmapWindow(display, frame);
    XSync(display, x11::kFalse);
    ASSERT_TRUE(cutX11OverlayAround(left, fronts).ok());
    EXPECT_FALSE(shapeOf(display, left, ShapeBounding).set) << "a hidden window cuts nothing";
    XMapWindow(display, frame);
    XSync(display, x11::kFalse);
    ASSERT_TRUE(cutX11OverlayAround(left, fronts).ok());
    ASSERT_TRUE(shapeOf(display, left, ShapeBounding).set);
    ASSERT_TRUE(cutX11OverlayAround(left, {}).ok());
    EXPECT_FALSE(shapeOf(display, left, ShapeBounding).set) << "whole, following its size again";

    for (::Window overlay : {left, right})
        EXPECT_TRUE(shapeOf(display, overlay, ShapeInput).rectangles.empty()) << "still click-through";
    EXPECT_FALSE(cutX11OverlayAround(0x3fffff0, fronts).ok()) << "no overlay to cut";
    XCloseDisplay(display);
}
