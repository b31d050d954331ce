#pragma once

// Every behaviour of Qt that the shell relies on and that Qt does not document, or documents
// otherwise: private properties and events, what its X11 window does with flags, how it keeps
// screens in device pixels, what its web engine reads at start. Each entry names the Qt versions
// it was checked on and what checks it: a case of tests/qt/qt_internals_test.cpp, which holds the
// behaviour itself on a real X server, and the end-to-end tests that need the whole program. CI
// runs the native cases on every release it builds (Qt 6.4.2 on Debian 12, 6.8.2 on Debian 13,
// 6.11.2 on Debian testing). After a change of Qt, read each entry again; a case that fails names
// the one.
//
// Two more are kept where their order or their parsing lives, and named here so that they are
// read with the rest:
// - The web engine fixes its scene graph when the first web engine profile is made, not when the
//   first view is: QtShell's constructor chooses it (chooseSceneGraph) before it makes the profile.
// - The web engine splits QTWEBENGINE_CHROMIUM_FLAGS at every single space and takes a switch
//   with one dash as with two, and it reads QTWEBENGINE_REMOTE_DEBUGGING as an address before
//   its last colon: remote_debugging.cpp vets both by those rules (remote_debugging_test,
//   page_access.test.js).

#include <QPoint>
#include <QPointF>
#include <Qt>

class QEvent;
class QObject;
class QScreen;
class QWidget;
class QWindow;

namespace glintdeck::qt_internals {

// Silences the web engine's start-up report. Its category name, "qt.webenginecontext", is the
// engine's own and not documented; QT_LOGGING_RULES can still bring the report back.
// Qt 6.4.2, 6.8.2 (scaling.test.js)
void quietWebEngineStartReport();

// Whether `event` tells a widget that its window moved to another screen. The type is
// QEvent::ScreenChangeInternal, marked internal in Qt's headers; it is the one notice a widget
// gets (QWindow::screenChanged is its native window's).
// Qt 6.4.2, 6.8.2, 6.11.2 (AWidgetMovedToAnotherScreenGetsTheInternalScreenChange, monitors.test.js)
bool isScreenChange(const QEvent& event);

// Qt's X11 window writes its _NET_WM_WINDOW_TYPE afresh whenever its flags change, from the
// flags and from the types kept in its private dynamic property "_q_xcb_wm_window_type" (bit
// values of QXcbWindow::WindowType; 0x2 is Desktop). The overlay's flags change at every map and
// every drawing mode, so the desktop type its marks put first must be kept in that property, or
// the first change drops it and compositors draw its shadow again. Elsewhere than X11 nobody
// reads the property.
// Qt 6.4.2, 6.8.2, 6.11.2 (AChangeOfFlagsKeepsTheDesktopTypeOnlyWhenThePrivatePropertyHoldsIt,
// overlay_shadow.test.js)
void keepDesktopWindowType(QWindow& window);

// Changes one flag of a shown top-level widget in place. QWidget::setWindowFlags re-creates and
// hides the native window; telling the widget (overrideWindowFlags) and its native window
// (QWindow::setFlags) separately does not, and Qt's X11 window applies the new flags to the
// mapped window: stacking, input shape, window type.
// Qt 6.4.2, 6.8.2, 6.11.2 (AFlagChangedLiveKeepsTheMappedWindowAndItsNewInputShapeHolds,
// hotkeys.test.js, drawing.test.js)
void setWindowFlagLive(QWidget& widget, Qt::WindowType flag, bool on);

// Qt's X11 window gives a window that is transparent for input its empty input shape only when
// that flag changes, and remembers the last shape it set: a window first made with the flag (as
// an overlay first mapped when a compositor starts is) keeps taking clicks. Taking the flag off
// and putting it back makes the shape hold. Nothing when the flag is off.
// Qt 6.4.2, 6.8.2, 6.11.2 (TheEmptyInputShapeIsSetAgainOnlyWhenTheFlagGoesOffAndOn,
// compositor.test.js)
void renewInputTransparency(QWindow& window);

// Qt's Wayland window does nothing with Qt::WindowTransparentForInput; it sends its mask to the
// compositor as the surface's input region, and does not clip the picture with it. So on Qt's
// Wayland platform input passes through a window whose mask lies wholly outside it (the region is
// clipped to the surface, leaving nothing; an empty mask would mean the whole surface), and the
// mask is set afresh each time, since a window shown again may have a new surface whose region
// Qt's copy of the mask no longer matches. Nothing on other platforms, where a mask would cut the
// picture. Qt 6.4.2, 6.8.2, 6.11.2 (wayland_desktops.test.js, kde_wayland.test.js;
// TheWaylandPassThroughLeavesAnX11WindowUncut for X11)
bool isWaylandPlatform();
void setWaylandInputPassThrough(QWindow& window, bool through);

// Watches the key and mouse events of a top-level widget's native window, which get there before
// any widget inside (the web view's own child widget included): Qt's private QWidgetWindow hands
// them on from there. A widget has its native window from its first show, or earlier when asked
// for its id; false when it has none yet.
// Qt 6.4.2, 6.8.2, 6.11.2 (TheNativeWindowHearsKeysAndPressesBeforeTheWidgetInside;
// drawing.test.js: Escape in a drawing mode; page_access.test.js: the user's clicks that let a
// link open)
bool watchNativeWindow(QWidget& widget, QObject& filter);

// A screen's area in device pixels. Qt keeps each screen's top-left corner in device pixels and
// scales only its size, so that screens side by side keep their places whatever their scales; the
// ratio is the screen's own, read as 1 when it is no positive finite number.
// Qt 6.4.2, 6.8.2, 6.11.2 (AScreensDeviceAreaIsItsPixelsAndAWindowMovedToItTakesItsScale for the
// size; all_displays_mixed.test.js, scaling.test.js for the corner, which needs monitors side by
// side that Xvfb cannot give)
struct DeviceArea {
    int x = 0;
    int y = 0;
    double width = 0;
    double height = 0;
    double ratio = 1;
};
DeviceArea deviceAreaOf(const QScreen& screen);
// `point`, in device pixels on `screen`, in Qt's logical coordinates, as deviceAreaOf explains.
QPointF logicalPointOn(const QScreen& screen, QPoint point);

// Puts a window on the screen it is about to be placed on, before it is sized and moved there.
// Qt converts a window's sizes with the window's own screen and learns of a change of screen
// from the window system only when the window's area changes there, which it need not: a window
// whose screen went away is handed to the primary screen where it stands. The widget's idea of its
// size may then be out of date; its native window's is not, so the caller sets that last.
// Qt 6.4.2, 6.8.2, 6.11.2 (AScreensDeviceAreaIsItsPixelsAndAWindowMovedToItTakesItsScale,
// all_displays_mixed.test.js, monitors.test.js)
void moveToScreen(QWindow& window, QScreen& screen);

} // namespace glintdeck::qt_internals
