#pragma once

#include "app_config.h"
#include "shell/navigation_handover.h"
#include "shell/shell.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QPoint>
#include <QSizeF>
#include <atomic>
#include <memory>
#include <optional>

#include <QWebEngineView>

namespace glintdeck {

class OverlayMapping;
class PageBridge;
class QtShell;

// One configured window: a top-level web view showing one page, its bridge and its handle. What
// the window system is told about it, and how it is shown and focused, follow from its role.
class WebWindow : public QObject, public Window {
    Q_OBJECT
public:
    WebWindow(QtShell& shell, const config::WindowConfig& config, bool shown);
    ~WebWindow() override;

    std::string label() const override { return label_; }
    Status show() override;
    Status hide() override;
    Status focus() override;
    Status returnFocus() override;
    Result<bool> isVisible() override;
    Status setSize(double width, double height) override;
    Status setPosition(double x, double y) override;
    Status setAlwaysOnTop(bool on) override;
    Status setIgnoreCursorEvents(bool ignore) override;
    Result<double> devicePixelRatio() override;

    // Main thread. Only an overlay cares: it is kept unmapped while its gate is closed.
    void setOverlayGate(bool mayMap);

    // Main thread: destroys the window now, with no close request.
    void destroyNow() { destroyWindow(); }

    PageBridge* bridge() { return bridge_; }
    // The latest click or activating key the user gave this window, if any. Main thread.
    std::optional<NavigationHandover::Clock::time_point> lastUserInput() const { return lastUserInput_; }
    // Who calls its page's commands, as the command table names callers: its window-table entry's.
    unsigned caller() const { return caller_; }
    // Main thread. A shown window that stays above others: the overlays, shown before it or after,
    // stay behind it (see QtShell::keepWindowInFrontOfOverlays).
    bool standsInFrontOfOverlays() const;
    bool isShownOverlay() const { return isOverlay() && view_ && view_->isVisible(); }
    std::uintptr_t nativeId() const { return view_ ? static_cast<std::uintptr_t>(view_->winId()) : 0; }
    QWebEngineView* view() { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOverlay() const { return role_ == config::WindowRole::Overlay; }
    Status withView(const std::function<Status(QWebEngineView&)>& op);
    double scaleFactor() const;
    QSize logicalSize() const;  // the size last asked for, in the logical pixels of scaleFactor()
    void applySize(QWebEngineView& v);
    void placeAtPhysical(QWebEngineView& v);  // at physicalPosition_, which must be set
    void destroyWindow();
    void setUpMapping(bool shown);
    void mapView(bool mapped);
    // Main thread: QtShell::keepWindowInFrontOfOverlays, once, at the event loop's next turn.
    void keepInFrontSoon();

    QtShell& shell_;
    const std::string label_;
    const config::WindowRole role_;
    const config::Stacking stacking_;
    const config::CommandCaller caller_;
    QPointer<QWebEngineView> view_;
    PageBridge* bridge_ = nullptr;
    int sinkId_ = 0;
    std::atomic<bool> destroyed_{false};
    std::unique_ptr<OverlayMapping> mapping_;  // overlays only; main thread
    bool keepsKeyboard_ = false;               // main thread
    bool frontCheckQueued_ = false;            // main thread
    std::optional<NavigationHandover::Clock::time_point> lastUserInput_;  // main thread
    // The last size asked for in physical pixels and the screen of the last position asked for,
    // which may not be the window's screen yet. Main thread.
    QSizeF physicalSize_;
    std::optional<QPoint> physicalPosition_;
    QPointer<QScreen> placedScreen_;
};

} // namespace glintdeck
