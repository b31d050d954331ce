#pragma once

#include "base/status.h"
#include "dbus/desktop_reports.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace glintdeck {

// The bus name, object and interface the desktop's own code (a compositor script, a shell
// extension) reaches the program at, on the session bus.
inline constexpr const char* kDesktopServicePath = "/com/oxlen/glintdeck";
inline constexpr const char* kDesktopServiceInterface = "com.oxlen.glintdeck.Desktop";

// The program's own D-Bus service on the Wayland desktops, where only the desktop's own code can
// see the pointer, the focused window and global keys: that code reports them here, and asks here
// which keys to hold and whether the overlay takes input. Lives on the main thread; the reports
// it keeps are read from any thread.
//
// Any process of the user can call a service on the session bus, so a report counts only when it
// comes from the connection that owns the desktop's own bus name (`desktopName`: org.gnome.Shell,
// org.kde.KWin), which is where the desktop's code calls from; any other caller is answered
// AccessDenied and changes nothing. Asking which keys to hold or whether the overlay takes input
// is answered to anyone: both are what any program sees on the screen.
class DesktopService : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    DesktopService(std::shared_ptr<DesktopReports> reports, QDBusConnection bus, QString busName, QString desktopName);
    ~DesktopService() override;

    // Takes the bus name and puts the object on the bus. Fails, with a line for the log, when there
    // is no bus or another program holds the name; the service then stays off the bus.
    Status start();

    const std::shared_ptr<DesktopReports>& reports() const { return reports_; }

    // The keys the program wants the desktop to hold, written as keyCombinationText() writes them
    // ("F1", "Ctrl+Alt+S"); announced when they change.
    void setShortcuts(const std::vector<std::string>& keys);
    // Whether the overlay takes the pointer (a drawing key is held); announced when it changes.
    void setOverlayTakesInput(bool takes);

    // The methods of com.oxlen.glintdeck.Desktop.xml, which the adaptor made from that file calls;
    // called over the bus by the desktop's code, each returns at once.
    void Pointer(double x, double y);
    void PointerPixel(int x, int y);
    void Buttons(uint held);
    void ActiveWindow(const QString& windowClass, const QString& caption);
    void ShortcutEvent(const QString& key, bool pressed);
    void ShortcutRefused(const QString& key);
    void Hello(const QString& who);
    void Goodbye(const QString& who);
    QStringList Shortcuts() const;
    bool OverlayTakesInput() const;

Q_SIGNALS:
    // Relayed on the bus by the adaptor, as the file's signals of the same names.
    void ShortcutsChanged(const QStringList& keys);
    void OverlayTakesInputChanged(bool takes);

private:
    // Whether the call being served may report: one from the desktop's connection, or none at all
    // (a call from this process).
    bool fromDesktop();

    std::shared_ptr<DesktopReports> reports_;
    QDBusConnection bus_;
    QString busName_;
    QString desktopName_;
    QString desktopOwner_;  // the unique name that owns desktopName_ now; empty while none does
    bool registered_ = false;
    QStringList shortcuts_;
    bool takesInput_ = false;
};

} // namespace glintdeck
