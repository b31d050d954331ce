#include "shell/web_window.h"

#include "shell/asset_scheme.h"
#include "shell/event_hub.h"
#include "shell/main_thread.h"
#include "shell/overlay_mapping.h"
#include "shell/page_bridge.h"
#include "shell/qt_internals.h"
#include "shell/qt_shell.h"
#include "base/log.h"
#include "overlays/overlay_frame.h"
#include "base/saturate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

namespace glintdeck {

namespace {

// Keeps every page on our own origin: any other address is refused, and the shell decides
// whether the system opens it instead.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QtShell& shell, WebWindow& window, QObject* parent)
        : QWebEnginePage(profile, parent), shell_(shell), window_(window) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isOwnPageAddress(url)) return true;
        shell_.refusedNavigation({url.toString(QUrl::FullyEncoded).toStdString(), isMainFrame,
                                  type == NavigationTypeLinkClicked, window_.lastUserInput()});
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {
        // Page diagnostics stay in the page: standard error carries only the program's own lines.
    }

private:
    QtShell& shell_;
    WebWindow& window_;
};

// A click or a key that follows a focused link: what the user does to open one.
bool isActivatingInput(const QEvent& event) {
    if (event.type() == QEvent::MouseButtonRelease) return true;
    if (event.type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// How the window system treats a window of each role: frame, stacking, window lists.
Qt::WindowFlags windowFlagsFor(const config::WindowConfig& cfg) {
    if (cfg.role == config::WindowRole::Overlay) {
        // Left unmanaged: a window manager has nothing to give the overlay that it wants, and a
        // tiling one takes it for an ordinary client, tiles it and stacks full-screen windows over
        // it. Unmanaged, it is placed by the program, raised when shown, and given the keyboard by
        // the program for F2 and F3 (the X server focuses an unmanaged window at the client's
        // request, with no manager to ask). A tool window is in no taskbar.
        return Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint |
               Qt::BypassWindowManagerHint;
    }
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (cfg.stacking == config::Stacking::AboveOthers) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// The marks go on the overlay's native window, which must not exist before the window's
// attributes are final: the toolkit picks the visual (with or without alpha) when it creates it.
void markOverlay(QtShell& shell, QWebEngineView& view) {
    shell.markOverlayWindow(static_cast<std::uintptr_t>(view.winId()));
    // Its flags change at every map and drawing mode; the desktop type the marks put first stays.
    if (QWindow* handle = view.windowHandle()) qt_internals::keepDesktopWindowType(*handle);
}

} // namespace

WebWindow::WebWindow(QtShell& shell, const config::WindowConfig& cfg, bool shown)
    : shell_(shell), label_(cfg.label), role_(cfg.role), stacking_(cfg.stacking), caller_(cfg.caller) {
    auto* view = new QWebEngineView();
    view_ = view;
    auto* page = new GuardedPage(shell.profile(), shell, *this, view);
    view->setPage(page);

    PageBridge::Hooks hooks;
    hooks.invoke = [this](int id, const QString& command, const QString& args) {
        shell_.dispatchCommand(*this, id, command, args);
    };
    hooks.listen = [this](const QString& event) { shell_.hub().subscribe(sinkId_, event); };
    hooks.unlisten = [this](const QString& event) { shell_.hub().unsubscribe(sinkId_, event); };
    hooks.closeWindow = [this](int id) {
        if (view_) view_->close();
        if (bridge_) bridge_->sendAnswer(id, true, QStringLiteral("null"));
    };
    bridge_ = new PageBridge(std::move(hooks), this);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("glintdeck"), bridge_);
    page->setWebChannel(channel, kChannelWorld);

    sinkId_ = shell.hub().addSink(
        [this](const QString& event, const QString& payload) {
            if (bridge_) bridge_->sendEvent(event, payload);
        },
        label_);
    // A reloaded document starts without listeners; the old document's must not linger.
    QObject::connect(page, &QWebEnginePage::loadStarted, this, [this] { shell_.hub().unsubscribeAll(sinkId_); });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, this, [this] {
        if (view_) view_->close();
    });

    view->setWindowFlags(windowFlagsFor(cfg));
    if (isOverlay()) {
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setAttribute(Qt::WA_NoSystemBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    // Showing the overlay never takes the focus from the user's window.
    view->setAttribute(Qt::WA_ShowWithoutActivating, isOverlay());
    view->setWindowTitle(QString::fromUtf8(cfg.title));
    view->setFixedSize(cfg.width, cfg.height);
    // The program places each overlay on its monitor; a dialog starts in the middle of the primary one.
    if (!isOverlay()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            view->move(area.x() + (area.width() - cfg.width) / 2, area.y() + (area.height() - cfg.height) / 2);
        }
    }
    view->installEventFilter(this);
    QUrl address(QStringLiteral("%1://%2/%3")
                     .arg(QLatin1String(kAssetScheme), QLatin1String(kAssetHost), QLatin1String(cfg.page)));
    if (const std::string query = shell.pageQuery(label_); !query.empty()) address.setQuery(QString::fromStdString(query));
    view->load(address);
    if (isOverlay()) markOverlay(shell, *view);
    // Escape and the user's clicks are seen on the native window whichever part of the web view
    // has the focus. A window without its native window yet is watched from its first show.
    qt_internals::watchNativeWindow(*view, *this);
    setUpMapping(shown);
}

void WebWindow::setUpMapping(bool shown) {
    if (!isOverlay()) {
        if (shown) mapView(true);
        return;
    }
    mapping_ = std::make_unique<OverlayMapping>(
        shown, shell_.overlayGateOpen(), shell_.overlayPermitted(), [this](bool mapped) { mapView(mapped); },
        [this] {
            if (!shell_.overlayGateReason().empty()) logLine(shell_.overlayGateReason());
        });
    if (mapping_->mapped()) mapView(true);
}

void WebWindow::setOverlayGate(bool mayMap) {
    if (isOverlay() && view_) mapping_->setGate(mayMap);
}

void WebWindow::mapView(bool mapped) {
    if (!view_) return;
    if (!mapped) {
        view_->hide();
        return;
    }
    // Shown in front without making the program the active application.
    const bool wasSet = view_->testAttribute(Qt::WA_ShowWithoutActivating);
    view_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // A Wayland client cannot place its windows; asked full-screen, the compositor puts the
    // overlay over the output of the screen it was placed on.
    if (isOverlay() && qt_internals::isWaylandPlatform())
        view_->showFullScreen();
    else
        view_->show();
    // Raised on the toolkit's connection, the overlay could land in front of a window that must
    // stay in front of it; the platform stacks it below that window instead.
    const bool behind = isOverlay() && shell_.windowInFrontOfOverlays();
    if (!behind) view_->raise();
    view_->setAttribute(Qt::WA_ShowWithoutActivating, wasSet);
    // A click-through window lets clicks through from its first map on.
    if (QWindow* handle = view_->windowHandle()) {
        qt_internals::renewInputTransparency(*handle);
        qt_internals::setWaylandInputPassThrough(*handle, handle->flags().testFlag(Qt::WindowTransparentForInput));
    }
    // Also where nothing is in front: an overlay cut around a window that went meanwhile is whole again.
    if (isOverlay()) shell_.putBehindFrontWindows(*this);
}

bool WebWindow::standsInFrontOfOverlays() const {
    if (isOverlay() || stacking_ != config::Stacking::AboveOthers || !view_ || !view_->isVisible()) return false;
    const QWindow* handle = view_->windowHandle();
    return handle && handle->isExposed();
}

void WebWindow::keepInFrontSoon() {
    // A window dragged across the screen moves many times between two turns of the event loop.
    if (frontCheckQueued_) return;
    frontCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            frontCheckQueued_ = false;
            shell_.keepWindowInFrontOfOverlays();
        },
        Qt::QueuedConnection);
}

WebWindow::~WebWindow() { delete view_.data(); }

Status WebWindow::withView(const std::function<Status(QWebEngineView&)>& op) {
    return onMainThread<Status>(
        [&]() -> Status {
            if (!view_) return Status::failure("window " + label_ + " is closed");
            return op(*view_);
        },
        Status::failure("no event loop to carry out the window request"));
}

Status WebWindow::show() {
    return withView([this](QWebEngineView&) {
        if (isOverlay())
            mapping_->setWanted(true);
        else
            mapView(true);
        return Status::success();
    });
}

Status WebWindow::hide() {
    return withView([this](QWebEngineView&) {
        if (isOverlay())
            mapping_->setWanted(false);
        else
            mapView(false);
        return Status::success();
    });
}

Status WebWindow::focus() {
    return withView([this](QWebEngineView& v) {
        if (!v.isVisible() || v.isMinimized()) return Status::success();
        if (isOverlay() && !shell_.overlayTakesKeyboard()) return Status::success();
        // No window manager gives the unmanaged overlay the keyboard: it takes it itself, first so
        // that the platform learns what had it (the toolkit takes it at once where no window
        // manager runs), and again after the toolkit's own request, which must not have the last word.
        if (isOverlay()) shell_.focusOverlayWindow(static_cast<std::uintptr_t>(v.winId()));
        v.raise();
        v.activateWindow();
        if (isOverlay()) shell_.focusOverlayWindow(static_cast<std::uintptr_t>(v.winId()));
        return Status::success();
    });
}

Status WebWindow::returnFocus() {
    return withView([this](QWebEngineView& v) {
        // A window manager hands the keyboard on when one of its windows closes; nothing does for
        // the unmanaged overlay, which keeps it until something else takes it.
        if (isOverlay()) return shell_.returnOverlayFocus(static_cast<std::uintptr_t>(v.winId()));
        return Status::success();
    });
}

Result<bool> WebWindow::isVisible() {
    return onMainThread<Result<bool>>(
        [&]() -> Result<bool> {
            if (!view_) return Result<bool>::failure("window " + label_ + " is closed");
            // The user's wish, not the mapping: an overlay waiting at a closed gate is shown.
            return Result<bool>::value(isOverlay() ? mapping_->wanted() : view_->isVisible());
        },
        Result<bool>::failure("no event loop to answer the window request"));
}

double WebWindow::scaleFactor() const {
    // The screen the window was last placed on counts before the one it is on now: the window
    // system tells Qt of the move only later, and a size given meanwhile is meant for the new place.
    QScreen* screen = placedScreen_ ? placedScreen_.data() : nullptr;
    if (!screen) screen = view_ && view_->screen() ? view_->screen() : QGuiApplication::primaryScreen();
    return usablePixelRatio(screen ? screen->devicePixelRatio() : 1.0);
}

QSize WebWindow::logicalSize() const {
    const double dpr = scaleFactor();
    return QSize(static_cast<int>(std::min<double>(physicalSize_.width() / dpr, QWIDGETSIZE_MAX)),
                 static_cast<int>(std::min<double>(physicalSize_.height() / dpr, QWIDGETSIZE_MAX)));
}

void WebWindow::applySize(QWebEngineView& v) { v.setFixedSize(logicalSize()); }

Result<double> WebWindow::devicePixelRatio() {
    return onMainThread<Result<double>>(
        [&]() -> Result<double> {
            if (!view_) return Result<double>::failure("window " + label_ + " is closed");
            return Result<double>::value(view_->devicePixelRatioF());
        },
        Result<double>::failure("no event loop to answer the window request"));
}

Status WebWindow::setSize(double width, double height) {
    const uint32_t w = saturatingCast<uint32_t>(width);
    const uint32_t h = saturatingCast<uint32_t>(height);
    return withView([&](QWebEngineView& v) {
        physicalSize_ = QSizeF(w, h);
        applySize(v);
        return Status::success();
    });
}

Status WebWindow::setPosition(double x, double y) {
    const int32_t px = saturatingCast<int32_t>(x);
    const int32_t py = saturatingCast<int32_t>(y);
    return withView([&](QWebEngineView& v) {
        physicalPosition_ = QPoint(px, py);
        placeAtPhysical(v);
        return Status::success();
    });
}

void WebWindow::placeAtPhysical(QWebEngineView& v) {
    const QPoint physical = *physicalPosition_;
    // A point is converted against the screen that holds it, found by the shell's account of the
    // screens' areas (which corrects Qt's where that falls behind), and converted with Qt's own
    // idea of that screen, out of date or not: Qt turns the logical point back into device pixels
    // with that same idea.
    QScreen* holder = shell_.screenAtDevicePoint(physical);
    const QPointF logical = holder ? qt_internals::logicalPointOn(*holder, physical)
                                   : QPointF(physical.x() / scaleFactor(), physical.y() / scaleFactor());
    const QPoint topLeft(static_cast<int>(std::floor(logical.x())), static_cast<int>(std::floor(logical.y())));
    placedScreen_ = holder;
    QWindow* handle = v.windowHandle();
    if (!holder || !handle) {
        v.move(topLeft);
        return;
    }
    qt_internals::moveToScreen(*handle, *holder);
    // A size in physical pixels stays that size on a screen of another scale.
    if (!physicalSize_.isEmpty()) applySize(v);
    v.move(topLeft);
    // Last, as moveToScreen says: the native window's area, which the widget's may lag behind.
    if (!physicalSize_.isEmpty()) handle->setGeometry(QRect(topLeft, logicalSize()));
}

Status WebWindow::setAlwaysOnTop(bool on) {
    return withView([&](QWebEngineView&) {
        qt_internals::setWindowFlagLive(*view_, Qt::WindowStaysOnTopHint, on);
        return Status::success();
    });
}

Status WebWindow::setIgnoreCursorEvents(bool ignore) {
    return withView([&](QWebEngineView&) {
        // The overlay takes the mouse only while a drawing mode is held, and then it must keep the
        // keyboard too (Escape and Backspace reach its page).
        keepsKeyboard_ = isOverlay() && !ignore && shell_.overlayTakesKeyboard();
        qt_internals::setWindowFlagLive(*view_, Qt::WindowTransparentForInput, ignore);
        if (QWindow* handle = view_->windowHandle()) qt_internals::setWaylandInputPassThrough(*handle, ignore);
        return Status::success();
    });
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
    if (view_ && watched == view_->windowHandle() && isActivatingInput(*event))
        lastUserInput_ = NavigationHandover::Clock::now();
    if (watched == view_ && event->type() == QEvent::Show) qt_internals::watchNativeWindow(*view_, *this);
    if (event->type() == QEvent::KeyPress && keepsKeyboard_ && view_ && watched == view_->windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            WindowEvent e{WindowEvent::Kind::EscapeInMode};
            shell_.dispatchWindowEvent(*this, e);
        }
        return false;
    }
    // Some window managers (i3) hand the focus back to their own client some time after the
    // overlay, which they do not manage, took it; while a drawing mode is held it is taken again.
    // (A desktop that hands it straight back every time gives the overlay no keyboard at all:
    // Platform::overlayTakesKeyboard.)
    if (watched == view_ && event->type() == QEvent::WindowDeactivate && keepsKeyboard_) {
        QTimer::singleShot(50, this, [this] {
            if (!keepsKeyboard_ || !view_ || !view_->isVisible() || view_->isActiveWindow()) return;
            view_->activateWindow();
            shell_.focusOverlayWindow(static_cast<std::uintptr_t>(view_->winId()));
        });
    }
    // A window manager brings the window forward when it maps it and when the user activates it,
    // each time among its own windows only; the unmanaged overlays go behind it again. The cut
    // around it follows it as it moves, is resized or hidden, and an overlay resized is cut again.
    if (view_ && stacking_ == config::Stacking::AboveOthers && !isOverlay() &&
        ((watched == view_->windowHandle() && event->type() == QEvent::Expose) ||
         (watched == view_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Move ||
                               event->type() == QEvent::Resize || event->type() == QEvent::Hide))))
        keepInFrontSoon();
    if (view_ && isOverlay() && watched == view_ && event->type() == QEvent::Resize) keepInFrontSoon();
    // Another screen may mean another device pixel ratio for the page. The toolkit keeps the native
    // window's area across a change of screen but not always the widget's size in the new screen's
    // pixels, so a window placed in physical pixels is placed there again once the change is over.
    if (watched == view_ && qt_internals::isScreenChange(*event)) {
        if (physicalPosition_) {
            QTimer::singleShot(0, this, [this] {
                if (view_ && physicalPosition_) placeAtPhysical(*view_);
            });
        }
        shell_.windowChangedScreen();
    }
    if (watched == view_ && event->type() == QEvent::Close) {
        WindowEvent e{WindowEvent::Kind::CloseRequested};
        shell_.dispatchWindowEvent(*this, e);
        if (e.closePrevented) {
            event->ignore();
            return true;
        }
        // Closing destroys the window; its handle stays, answering every request with a failure.
        QMetaObject::invokeMethod(this, [this] { destroyWindow(); }, Qt::QueuedConnection);
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void WebWindow::destroyWindow() {
    if (destroyed_.exchange(true) || !view_) return;
    shell_.hub().removeSink(sinkId_);
    shell_.windowDestroyed(*this);
    view_->removeEventFilter(this);
    if (QWindow* handle = view_->windowHandle()) handle->removeEventFilter(this);
    view_->deleteLater();
    view_ = nullptr;
    // No more in front of the overlays, which are whole again where it was.
    if (stacking_ == config::Stacking::AboveOthers && !isOverlay()) keepInFrontSoon();
    WindowEvent e{WindowEvent::Kind::Destroyed};
    shell_.dispatchWindowEvent(*this, e);
}

} // namespace glintdeck
