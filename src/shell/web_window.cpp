#include "shell/web_window.h"

#include "shell/asset_scheme.h"
#include "shell/event_hub.h"
#include "shell/main_thread.h"
#include "shell/overlay_mapping.h"
#include "shell/page_bridge.h"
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

// How the window system treats the window: frame, stacking, window lists.
void applyWindowKind(QWebEngineView& view, const config::WindowConfig& cfg) {
    Qt::WindowFlags flags = cfg.skipTaskbar ? Qt::Tool : Qt::Window;
    if (cfg.decorations) {
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (!cfg.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (cfg.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    // The overlay (frameless, on top, in no window list) is left unmanaged: a window manager has
    // nothing to give it that it wants, and a tiling one takes it for an ordinary client, tiles
    // it and stacks full-screen windows over it. Unmanaged, it is placed by the program, raised
    // when shown, and given the keyboard by the program for F2 and F3 (the X server focuses an
    // unmanaged window at the client's request, with no manager to ask).
    const bool overlay = !cfg.decorations && cfg.alwaysOnTop && cfg.skipTaskbar;
    if (overlay) flags |= Qt::BypassWindowManagerHint;
    view.setWindowFlags(flags);
}

// The marks of the overlay go on its native window, which must not exist before the window's
// attributes are final: the toolkit picks the visual (with or without alpha) when it creates it.
void markWindowKind(QtShell& shell, QWebEngineView& view, const config::WindowConfig& cfg) {
    if (!view.windowFlags().testFlag(Qt::BypassWindowManagerHint) || !cfg.skipTaskbar) return;
    shell.markOverlayWindow(static_cast<std::uintptr_t>(view.winId()));
    // Qt's X11 window writes its window type afresh whenever its flags change (the overlay's do at
    // every map and drawing mode), from its own and the extra types kept in this property of the
    // window: the desktop type that the marks put first must be kept there, or the first change
    // drops it and compositors draw the overlay's shadow again. Elsewhere the property is unread.
    constexpr const char* kX11ExtraWindowTypes = "_q_xcb_wm_window_type";
    constexpr int kX11DesktopType = 0x2;
    if (QWindow* handle = view.windowHandle()) handle->setProperty(kX11ExtraWindowTypes, kX11DesktopType);
}

} // namespace

WebWindow::WebWindow(QtShell& shell, const config::WindowConfig& cfg)
    : shell_(shell), label_(cfg.label), resizable_(cfg.resizable), commands_(cfg.commands) {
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

    applyWindowKind(*view, cfg);
    if (cfg.transparent) {
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setAttribute(Qt::WA_NoSystemBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    view->setAttribute(Qt::WA_ShowWithoutActivating, !cfg.focusAtCreation);
    view->setWindowTitle(QString::fromUtf8(cfg.title));
    if (cfg.resizable)
        view->resize(cfg.width, cfg.height);
    else
        view->setFixedSize(cfg.width, cfg.height);
    if (cfg.centred) {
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
    markWindowKind(shell, *view, cfg);
    // Key and mouse events reach the native window before any widget in it: Escape and the user's
    // clicks are seen there whichever part of the web view has the focus. A window without its
    // native window yet is watched from its first show.
    if (QWindow* handle = view->windowHandle()) handle->installEventFilter(this);
    setUpMapping(cfg);
}

void WebWindow::setUpMapping(const config::WindowConfig& cfg) {
    if (!cfg.transparent) {
        if (cfg.visible) mapView(true);
        return;
    }
    mapping_ = std::make_unique<OverlayMapping>(
        cfg.visible, shell_.compositorPresent(), shell_.overlayPermitted(), [this](bool mapped) { mapView(mapped); },
        [] { logLine("no compositing manager: the overlay needs one and will appear when one starts"); });
    if (mapping_->mapped()) mapView(true);
}

void WebWindow::setCompositorPresent(bool present) {
    if (mapping_ && view_) mapping_->setCompositor(present);
}

void WebWindow::setOverlayPermitted(bool permitted) {
    if (mapping_ && view_) mapping_->setPermitted(permitted);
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
    view_->show();
    view_->raise();
    view_->setAttribute(Qt::WA_ShowWithoutActivating, wasSet);
    // Qt's X11 window gives a click-through window its empty input shape only when the flag
    // changes on a window that exists, not when the window is first made with the flag set (as
    // an overlay first mapped when a compositor starts is): set it anew so that it holds.
    QWindow* handle = view_->windowHandle();
    if (handle && handle->flags().testFlag(Qt::WindowTransparentForInput)) {
        handle->setFlags(handle->flags() & ~Qt::WindowTransparentForInput);
        handle->setFlags(handle->flags() | Qt::WindowTransparentForInput);
    }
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
        if (mapping_)
            mapping_->setWanted(true);
        else
            mapView(true);
        return Status::success();
    });
}

Status WebWindow::hide() {
    return withView([this](QWebEngineView&) {
        if (mapping_)
            mapping_->setWanted(false);
        else
            mapView(false);
        return Status::success();
    });
}

Status WebWindow::focus() {
    return withView([this](QWebEngineView& v) {
        if (!v.isVisible() || v.isMinimized()) return Status::success();
        v.raise();
        v.activateWindow();
        // No window manager gives the unmanaged overlay the keyboard: it takes it itself.
        if (mapping_) shell_.focusOverlayWindow(static_cast<std::uintptr_t>(v.winId()));
        return Status::success();
    });
}

Result<bool> WebWindow::isVisible() {
    return onMainThread<Result<bool>>(
        [&]() -> Result<bool> {
            if (!view_) return Result<bool>::failure("window " + label_ + " is closed");
            // The user's wish, not the mapping: an overlay waiting for a compositor is shown.
            return Result<bool>::value(mapping_ ? mapping_->wanted() : view_->isVisible());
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

void WebWindow::applySize(QWebEngineView& v) {
    const QSize size = logicalSize();
    if (resizable_)
        v.resize(size);
    else
        v.setFixedSize(size);
}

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
    const int px = physicalPosition_->x();
    const int py = physicalPosition_->y();
    // Qt keeps each screen's top-left corner in device pixels and scales only what lies beyond
    // it, so a point is converted against the screen that holds it.
    QScreen* holder = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        const double dpr = usablePixelRatio(screen->devicePixelRatio());
        const QRect g = screen->geometry();
        // Half-open: the first pixel right of (or below) a screen belongs to its neighbour.
        const double right = g.x() + g.width() * dpr;
        const double bottom = g.y() + g.height() * dpr;
        if (px < g.x() || py < g.y() || px >= right || py >= bottom) continue;
        holder = screen;
        break;
    }
    QPointF logical(px / scaleFactor(), py / scaleFactor());
    if (holder) {
        const double dpr = usablePixelRatio(holder->devicePixelRatio());
        const QRect g = holder->geometry();
        logical = QPointF(g.x() + (px - g.x()) / dpr, g.y() + (py - g.y()) / dpr);
    }
    const QPoint topLeft(static_cast<int>(std::floor(logical.x())), static_cast<int>(std::floor(logical.y())));
    placedScreen_ = holder;
    QWindow* handle = v.windowHandle();
    if (!holder || !handle) {
        v.move(topLeft);
        return;
    }
    // The window is put on the screen it goes to before it is sized and moved. The toolkit
    // converts sizes with the window's own screen, and learns of a screen change from the window
    // system only when the window's area changes there, which it need not: a window whose screen
    // went away is handed to the primary screen where it stands.
    if (handle->screen() != holder) handle->setScreen(holder);
    // A size in physical pixels stays that size on a screen of another scale. The widget's idea
    // of its size may be out of date after a screen change; the native window's, which the last
    // step compares with, is not.
    if (!physicalSize_.isEmpty()) applySize(v);
    v.move(topLeft);
    if (!physicalSize_.isEmpty()) handle->setGeometry(QRect(topLeft, logicalSize()));
}

void WebWindow::setFlagLive(Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = view_->windowFlags();
    flags.setFlag(flag, on);
    // QWidget::setWindowFlags would re-create and hide the native window; telling the widget and
    // its native window separately changes the running window in place.
    view_->overrideWindowFlags(flags);
    if (QWindow* handle = view_->windowHandle()) handle->setFlags(flags);
}

Status WebWindow::setAlwaysOnTop(bool on) {
    return withView([&](QWebEngineView&) {
        setFlagLive(Qt::WindowStaysOnTopHint, on);
        return Status::success();
    });
}

Status WebWindow::setIgnoreCursorEvents(bool ignore) {
    return withView([&](QWebEngineView&) {
        // The overlay takes the mouse only while a drawing mode is held, and then it must keep the
        // keyboard too (Escape and Backspace reach its page).
        keepsKeyboard_ = mapping_ != nullptr && !ignore;
        setFlagLive(Qt::WindowTransparentForInput, ignore);
        return Status::success();
    });
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
    if (view_ && watched == view_->windowHandle() && isActivatingInput(*event))
        lastUserInput_ = NavigationHandover::Clock::now();
    if (watched == view_ && event->type() == QEvent::Show) {
        if (QWindow* handle = view_->windowHandle()) handle->installEventFilter(this);
    }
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
    if (watched == view_ && event->type() == QEvent::WindowDeactivate && keepsKeyboard_) {
        QTimer::singleShot(50, this, [this] {
            if (!keepsKeyboard_ || !view_ || !view_->isVisible() || view_->isActiveWindow()) return;
            view_->activateWindow();
            shell_.focusOverlayWindow(static_cast<std::uintptr_t>(view_->winId()));
        });
    }
    // Another screen may mean another device pixel ratio for the page. The toolkit keeps the native
    // window's area across a change of screen but not always the widget's size in the new screen's
    // pixels, so a window placed in physical pixels is placed there again once the change is over.
    if (watched == view_ && event->type() == QEvent::ScreenChangeInternal) {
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
    WindowEvent e{WindowEvent::Kind::Destroyed};
    shell_.dispatchWindowEvent(*this, e);
}

} // namespace glintdeck
