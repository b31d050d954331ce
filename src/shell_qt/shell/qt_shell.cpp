#include "shell/qt_shell.h"

#include "controls/commands.h"
#include "overlays/overlay_frame.h"
#include "shell/asset_scheme.h"
#include "shell/command_routing.h"
#include "shell/event_hub.h"
#include "shell/main_thread.h"
#include "shell/page_bridge.h"
#include "shell/qt_internals.h"
#include "shell/remote_debugging.h"
#include "shell/scene_graph.h"
#include "shell/web_window.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace glintdeck {

namespace {

// Our pages are compiled in and read nothing else: a script in them gets neither local files nor
// remote addresses, whatever the engine's defaults for local content.
void denyOutsideReads(QWebEngineSettings& settings) {
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A link dropped on a window would replace its page, or reach the opener, without a click.
    settings.setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
}

} // namespace

void QtShell::prepareProcess() {
    registerAssetScheme();
    restrictRemoteDebugging();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's start-up report is not ours to print.
    qt_internals::quietWebEngineStartReport();
    // The engine's sandbox cannot start as root (containers, CI); ordinary users keep it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QtShell::QtShell(QtShellParts parts) : parts_(std::move(parts)) {
    // Fixed when the engine starts, which the profile below does.
    chooseSceneGraph();
    hub_ = new EventHub(qApp);
    // Off the record: the pages keep nothing on disk, and all three share one profile so they
    // share one origin and its broadcast channel.
    profile_ = new QWebEngineProfile(qApp);
    profile_->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(profile_));
    profile_->setUrlRequestInterceptor(new OwnPagesOnly(profile_));
    // Every view takes its page's settings from this one profile.
    denyOutsideReads(*profile_->settings());
    watchMonitors();
}

QtShell::~QtShell() = default;

void QtShell::markOverlayWindow(std::uintptr_t window) { parts_.platform.markOverlayWindow(window); }

void QtShell::focusOverlayWindow(std::uintptr_t window) { parts_.platform.focusOverlayWindow(window); }
Status QtShell::returnOverlayFocus(std::uintptr_t window) { return parts_.platform.returnOverlayFocus(window); }
bool QtShell::windowInFrontOfOverlays() const {
    for (WebWindow* window : liveWindows())
        if (window->standsInFrontOfOverlays()) return true;
    return false;
}

void QtShell::putBehindFrontWindows(WebWindow& overlay) {
    if (!overlay.isShownOverlay()) return;
    std::vector<std::uintptr_t> fronts;
    for (WebWindow* front : liveWindows()) {
        // A window gone meanwhile is stacked again when it, or the overlay, is shown next.
        if (front->standsInFrontOfOverlays()) fronts.push_back(front->nativeId());
    }
    // With none in front, the overlay is whole again.
    (void)parts_.platform.cutOverlayAround(overlay.nativeId(), fronts);
}

void QtShell::keepWindowInFrontOfOverlays() {
    for (WebWindow* overlay : liveWindows()) putBehindFrontWindows(*overlay);
}

bool QtShell::overlayTakesKeyboard() const { return parts_.platform.overlayTakesKeyboard(); }

void QtShell::watchMonitors() {
    // Without a watch (no such service on this platform) Qt's screens are all there is.
    Result<std::unique_ptr<MonitorWatch>> watch = parts_.platform.monitorWatch([this] {
        // On the watch's thread; displays are placed on the main thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [this] { if (displaysChanged_) displaysChanged_(); }, Qt::QueuedConnection);
    });
    if (watch) monitors_ = watch.takeValue();
}

QRect QtShell::nativeArea(const QScreen& screen) const {
    if (monitors_) {
        const std::string name = screen.name().toStdString();
        for (const MonitorArea& m : monitors_->monitors())
            if (m.name == name) return QRect(m.x, m.y, static_cast<int>(m.width), static_cast<int>(m.height));
    }
    const qt_internals::DeviceArea a = qt_internals::deviceAreaOf(screen);
    return QRect(a.x, a.y, static_cast<int>(std::lround(a.width)), static_cast<int>(std::lround(a.height)));
}

QScreen* QtShell::screenAtDevicePoint(QPoint point) const {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Half-open: the first pixel right of (or below) a screen belongs to its neighbour.
        if (nativeArea(*screen).contains(point)) return screen;
    }
    return nullptr;
}

std::string QtShell::pageQuery(const std::string& label) const {
    auto it = parts_.pageQueries.find(label);
    return it == parts_.pageQueries.end() ? std::string() : it->second;
}

// A copy, so that what is done to each window may create or destroy windows without the lock held.
std::vector<WebWindow*> QtShell::liveWindows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<WebWindow*> windows;
    for (const auto& [label, window] : live_) windows.push_back(window);
    return windows;
}

void QtShell::setOverlayGate(bool mayMap, std::string reason) {
    gateOpen_ = mayMap;
    gateReason_ = std::move(reason);
    for (WebWindow* window : liveWindows()) window->setOverlayGate(mayMap);
}

bool QtShell::overlayPermitted() const { return parts_.overlayPermitted; }

int QtShell::run(std::function<Status()> setup) {
    const QString pageSide = PageBridge::pageScript();
    const QString channelSide = PageBridge::channelScript();
    if (pageSide.isEmpty() || channelSide.isEmpty()) {
        std::fprintf(stderr, "Oxlen Glintdeck cannot run: the page bridge script is missing from the build\n");
        return EXIT_FAILURE;
    }
    auto inject = [this](const char* name, const QString& source, quint32 world) {
        QWebEngineScript script;
        script.setName(QString::fromLatin1(name));
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(world);
        script.setRunsOnSubFrames(false);
        profile_->scripts()->insert(script);
    };
    inject("glintdeck-channel", channelSide, kChannelWorld);
    inject("glintdeck-bridge", pageSide, QWebEngineScript::MainWorld);

    QTimer::singleShot(0, qApp, [this, setup = std::move(setup)] {
        createWindows();
        const Status s = setup ? setup() : Status::success();
        if (!s) {
            std::fprintf(stderr, "Failed to setup app: %s\n", s.error().c_str());
            std::fflush(stderr);
            // At once: no later step may run, and the windows already made go with the process.
            std::_Exit(EXIT_FAILURE);
        }
    });
    return QApplication::exec();
}

void QtShell::createWindows() {
    for (const config::WindowConfig& cfg : config::kWindows) {
        auto handle = std::make_unique<WebWindow>(*this, cfg, config::shownAtStart(cfg.role));
        std::lock_guard<std::mutex> lock(mutex_);
        live_[cfg.label] = handle.get();
        handles_.push_back(std::move(handle));
    }
}

Status QtShell::emit(const std::string& event, const std::string& payloadJson) {
    return hub_->emitEvent(event, payloadJson);
}

Status QtShell::emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) {
    return hub_->emitEventTo(label, event, payloadJson);
}

std::vector<std::string> QtShell::windowLabels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, window] : live_) labels.push_back(label);
    return labels;
}

std::vector<std::string> QtShell::windowsUnderPointer() {
    return onMainThread<std::vector<std::string>>(
        [this] {
            std::vector<std::string> out;
            const QPoint at = QCursor::pos();
            for (WebWindow* window : liveWindows()) {
                QWebEngineView* view = window->view();
                if (view && view->isVisible() && view->frameGeometry().contains(at)) out.push_back(window->label());
            }
            return out;
        },
        std::vector<std::string>{});
}

Window* QtShell::createWindow(const config::WindowConfig& cfg, bool shown) {
    if (window(cfg.label)) return nullptr;
    auto handle = std::make_unique<WebWindow>(*this, cfg, shown);
    WebWindow* made = handle.get();
    std::lock_guard<std::mutex> lock(mutex_);
    live_[cfg.label] = made;
    handles_.push_back(std::move(handle));
    return made;
}

void QtShell::destroyWindow(const std::string& label) {
    WebWindow* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = live_.find(label);
        if (it != live_.end()) found = it->second;
    }
    if (found) found->destroyNow();
}

Window* QtShell::window(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = live_.find(label);
    return it == live_.end() ? nullptr : it->second;
}

void QtShell::windowDestroyed(WebWindow& window) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = live_.find(window.label());
    if (it != live_.end() && it->second == &window) live_.erase(it);
}

DisplayInfo QtShell::displayOf(const QScreen& screen) const {
    const QRect area = nativeArea(screen);
    DisplayInfo d;
    d.x = area.x();
    d.y = area.y();
    d.width = static_cast<uint32_t>(area.width());
    d.height = static_cast<uint32_t>(area.height());
    d.scaleFactor = qt_internals::deviceAreaOf(screen).ratio;
    return d;
}

DisplayQuery QtShell::primaryDisplay() {
    return onMainThread<DisplayQuery>(
        [this] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return DisplayQuery::none();
            return DisplayQuery::found(displayOf(*screen));
        },
        DisplayQuery::failure("no event loop to ask for the display"));
}

std::vector<MonitorInfo> QtShell::displays() {
    return onMainThread<std::vector<MonitorInfo>>(
        [this] {
            std::vector<MonitorInfo> out;
            QScreen* primary = QGuiApplication::primaryScreen();
            for (QScreen* screen : QGuiApplication::screens()) {
                MonitorInfo m;
                m.name = screen->name().toStdString();
                m.display = displayOf(*screen);
                m.primary = screen == primary;
                out.push_back(std::move(m));
            }
            return out;
        },
        std::vector<MonitorInfo>{});
}

void QtShell::watchDisplays(std::function<void()> changed) {
    displaysChanged_ = std::move(changed);
    auto notify = [this] {
        if (displaysChanged_) displaysChanged_();
    };
    auto watchScreen = [notify](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qApp, notify);
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, qApp, notify);
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, notify);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [notify, watchScreen](QScreen* screen) {
        watchScreen(screen);
        notify();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, notify);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, notify);
}

void QtShell::windowChangedScreen() {
    if (displaysChanged_) displaysChanged_();
}

void QtShell::runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, qApp, std::move(task));
}

Status QtShell::buildTray(const TraySpec& request, TrayHandler handler) {
    return onMainThread<Status>(
        [&]() -> Status {
            const QImage image(QString::fromStdString(request.iconResource));
            if (image.isNull()) return Status::failure("tray icon " + request.iconResource + " must be present");
            // Menu and icon live until the process ends; nothing else holds them.
            auto* menu = new QMenu();
            for (const TrayMenuItem& item : request.menu) {
                if (item.separator()) {
                    menu->addSeparator();
                    continue;
                }
                QAction* action = menu->addAction(QString::fromStdString(item.label));
                action->setEnabled(item.enabled);
                const std::string id = item.id;
                trayItems_[id] = action;
                QObject::connect(action, &QAction::triggered, menu, [handler, id] {
                    if (handler) handler(id);
                });
            }
            auto* icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), qApp);
            icon->setObjectName(QString::fromStdString(request.id));
            icon->setContextMenu(menu);
            if (request.menuOnLeftClick) {
                QObject::connect(icon, &QSystemTrayIcon::activated, menu, [menu](QSystemTrayIcon::ActivationReason r) {
                    if (r == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
                });
            }
            // Without a tray host yet the icon waits and appears when one starts.
            icon->show();
            return Status::success();
        },
        Status::failure("no event loop to build the tray"));
}

Status QtShell::setTrayItemLabel(const std::string& itemId, const std::string& label) {
    return onMainThread<Status>(
        [&]() -> Status {
            const auto item = trayItems_.find(itemId);
            if (item == trayItems_.end()) return Status::failure("no tray item " + itemId);
            item->second->setText(QString::fromStdString(label));
            return Status::success();
        },
        Status::failure("no event loop to change the tray"));
}

void QtShell::requestExit(int status) {
    QCoreApplication* app = QCoreApplication::instance();
    const bool queued =
        app && QMetaObject::invokeMethod(app, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    if (!queued) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
}

void QtShell::dispatchWindowEvent(Window& window, WindowEvent& event) {
    if (parts_.windowEvents) parts_.windowEvents(*this, window, event);
}

void QtShell::dispatchCommand(WebWindow& from, int id, const QString& command, const QString& argsJson) {
    QPointer<PageBridge> bridge = from.bridge();
    auto responder = [bridge, id](bool ok, const std::string& payload) {
        const QString text = QString::fromStdString(payload);
        QMetaObject::invokeMethod(
            qApp, [bridge, id, ok, text] {
                if (bridge) bridge->sendAnswer(id, ok, text);
            },
            Qt::AutoConnection);
    };
    routeCommand(command, argsJson, from.label(), from.caller(), pageCommandCallers, parts_.commands,
                 std::move(responder));
}

void QtShell::refusedNavigation(const NavigationHandover::Request& request) {
    if (!parts_.opener.check(request.address)) return;
    if (!handover_.admit(request, NavigationHandover::Clock::now())) return;
    parts_.opener.open(request.address);
}

} // namespace glintdeck
