#include "shell/qt_internals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Xlib's headers define KeyPress and ButtonPress as macros, so Qt's names for them are taken first.
namespace {
constexpr QEvent::Type kQtKeyPress = QEvent::KeyPress;
constexpr QEvent::Type kQtButtonPress = QEvent::MouseButtonPress;
} // namespace

#include <X11/extensions/shape.h>
#include "x11/xlib.h"
#include <X11/Xatom.h>

// Each case holds one of the toolkit's undocumented behaviours that qt_internals names, on the Qt
// this machine has: the behaviour itself where a case can show it (what Qt does without the
// mend), then what the mend makes of it. A case that fails here after a change of Qt names the
// entry to read again.

using namespace glintdeck;

namespace {

// Runs the event loop until `done` holds or two seconds pass; Qt's requests reach the server as
// its loop runs, and the server's answers come back through it.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets whatever Qt has queued reach the server and come back.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class QtInternalsTest : public ::testing::Test {
protected:
    void SetUp() override { display_ = XOpenDisplay(nullptr); ASSERT_NE(display_, nullptr); }
    void TearDown() override { XCloseDisplay(display_); }

    // A window's atom-list property, by name, in order.
    std::vector<std::string> atoms(WId window, const char* property) {
        std::vector<std::string> names;
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, property, x11::kFalse), 0, 64, x11::kFalse,
                               XA_ATOM, &type, &format, &n, &after, &data) == Success &&
            data) {
            const auto* list = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < n; ++i) {
                char* name = XGetAtomName(display_, list[i]);
                names.emplace_back(name);
                XFree(name);
            }
            XFree(data);
        }
        return names;
    }

    // The rectangles of a window's shape of that kind (ShapeInput, ShapeBounding); an unshaped
    // window has one, its whole area.
    int shapeRectangles(WId window, int kind) {
        int count = -1, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display_, window, kind, &count, &ordering);
        if (rectangles) XFree(rectangles);
        return count;
    }

    Display* display_ = nullptr;
};

bool hasAtom(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

constexpr const char* kDesktopType = "_NET_WM_WINDOW_TYPE_DESKTOP";

// Qt 6.4.2, 6.8.2 and 6.11.2: a change of flags writes _NET_WM_WINDOW_TYPE afresh from the flags
// and the private property, dropping what anyone else wrote there.
TEST_F(QtInternalsTest, AChangeOfFlagsKeepsTheDesktopTypeOnlyWhenThePrivatePropertyHoldsIt) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept in the property" : "written by hand only");
        QWindow window;
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        window.resize(200, 100);
        if (kept) qt_internals::keepDesktopWindowType(window);
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));
        const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", x11::kFalse);
        const Atom desktop = XInternAtom(display_, kDesktopType, x11::kFalse);
        XChangeProperty(display_, window.winId(), type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&desktop), 1);
        XSync(display_, x11::kFalse);

        window.setFlags(window.flags() | Qt::WindowStaysOnTopHint);
        settle();
        EXPECT_EQ(hasAtom(atoms(window.winId(), "_NET_WM_WINDOW_TYPE"), kDesktopType), kept);
    }
}

// Qt 6.4.2, 6.8.2 and 6.11.2: setWindowFlags hides a shown widget and makes its native window
// anew; the live change keeps the same mapped window and applies the flag to it.
TEST_F(QtInternalsTest, AFlagChangedLiveKeepsTheMappedWindowAndItsNewInputShapeHolds) {
    QWidget rebuilt;
    rebuilt.resize(200, 100);
    rebuilt.show();
    ASSERT_TRUE(waitFor([&] { return rebuilt.windowHandle() && rebuilt.windowHandle()->isExposed(); }));
    rebuilt.setWindowFlags(rebuilt.windowFlags() | Qt::WindowTransparentForInput);
    EXPECT_FALSE(rebuilt.isVisible()) << "setWindowFlags no longer hides the widget: the live change may be needless";

    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    const WId id = widget.winId();
    ASSERT_GT(shapeRectangles(id, ShapeInput), 0);

    qt_internals::setWindowFlagLive(widget, Qt::WindowTransparentForInput, true);
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(widget.winId(), id);
    EXPECT_TRUE(waitFor([&] { return shapeRectangles(id, ShapeInput) == 0; })) << "the input shape did not empty";

    qt_internals::setWindowFlagLive(widget, Qt::WindowTransparentForInput, false);
    EXPECT_TRUE(waitFor([&] { return shapeRectangles(id, ShapeInput) > 0; })) << "the input shape did not come back";
    EXPECT_EQ(widget.winId(), id);
}

// Qt 6.4.2, 6.8.2 and 6.11.2: Qt sets the empty input shape only when the flag changes in its own
// memory, so a shape the server holds otherwise (a window made again under it, as when a
// compositor starts) stays until the flag goes off and on.
TEST_F(QtInternalsTest, TheEmptyInputShapeIsSetAgainOnlyWhenTheFlagGoesOffAndOn) {
    QWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));
    const WId id = window.winId();
    ASSERT_TRUE(waitFor([&] { return shapeRectangles(id, ShapeInput) == 0; }));

    XShapeCombineMask(display_, id, ShapeInput, 0, 0, x11::kNone, ShapeSet);  // the whole window again
    XSync(display_, x11::kFalse);
    window.setFlags(window.flags());
    settle();
    EXPECT_GT(shapeRectangles(id, ShapeInput), 0) << "Qt now sets the shape with the same flags: the renewal may be needless";

    qt_internals::renewInputTransparency(window);
    EXPECT_TRUE(waitFor([&] { return shapeRectangles(id, ShapeInput) == 0; }));
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowTransparentForInput));

    QWindow taking;
    taking.setFlags(Qt::Window | Qt::FramelessWindowHint);
    taking.resize(200, 100);
    taking.show();
    ASSERT_TRUE(waitFor([&] { return taking.isExposed(); }));
    qt_internals::renewInputTransparency(taking);
    settle();
    EXPECT_FALSE(taking.flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_GT(shapeRectangles(taking.winId(), ShapeInput), 0);
}

// What the Wayland mend must never do elsewhere: on X11 a mask is the window's bounding shape and
// would cut the picture.
// Qt 6.4.2, 6.8.2 and 6.11.2: Qt's X11 window sets a bounding shape only for a mask, so one set
// beside it (the overlay cut around the window in front, QtShell::putBehindFrontWindows) outlasts
// the flag changes the overlay goes through (click-through off and on for a drawing mode, the
// renewal as it maps) and its hiding and showing again.
TEST_F(QtInternalsTest, ABoundingShapeSetBesideQtOutlastsFlagChangesAndShowingAgain) {
    QWidget widget;
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    widget.resize(200, 100);
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    const WId id = widget.winId();
    XRectangle whole{0, 0, 200, 100}, hole{50, 20, 40, 30};
    XShapeCombineRectangles(display_, id, ShapeBounding, 0, 0, &whole, 1, ShapeSet, Unsorted);
    XShapeCombineRectangles(display_, id, ShapeBounding, 0, 0, &hole, 1, ShapeSubtract, Unsorted);
    XSync(display_, x11::kFalse);
    const int cut = shapeRectangles(id, ShapeBounding);
    ASSERT_GT(cut, 1);

    qt_internals::setWindowFlagLive(widget, Qt::WindowTransparentForInput, false);
    qt_internals::setWindowFlagLive(widget, Qt::WindowTransparentForInput, true);
    qt_internals::renewInputTransparency(*widget.windowHandle());
    settle();
    EXPECT_EQ(shapeRectangles(id, ShapeBounding), cut) << "a flag change set the bounding shape";
    widget.hide();
    settle();
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.windowHandle()->isExposed(); }));
    settle();
    EXPECT_EQ(widget.winId(), id);
    EXPECT_EQ(shapeRectangles(id, ShapeBounding), cut) << "showing again set the bounding shape";
    EXPECT_EQ(shapeRectangles(id, ShapeInput), 0) << "still click-through";
}

TEST_F(QtInternalsTest, TheWaylandPassThroughLeavesAnX11WindowUncut) {
    ASSERT_FALSE(qt_internals::isWaylandPlatform());
    QWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));
    qt_internals::setWaylandInputPassThrough(window, true);
    settle();
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_GT(shapeRectangles(window.winId(), ShapeBounding), 0);
    EXPECT_GT(shapeRectangles(window.winId(), ShapeInput), 0);
}

// Records the events a watched object gets, by who saw them, in order.
class Recorder : public QObject {
public:
    Recorder(std::vector<std::string>& log, std::string who) : log_(log), who_(std::move(who)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == kQtKeyPress) log_.push_back(who_ + " key");
        if (event->type() == kQtButtonPress) log_.push_back(who_ + " press");
        return false;
    }

private:
    std::vector<std::string>& log_;
    std::string who_;
};

// Qt 6.4.2, 6.8.2 and 6.11.2: the native window of a top-level widget gets the server's key and
// button events before any widget inside.
TEST_F(QtInternalsTest, TheNativeWindowHearsKeysAndPressesBeforeTheWidgetInside) {
    std::vector<std::string> log;
    Recorder atWindow(log, "window"), atChild(log, "child");
    QWidget top;
    auto* field = new QLineEdit(&top);
    top.resize(300, 100);
    field->setGeometry(0, 0, 300, 100);
    EXPECT_FALSE(qt_internals::watchNativeWindow(top, atWindow)) << "a widget never shown has no native window";

    top.show();
    ASSERT_TRUE(waitFor([&] { return top.windowHandle() && top.windowHandle()->isExposed(); }));
    ASSERT_TRUE(qt_internals::watchNativeWindow(top, atWindow));
    field->installEventFilter(&atChild);
    XSetInputFocus(display_, top.winId(), RevertToParent, CurrentTime);
    XSync(display_, x11::kFalse);
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == top.windowHandle(); }));
    field->setFocus();

    const KeyCode a = XKeysymToKeycode(display_, XK_a);
    XTestFakeKeyEvent(display_, a, x11::kTrue, CurrentTime);
    XTestFakeKeyEvent(display_, a, x11::kFalse, CurrentTime);
    const QPoint inside = field->mapToGlobal(field->rect().center());
    XTestFakeMotionEvent(display_, 0, inside.x(), inside.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, x11::kTrue, CurrentTime);
    XTestFakeButtonEvent(display_, 1, x11::kFalse, CurrentTime);
    XSync(display_, x11::kFalse);
    waitFor([&] { return log.size() >= 4; });
    EXPECT_EQ(log, (std::vector<std::string>{"window key", "child key", "window press", "child press"}));
}

// Qt 6.4.2, 6.8.2 and 6.11.2: a widget learns that its window changed screens only from the
// internal event.
TEST_F(QtInternalsTest, AWidgetMovedToAnotherScreenGetsTheInternalScreenChange) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    struct Counter : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (qt_internals::isScreenChange(*event)) ++changes;
            return false;
        }
    } counter;
    QWidget widget;
    widget.resize(200, 100);
    widget.installEventFilter(&counter);
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    const int before = counter.changes;
    QScreen* other = widget.windowHandle()->screen() == screens[0] ? screens[1] : screens[0];
    widget.windowHandle()->setScreen(other);
    EXPECT_TRUE(waitFor([&] { return counter.changes > before; }));
    widget.resize(220, 100);
    settle();
    EXPECT_EQ(counter.changes, before + 1) << "only the change of screen is one";
}

// Qt 6.4.2, 6.8.2 and 6.11.2: a screen's geometry is logical in size and its pixels are its own
// ratio's; a window's sizes are converted with the window's own screen, so one put on a screen
// before it is sized gets that screen's pixels.
TEST_F(QtInternalsTest, AScreensDeviceAreaIsItsPixelsAndAWindowMovedToItTakesItsScale) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    QScreen& scaled = *screens[1];
    ASSERT_DOUBLE_EQ(scaled.devicePixelRatio(), 2.0);
    EXPECT_EQ(scaled.geometry().size(), QSize(400, 300));
    const qt_internals::DeviceArea area = qt_internals::deviceAreaOf(scaled);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    EXPECT_DOUBLE_EQ(area.width, 800);
    EXPECT_DOUBLE_EQ(area.height, 600);
    EXPECT_DOUBLE_EQ(area.ratio, 2);
    EXPECT_EQ(qt_internals::logicalPointOn(scaled, QPoint(800, 600)), QPointF(400, 300));

    QWindow window(screens[0]);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));
    qt_internals::moveToScreen(window, scaled);
    EXPECT_EQ(window.screen(), &scaled);
    window.setGeometry(QRect(QPoint(0, 0), scaled.geometry().size()));
    ASSERT_TRUE(waitFor([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window.winId(), &attributes) && attributes.width == 800 &&
               attributes.height == 600;
    })) << "the window's pixels are not the scaled screen's";
}

} // namespace
