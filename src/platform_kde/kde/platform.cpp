#include "kde/platform.h"

#include "app_config.h"
#include "base/log.h"
#include "dbus/desktop_service.h"
#include "kde/kglobalaccel_shortcuts.h"
#include "kde/kwin_script.h"
#include "dbus/reported_privacy.h"
#include "kde/reported_input.h"
#include "x11/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace glintdeck {

namespace {

constexpr const char* kKWinService = "org.kde.KWin";

bool given(const char* value) { return value && *value; }

std::string configHome() {
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); given(dir)) return dir;
    if (const char* home = std::getenv("HOME"); given(home)) return std::string(home) + "/.config";
    return {};
}

std::string readKwinrc() {
    QFile file(QString::fromStdString(configHome() + "/kwinrc"));
    // A settings file, never large; anything else counts as no settings.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return {};
    return file.readAll().toStdString();
}

// Whether a Wayland display answers where Qt's Wayland platform will look for it.
Status checkWaylandDisplay() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string path = given(name) ? name : "wayland-0";
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!given(runtime)) return Status::failure("no Wayland display: XDG_RUNTIME_DIR is not set");
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return Status::failure("no Wayland display: " + path + " is too long");
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Status::failure("no Wayland display: no socket");
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached ? Status::success() : Status::failure("no Wayland display answers at " + path);
}

// A termination request ends the program through its event loop, so that what it put into KWin
// and KGlobalAccel is taken out again; the handler only writes a byte the loop then reads.
int terminationPipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
}

class TerminationRequests {
public:
    // From now until restore(), read on `owner`'s thread, which must run the event loop.
    void install(QObject* owner) {
        if (installed_) return;
        if (terminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
        auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, [] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(terminationPipe[0], &byte, 1);
            // Not quit(): that asks every window to close first, and a window may refuse (the
            // settings window's close guard), which would leave the program running.
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
            ::sigaction(kTerminationSignals[i], &action, &before_[i]);
        installed_ = true;
    }

    // Whatever was in force before install(); once the clean-up is done, so that a request during
    // it still waits for it.
    void restore() {
        if (!installed_) return;
        for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
            ::sigaction(kTerminationSignals[i], &before_[i], nullptr);
        installed_ = false;
    }

private:
    struct sigaction before_[std::size(kTerminationSignals)] {};
    bool installed_ = false;
};

// Open only while the program's KWin script runs in a live KWin: without it the overlay is an
// ordinary window (not above the others, not over the output).
class ScriptGate final : public OverlayGate {
public:
    bool mayMap() const override { return open_.load(); }
    // The platform says why itself, once.
    std::string reason() const override { return {}; }
    std::atomic<bool> open_{false};
};

class KdeWaylandPlatform final : public Platform {
public:
    KdeWaylandPlatform(std::function<QDBusConnection()> bus, std::chrono::milliseconds helloWithin)
        : bus_(std::move(bus)), helloWithin_(helloWithin), x11_(createX11Platform()),
          reports_(std::make_shared<DesktopReports>()) {}

    std::string chooseWindowSystem() override {
        // The overlay must be a native window: an X11 one would take every click from the
        // desktop's own windows. A platform the user chose stays theirs.
        if (!given(std::getenv("QT_QPA_PLATFORM"))) ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        return "KDE Plasma (Wayland): the overlay is a native window that KWin keeps above, clicks passing through";
    }
    Status checkDisplay() override { return checkWaylandDisplay(); }
    std::optional<OverlayWithheld> overlayWithheld() override { return std::nullopt; }

    // Closed until start() has the script running.
    Result<std::unique_ptr<OverlayGate>> overlayGate(OverlayGateHandler handler) override {
        auto gate = std::make_unique<ScriptGate>();
        gate_ = gate.get();
        handler_ = std::move(handler);
        return Result<std::unique_ptr<OverlayGate>>::value(std::move(gate));
    }

    Result<std::unique_ptr<MonitorWatch>> monitorWatch(MonitorsHandler) override {
        return Result<std::unique_ptr<MonitorWatch>>::failure("KWin tells the toolkit of its outputs itself");
    }

    Result<std::unique_ptr<GlobalShortcuts>> globalShortcuts(ShortcutHandler handler) override {
        auto shortcuts = createKGlobalAccelShortcuts(bus_(), config::kIdentifier, std::move(handler));
        shortcuts_ = shortcuts.get();
        return Result<std::unique_ptr<GlobalShortcuts>>::value(std::move(shortcuts));
    }

    // The service, the script and the termination requests. Nothing here ends start-up: whatever
    // fails keeps the overlay hidden, and the log says why.
    Status start() override {
        if (context_) return Status::success();
        context_ = std::make_unique<QObject>();
        termination_.install(context_.get());
        QDBusConnection bus = bus_();
        service_ = std::make_unique<DesktopService>(reports_, bus, QString::fromUtf8(config::kIdentifier),
                                                    QStringLiteral("org.kde.KWin"));
        script_ = std::make_unique<KWinScript>(bus, QString::fromUtf8(config::kIdentifier));
        kwinWatcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kKWinService), bus,
                                                             QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(kwinWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, context_.get(), [this] {
            fail("KWin left the session bus");
        });
        // The overlay appears once the script runs: before, nothing keeps it above or over the output.
        reports_->onHello([this](const std::string&) {
            if (!context_) return;
            QMetaObject::invokeMethod(context_.get(), [this] {
                if (heard_ || failed_) return;
                heard_ = true;
                if (!said_.empty()) logLine("the KWin script answered late: the overlay shows");
                said_.clear();
                setOpen(true);
            });
        });
        Status up = service_->start();
        if (up) up = script_->load();
        if (!up) {
            fail(up.error());
            return Status::success();
        }
        // A script KWin took but could not run (a file it cannot read, an error in it, an API it
        // lacks) never says hello: said once the wait runs out, the overlay still hidden. Only said:
        // the wait runs from here, before the windows are made, and a start on a busy machine (this
        // thread making the windows, or KWin finishing its own start) can hold the greeting past it;
        // the script runs then, and its greeting still shows the overlay. KWin taking the script
        // out ends the wait for good.
        QTimer::singleShot(helloWithin_, context_.get(), [this] {
            if (!heard_ && !failed_) sayHidden("the KWin script did not start");
        });
        // Without the script the overlay would sit among the windows, its spotlight stuck where the
        // last report left it. KWin also takes out by itself a script it could not run.
        script_->watch(
            [this] { fail(heard_ ? "the KWin script was taken out of KWin" : "the KWin script did not start"); },
            kWatchEveryMs);
        return Status::success();
    }

    // KWin and KGlobalAccel keep what a program put into them after it ends.
    void stop() override {
        if (!context_) return;
        if (script_) script_->unload();
        if (shortcuts_) releaseKGlobalAccelShortcuts(*shortcuts_);
        termination_.restore();
        // Its timers and late answers have nothing left to act on.
        context_.reset();
    }

    // XWayland sees the buttons pressed over X11 windows, and over native ones never the left,
    // right or middle button: KWin's Legacy X11 App Support forwards only the other buttons,
    // whatever kwinrc says.
    std::unique_ptr<PointerSource> pointerSource() override {
        return createReportedPointerSource(reports_, x11_->pointerSource());
    }

    std::unique_ptr<KeyboardSource> keyboardSource() override {
        if (!kwinLetsXwaylandHearAllKeys(readKwinrc())) return nullptr;
        return createReportedPrivacyKeyboardSource(x11_->keyboardSource(), reports_);
    }

    std::optional<OverlayWithheld> keystrokesUnseen() override {
        if (kwinLetsXwaylandHearAllKeys(readKwinrc())) return std::nullopt;
        return OverlayWithheld{"KDE Plasma keeps the keys typed into its own windows from other programs, so no "
                               "keystroke chips can be drawn",
                               "to show them, let legacy X11 apps read all keys (System Settings, Legacy X11 App "
                               "Support, then start the program again)"};
    }

    // Nothing the user can turn on changes it, so no remedy is offered.
    std::optional<OverlayWithheld> clicksUnseen() override {
        return OverlayWithheld{"KWin shows no program the mouse buttons pressed over its own windows, so clicks there "
                               "do not pulse; clicks over X11 apps' windows still do",
                               ""};
    }

    std::unique_ptr<LoginItem> loginItem(const LoginItemSettings& settings) override {
        return x11_->loginItem(settings);
    }
    std::unique_ptr<SystemOpener> systemOpener() override { return x11_->systemOpener(); }
    // KWin's script gives the overlay its marks and its place; KWin alone gives the keyboard.
    Status markOverlayWindow(std::uintptr_t) override { return Status::success(); }
    Status focusOverlayWindow(std::uintptr_t) override { return Status::success(); }
    // KWin activates the overlay when asked and, from 6.7 on, hands the keyboard straight back to
    // the window the user is in; the keys held meanwhile go to that window either way.
    bool overlayTakesKeyboard() const override { return false; }

private:
    void fail(const std::string& why) {
        if (failed_) return;
        failed_ = true;
        sayHidden(why);
        setOpen(false);
    }

    // Once for each reason in a row: the wait for the greeting and the watch that then finds the
    // script gone tell the same thing.
    void sayHidden(const std::string& why) {
        if (said_ == why) return;
        said_ = why;
        logLine("the overlay stays hidden: " + why + ", so nothing would keep it above the other windows");
    }

    void setOpen(bool open) {
        if (!gate_ || gate_->open_.exchange(open) == open) return;
        if (handler_) handler_(open, gate_->reason());
    }

    std::function<QDBusConnection()> bus_;
    std::chrono::milliseconds helloWithin_;
    std::unique_ptr<Platform> x11_;
    std::shared_ptr<DesktopReports> reports_;
    std::unique_ptr<DesktopService> service_;
    std::unique_ptr<KWinScript> script_;
    std::unique_ptr<QDBusServiceWatcher> kwinWatcher_;
    TerminationRequests termination_;
    std::unique_ptr<QObject> context_;  // from start() to stop(): what acts on the desktop side's news
    ScriptGate* gate_ = nullptr;  // owned by the caller of overlayGate, for the program's life
    OverlayGateHandler handler_;
    GlobalShortcuts* shortcuts_ = nullptr;
    bool heard_ = false;
    bool failed_ = false;
    std::string said_;  // why the log last said the overlay stays hidden
    static constexpr int kWatchEveryMs = 1000;
};

} // namespace

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// The value kwinrc gives `key` in its [Xwayland] group; the last line of the key wins, as KDE's
// config reader has it.
std::optional<std::string> xwaylandSetting(const std::string& kwinrcText, const std::string& key) {
    std::istringstream lines(kwinrcText);
    std::string line;
    bool inGroup = false;
    std::optional<std::string> value;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Xwayland]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inGroup || eq == std::string::npos || trimmed(line.substr(0, eq)) != key) continue;
        value = trimmed(line.substr(eq + 1));
    }
    return value;
}

} // namespace

bool kwinLetsXwaylandHearAllKeys(const std::string& kwinrcText) {
    return xwaylandSetting(kwinrcText, "XwaylandEavesdrops") == "All";
}

std::unique_ptr<Platform> createKdeWaylandPlatform() {
    // Asked for only once the application exists, as the bus wants.
    return createKdeWaylandPlatform([] { return QDBusConnection::sessionBus(); }, std::chrono::seconds(10));
}

std::unique_ptr<Platform> createKdeWaylandPlatform(std::function<QDBusConnection()> bus,
                                                   std::chrono::milliseconds helloWithin) {
    return std::make_unique<KdeWaylandPlatform>(std::move(bus), helloWithin);
}

} // namespace glintdeck
