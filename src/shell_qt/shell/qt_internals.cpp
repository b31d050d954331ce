#include "shell/qt_internals.h"

#include "overlays/overlay_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegion>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace glintdeck::qt_internals {

namespace {
constexpr const char* kX11ExtraWindowTypes = "_q_xcb_wm_window_type";
constexpr int kX11DesktopType = 0x2;
} // namespace

void quietWebEngineStartReport() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

bool isScreenChange(const QEvent& event) { return event.type() == QEvent::ScreenChangeInternal; }

void keepDesktopWindowType(QWindow& window) { window.setProperty(kX11ExtraWindowTypes, kX11DesktopType); }

void setWindowFlagLive(QWidget& widget, Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = widget.windowFlags();
    flags.setFlag(flag, on);
    widget.overrideWindowFlags(flags);
    if (QWindow* handle = widget.windowHandle()) handle->setFlags(flags);
}

void renewInputTransparency(QWindow& window) {
    if (!window.flags().testFlag(Qt::WindowTransparentForInput)) return;
    window.setFlags(window.flags() & ~Qt::WindowTransparentForInput);
    window.setFlags(window.flags() | Qt::WindowTransparentForInput);
}

bool isWaylandPlatform() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void setWaylandInputPassThrough(QWindow& window, bool through) {
    if (!isWaylandPlatform()) return;
    window.setMask(QRegion());
    if (through) window.setMask(QRegion(-1, -1, 1, 1));
}

bool watchNativeWindow(QWidget& widget, QObject& filter) {
    QWindow* handle = widget.windowHandle();
    if (!handle) return false;
    handle->installEventFilter(&filter);
    return true;
}

DeviceArea deviceAreaOf(const QScreen& screen) {
    const double ratio = usablePixelRatio(screen.devicePixelRatio());
    const QRect g = screen.geometry();
    return {g.x(), g.y(), g.width() * ratio, g.height() * ratio, ratio};
}

QPointF logicalPointOn(const QScreen& screen, QPoint point) {
    const DeviceArea a = deviceAreaOf(screen);
    return QPointF(a.x + (point.x() - a.x) / a.ratio, a.y + (point.y() - a.y) / a.ratio);
}

void moveToScreen(QWindow& window, QScreen& screen) {
    if (window.screen() != &screen) window.setScreen(&screen);
}

} // namespace glintdeck::qt_internals
