#include "gnome/platform.h"

#include "app_config.h"
#include "base/log.h"
#include "dbus/desktop_service.h"
#include "gnome/extension_check.h"
#include "gnome/extension_notice.h"
#include "dbus/reported_privacy.h"
#include "gnome/reported_input.h"
#include "gnome/service_shortcuts.h"
#include "x11/keyboard_source.h"
#include "x11/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace glintdeck {

namespace {

// How long the Shell may take to answer a question at start (it answers in milliseconds; a Shell
// that hangs must not hold the program up for long).
constexpr int kShellTimeoutMs = 3000;

const std::string kWithoutIt = "without it the overlay would take every click from the desktop's own windows";

// Open while a compositor runs (the Shell, for XWayland) and the program's extension has said it
// is there. The compositor's word comes on its watch's thread, the extension's on the main thread.
class ExtensionGate final : public OverlayGate {
public:
    explicit ExtensionGate(OverlayGateHandler handler) : handler_(std::move(handler)) {}
    void setInner(std::unique_ptr<OverlayGate> inner) {
        compositor_ = inner->mayMap();
        inner_ = std::move(inner);
    }
    bool mayMap() const override { return compositor_.load() && confirmed_.load(); }
    // The platform says why itself.
    std::string reason() const override { return {}; }
    void setCompositor(bool present) {
        compositor_ = present;
        tell();
    }
    void setConfirmed(bool confirmed) {
        confirmed_ = confirmed;
        tell();
    }

private:
    void tell() {
        const std::lock_guard<std::mutex> lock(mutex_);
        const bool now = mayMap();
        if (now == told_) return;
        told_ = now;
        if (handler_) handler_(now, reason());
    }

    OverlayGateHandler handler_;
    std::unique_ptr<OverlayGate> inner_;
    std::atomic<bool> compositor_{false};
    std::atomic<bool> confirmed_{false};
    std::mutex mutex_;
    bool told_ = false;
};

// GNOME Shell on Wayland: the overlay stays an XWayland window, and the program's Shell extension
// makes it click-through, keeps it above, reports the pointer, the buttons and the focused window,
// and holds the hotkeys, all over the program's own service on the session bus. What XWayland
// still serves (the monitors, the compositor's presence, the windows' marks, keys typed into X11
// windows) comes from the X11 platform.
class GnomeWaylandPlatform final : public Platform {
public:
    explicit GnomeWaylandPlatform(std::function<QDBusConnection()> bus) : bus_(std::move(bus)) {}

    std::string chooseWindowSystem() override {
        x11_->chooseWindowSystem();
        return "GNOME on Wayland: the overlay runs through XWayland and the program's GNOME Shell extension lets "
               "clicks through it; keys typed show only while an X11 window has the keyboard";
    }
    Status checkDisplay() override { return x11_->checkDisplay(); }

    // Before the toolkit starts, so on a connection of its own.
    std::optional<OverlayWithheld> overlayWithheld() override {
        const char* name = "glintdeck-gnome-extension-check";
        const QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
        Result<ExtensionInfo> info = gnomeExtensionInfo(bus, kShellTimeoutMs);
        const std::string version = info && info.value().state == ExtensionState::OutOfDate
                                        ? gnomeShellVersion(bus, kShellTimeoutMs)
                                        : std::string();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        if (!info) return gnomeExtensionUnasked(info.error());
        return gnomeExtensionWithheld(info.value(), version);
    }

    // XWayland's compositor (the Shell) and the extension's word together: until the extension
    // has greeted the program (its session set up, the overlay windows adopted as they come), an
    // overlay would take every click.
    Result<std::unique_ptr<OverlayGate>> overlayGate(OverlayGateHandler handler) override {
        auto gate = std::make_unique<ExtensionGate>(std::move(handler));
        ExtensionGate* g = gate.get();
        auto inner = x11_->overlayGate([g](bool mayMap, const std::string&) { g->setCompositor(mayMap); });
        if (!inner) return Result<std::unique_ptr<OverlayGate>>::failure(inner.error());
        gate->setInner(inner.takeValue());
        gate_ = g;
        return Result<std::unique_ptr<OverlayGate>>::value(std::move(gate));
    }

    Result<std::unique_ptr<MonitorWatch>> monitorWatch(MonitorsHandler handler) override {
        return x11_->monitorWatch(std::move(handler));
    }

    // The keys go to the service, which announces them once start() has put it on the bus.
    Result<std::unique_ptr<GlobalShortcuts>> globalShortcuts(ShortcutHandler handler) override {
        return Result<std::unique_ptr<GlobalShortcuts>>::value(createServiceShortcuts(service(), std::move(handler)));
    }

    // The service on the bus, and the extension's greeting and farewell from now on. Without the
    // service the Shell holds no hotkeys for the program, which cannot run then.
    Status start() override {
        if (context_) return Status::success();
        context_ = std::make_unique<QObject>();
        reports_->onHello([this](const std::string& who) {
            if (who != "gnome-extension" || !context_) return;
            logLine("the GNOME Shell extension is connected");
            heard_ = true;
            if (gate_) gate_->setConfirmed(true);
        });
        reports_->onGoodbye([this](const std::string& who) {
            if (who != "gnome-extension" || !context_) return;
            // Turned off or ending: the overlays take input again from now on.
            logLine("the overlay stays hidden: the GNOME Shell extension stopped, and " + kWithoutIt);
            if (gate_) gate_->setConfirmed(false);
        });
        if (Status s = service().start(); !s) return Status::failure("global shortcuts: " + s.error());
        service_->setOverlayTakesInput(takesInput_);
        // An extension the Shell runs but that fails as it sets up (a call this Shell lacks) never
        // greets the program: say so once, the overlay still hidden.
        QTimer::singleShot(kHelloWithin, context_.get(), [this] {
            if (heard_) return;
            logLine("the overlay stays hidden: GNOME Shell runs the program's extension (" +
                    std::string(kGnomeExtensionUuid) + ") but it has not answered the program, and " + kWithoutIt +
                    "; the Shell's log says why (journalctl --user -b /usr/bin/gnome-shell)");
        });
        return Status::success();
    }

    // The Shell keeps nothing of the program's: the extension lets go of the keys and of the
    // overlays when the program's bus name goes with the process. Leaving the bus here, before the
    // overlays' windows go, would have them take input for that moment. What remains is to stop
    // listening: from here on no greeting or farewell reaches the gate, and the line about an
    // extension that has not answered is not said.
    void stop() override { context_.reset(); }

    std::unique_ptr<PointerSource> pointerSource() override { return createReportedPointerSource(reports_); }
    std::unique_ptr<KeyboardSource> keyboardSource() override {
        return createReportedPrivacyKeyboardSource(createX11KeyboardSource(nullptr, PrivacyWatch::on), reports_);
    }
    std::unique_ptr<LoginItem> loginItem(const LoginItemSettings& settings) override {
        return x11_->loginItem(settings);
    }
    std::unique_ptr<SystemOpener> systemOpener() override { return x11_->systemOpener(); }
    Status markOverlayWindow(std::uintptr_t window) override { return x11_->markOverlayWindow(window); }
    Status focusOverlayWindow(std::uintptr_t window) override { return x11_->focusOverlayWindow(window); }
    // The X side of it; the Shell gives a native window the keyboard back (the extension).
    Status returnOverlayFocus(std::uintptr_t window) override { return x11_->returnOverlayFocus(window); }

    void overlayTakesInput(bool takes) override {
        takesInput_ = takes;
        if (service_) service_->setOverlayTakesInput(takes);
    }

    // Nothing the user can turn on lets the program see them: the notice has no remedy.
    std::optional<OverlayWithheld> keystrokesUnseen() override {
        return OverlayWithheld{"on GNOME (Wayland) keys typed show only while a window of the X11 kind (XWayland) has "
                               "the keyboard: GNOME Shell lets no program see keys typed into other windows",
                               ""};
    }

private:
    static constexpr std::chrono::seconds kHelloWithin{10};

    // Made when first needed, off the bus until start().
    DesktopService& service() {
        if (!service_)
            service_ = std::make_unique<DesktopService>(reports_, bus_(), QString::fromLatin1(config::kIdentifier),
                                                        QStringLiteral("org.gnome.Shell"));
        return *service_;
    }

    std::function<QDBusConnection()> bus_;
    std::unique_ptr<Platform> x11_ = createX11Platform();
    std::shared_ptr<DesktopReports> reports_ = std::make_shared<DesktopReports>();
    std::unique_ptr<DesktopService> service_;
    std::unique_ptr<QObject> context_;  // from start() to stop()
    ExtensionGate* gate_ = nullptr;  // owned by the caller of overlayGate, for the program's life
    bool heard_ = false;
    bool takesInput_ = false;
};

} // namespace

std::unique_ptr<Platform> createGnomeWaylandPlatform() {
    // Asked for only once the application exists, as the bus wants.
    return createGnomeWaylandPlatform([] { return QDBusConnection::sessionBus(); });
}

std::unique_ptr<Platform> createGnomeWaylandPlatform(std::function<QDBusConnection()> bus) {
    return std::make_unique<GnomeWaylandPlatform>(std::move(bus));
}

} // namespace glintdeck
