#include "dbus/desktop_service.h"

#include "desktop_adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace glintdeck {

DesktopService::DesktopService(std::shared_ptr<DesktopReports> reports, QDBusConnection bus, QString busName,
                               QString desktopName)
    : reports_(std::move(reports)), bus_(std::move(bus)), busName_(std::move(busName)),
      desktopName_(std::move(desktopName)) {
    // Owned by the service, which it serves the interface for on the bus.
    new DesktopAdaptor(this);
}

DesktopService::~DesktopService() {
    if (!registered_) return;
    bus_.unregisterObject(QString::fromLatin1(kDesktopServicePath));
    bus_.unregisterService(busName_);
}

Status DesktopService::start() {
    if (!bus_.isConnected()) {
        return Status::failure("no session bus to reach the desktop on: " + bus_.lastError().message().toStdString());
    }
    // Not queued behind another holder: a second program answering the desktop's reports would
    // split them between two overlays.
    if (!bus_.registerService(busName_)) {
        return Status::failure("the bus name " + busName_.toStdString() + " is held by another program");
    }
    if (!bus_.registerObject(QString::fromLatin1(kDesktopServicePath), this, QDBusConnection::ExportAdaptors)) {
        bus_.unregisterService(busName_);
        return Status::failure("the desktop service could not be put on the bus");
    }
    registered_ = true;
    // The bus tells every change of owner before it passes on any call the new owner makes, so the
    // owner known here is never behind the calls served. Watched before it is read, so that no
    // change falls between the two.
    auto* watcher = new QDBusServiceWatcher(desktopName_, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { desktopOwner_ = owner; });
    if (QDBusConnectionInterface* daemon = bus_.interface()) {
        const QDBusReply<QString> owner = daemon->serviceOwner(desktopName_);
        if (owner.isValid()) desktopOwner_ = owner.value();
    }
    return Status::success();
}

bool DesktopService::fromDesktop() {
    if (!calledFromDBus()) return true;
    if (!desktopOwner_.isEmpty() && message().service() == desktopOwner_) return true;
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("only the desktop's own connection (the owner of %1) reports here").arg(desktopName_));
    return false;
}

void DesktopService::setShortcuts(const std::vector<std::string>& keys) {
    QStringList next;
    for (const std::string& key : keys) next << QString::fromStdString(key);
    if (next == shortcuts_) return;
    shortcuts_ = next;
    Q_EMIT ShortcutsChanged(shortcuts_);
}

void DesktopService::setOverlayTakesInput(bool takes) {
    if (takes == takesInput_) return;
    takesInput_ = takes;
    Q_EMIT OverlayTakesInputChanged(takes);
}

void DesktopService::Pointer(double x, double y) {
    if (fromDesktop()) reports_->reportPointer(x, y);
}

void DesktopService::PointerPixel(int x, int y) {
    if (fromDesktop()) reports_->reportPointer(x, y);
}

void DesktopService::Buttons(uint held) {
    if (fromDesktop()) reports_->reportButtons(held);
}

void DesktopService::ActiveWindow(const QString& windowClass, const QString& caption) {
    if (fromDesktop()) reports_->reportActiveWindow(windowClass.toStdString(), caption.toStdString());
}

// Only keys the program asked for: a stale or stray report must not fire an action.
void DesktopService::ShortcutEvent(const QString& key, bool pressed) {
    if (fromDesktop() && shortcuts_.contains(key)) reports_->reportShortcut(key.toStdString(), pressed);
}

void DesktopService::ShortcutRefused(const QString& key) {
    if (fromDesktop() && shortcuts_.contains(key)) reports_->reportShortcutRefused(key.toStdString());
}

void DesktopService::Hello(const QString& who) {
    if (fromDesktop()) reports_->reportHello(who.toStdString());
}

void DesktopService::Goodbye(const QString& who) {
    if (fromDesktop()) reports_->reportGoodbye(who.toStdString());
}

QStringList DesktopService::Shortcuts() const { return shortcuts_; }

bool DesktopService::OverlayTakesInput() const { return takesInput_; }

} // namespace glintdeck
