#include "shell/qt_shell.h"

#include "overlays/overlay_frame.h"
#include "shell/asset_scheme.h"
#include "shell/command_routing.h"
#include "shell/event_hub.h"
#include "shell/main_thread.h"
#include "shell/page_bridge.h"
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
    // The engine's start-up report is not ours to print; QT_LOGGING_RULES can still bring it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine's sandbox cannot start as root (containers, CI); ordinary users keep it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QtShell::QtShell() {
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
}

QtShell::~QtShell() = default;

void QtShell::setWindowEventHook(WindowEventHook hook) { windowEventHook_ = std::move(hook); }
void QtShell::setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
void QtShell::setSystemOpener(SystemOpener* opener) { opener_ = opener; }

void QtShell::setPlatform(Platform* platform) { platform_ = platform; }

void QtShell::markOverlayWindow(std::uintptr_t window) {
    if (platform_) platform_->markOverlayWindow(window);
}
void QtShell::focusOverlayWindow(std::uintptr_t window) {
    if (platform_) platform_->focusOverlayWindow(window);
}
void QtShell::setSetup(std::function<Status()> setup) { setup_ = std::move(setup); }

void QtShell::setPageQuery(const std::string& label, const std::string& query) {
    std::lock_guard<std::mutex> lock(mutex_);
    pageQueries_[label] = query;
}

std::string QtShell::pageQuery(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pageQueries_.find(label);
    return it == pageQueries_.end() ? std::string() : it->second;
}

// A copy, so that what is done to each window may create or destroy windows without the lock held.
std::vector<WebWindow*> QtShell::liveWindows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<WebWindow*> windows;
    for (const auto& [label, window] : live_) windows.push_back(window);
    return windows;
}

void QtShell::setCompositorPresent(bool present) {
    // Stored before the windows are told, so that one asking compositorPresent() during its call
    // gets the new value.
    compositorPresent_ = present;
    for (WebWindow* window : liveWindows()) window->setCompositorPresent(present);
}

bool QtShell::compositorPresent() const { return compositorPresent_; }

void QtShell::setOverlayPermitted(bool permitted) {
    overlayPermitted_ = permitted;
    for (WebWindow* window : liveWindows()) window->setOverlayPermitted(permitted);
}

bool QtShell::overlayPermitted() const { return overlayPermitted_; }

int QtShell::run() {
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

    QTimer::singleShot(0, qApp, [this] {
        createWindows();
        const Status s = setup_ ? setup_() : Status::success();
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
        auto handle = std::make_unique<WebWindow>(*this, cfg);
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
                // The pointer position and the frame are both in Qt's logical coordinates, so
                // neither is converted to device pixels here.
                QWebEngineView* view = window->view();
                // The result is in label order, the order of the live_ map, and says nothing about
                // which window is on top.
                if (view && view->isVisible() && view->frameGeometry().contains(at)) out.push_back(window->label());
            }
            return out;
        },
        std::vector<std::string>{});
}

Window* QtShell::createWindow(const config::WindowConfig& cfg) {
    if (window(cfg.label)) return nullptr;
    auto handle = std::make_unique<WebWindow>(*this, cfg);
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
    // Called after the lock is released, because the destruction reports back through
    // windowDestroyed(), which takes the same mutex. The pointer is still good by then, since
    // handles_ keeps the object. An unknown label does nothing.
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
    // The pointer is compared as well as the label: if "a" was destroyed and made anew, a late
    // report from the old handle must not remove the new window's entry.
    if (it != live_.end() && it->second == &window) live_.erase(it);
}

namespace {

// Qt scales a screen's size but keeps its top-left corner in device pixels, so that screens side
// by side keep their places whatever their scales.
DisplayInfo displayOf(const QScreen& screen) {
    const double dpr = usablePixelRatio(screen.devicePixelRatio());
    const QRect g = screen.geometry();
    DisplayInfo d;
    d.x = g.x();
    d.y = g.y();
    d.width = static_cast<uint32_t>(std::lround(g.width() * dpr));
    d.height = static_cast<uint32_t>(std::lround(g.height() * dpr));
    d.scaleFactor = dpr;
    return d;
}

} // namespace

DisplayQuery QtShell::primaryDisplay() {
    return onMainThread<DisplayQuery>(
        [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return DisplayQuery::none();
            return DisplayQuery::found(displayOf(*screen));
        },
        DisplayQuery::failure("no event loop to ask for the display"));
}

std::vector<MonitorInfo> QtShell::displays() {
    return onMainThread<std::vector<MonitorInfo>>(
        [] {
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
    // Reads displaysChanged_ when a signal arrives, not when it is connected, so the callback in
    // force at that time is the one called.
    auto notify = [this] {
        if (displaysChanged_) displaysChanged_();
    };
    // Qt drops these connections itself when the screen object goes away, so nothing has to undo
    // them on removal.
    auto watchScreen = [notify](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qApp, notify);
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, qApp, notify);
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, notify);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    // A screen plugged in later gets the same three connections as those present now, before the
    // change is reported, so that its later changes are not missed.
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [notify, watchScreen](QScreen* screen) {
        watchScreen(screen);
        notify();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, notify);
    // The primary screen can change while all the geometries stay the same, so it needs a signal
    // of its own.
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, notify);
}

void QtShell::windowChangedScreen() {
    if (displaysChanged_) displaysChanged_();
}

void QtShell::runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    // With qApp as context the task runs on the main thread, whichever thread asked for it, and is
    // dropped if qApp is gone before the delay ends.
    QTimer::singleShot(delay, qApp, std::move(task));
}

void QtShell::setState(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_[name] = value;
}

std::optional<std::string> QtShell::state(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = state_.find(name);
    if (it == state_.end()) return std::nullopt;
    return it->second;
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

void QtShell::requestExit(int status) {
    QCoreApplication* app = QCoreApplication::instance();
    // Queued even from the main thread: exit() does nothing while no event loop runs, whereas a
    // queued call waits for the loop. The status then comes back from exec() as the result of
    // run().
    const bool queued =
        app && QMetaObject::invokeMethod(app, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    if (!queued) {
        // With no application to ask, the process ends here. _Exit runs no destructors or exit
        // handlers and flushes nothing, so the open output streams are flushed by hand.
        std::fflush(nullptr);
        std::_Exit(status);
    }
}

void QtShell::dispatchWindowEvent(Window& window, WindowEvent& event) {
    if (windowEventHook_) windowEventHook_(window, event);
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
    routeCommand(command, argsJson, from.label(), from.commands(), commandHandler_, std::move(responder));
}

void QtShell::refusedNavigation(const NavigationHandover::Request& request) {
    if (!opener_ || !opener_->check(request.address)) return;
    if (!handover_.admit(request, NavigationHandover::Clock::now())) return;
    opener_->open(request.address);
}

} // namespace glintdeck
