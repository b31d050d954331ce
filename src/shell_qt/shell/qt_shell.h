#pragma once

#include "app_config.h"
#include "platform/platform.h"
#include "platform/system_opener.h"
#include "shell/navigation_handover.h"
#include "shell/shell.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QPoint;
class QRect;
class QScreen;
class QWebEngineProfile;

namespace glintdeck {

class EventHub;
class WebWindow;

// What the shell is given once, before it makes any window, and hands on to the windows.
struct QtShellParts {
    QtShellParts(Platform& platform, SystemOpener& opener, CommandHandler commands, WindowEventHook windowEvents)
        : platform(platform), opener(opener), commands(std::move(commands)), windowEvents(std::move(windowEvents)) {}

    Platform& platform;      // marks each overlay's window for panels and pagers, gives it the keyboard
    SystemOpener& opener;    // receives the refused navigations a user asked for
    CommandHandler commands; // the page commands a window's row of the table lets through
    WindowEventHook windowEvents;
    // Whether the desktop lets an overlay be shown (see Platform::overlayWithheld): overlays stay
    // unmapped where it does not.
    bool overlayPermitted = true;
    // A query added to a window's page address, by label (the overlay's reference rendering switch).
    std::map<std::string, std::string> pageQueries;
};

// The window shell over Qt Widgets and Qt WebEngine. Construct after the QApplication.
class QtShell : public Shell {
public:
    // Before the QApplication exists: schemes and engine settings are fixed at engine start.
    static void prepareProcess();

    explicit QtShell(QtShellParts parts);
    ~QtShell() override;

    // A screen's area in device pixels: the window system's own account where the platform keeps
    // one (see MonitorWatch), Qt's otherwise. Main thread.
    QRect nativeArea(const QScreen& screen) const;
    DisplayInfo displayOf(const QScreen& screen) const;
    // The screen whose area (as nativeArea gives it) holds `point`, in device pixels, or none.
    QScreen* screenAtDevicePoint(QPoint point) const;

    std::string pageQuery(const std::string& label) const;

    // Whether the overlay may be mapped (see OverlayGate), and while not, the line the log gives
    // for it (nothing for an empty one); before run() or on the main thread. An overlay stays
    // unmapped while the gate is closed.
    void setOverlayGate(bool mayMap, std::string reason);
    bool overlayGateOpen() const { return gateOpen_; }
    const std::string& overlayGateReason() const { return gateReason_; }
    bool overlayPermitted() const;

    // Creates the configured windows, runs the setup step, then the event loop. Returns the exit
    // status; a failed setup step ends the process itself with a failure status.
    int run(std::function<Status()> setup);

    Status emit(const std::string& event, const std::string& payloadJson) override;
    Status emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override;
    Window* window(const std::string& label) override;
    DisplayQuery primaryDisplay() override;
    std::vector<MonitorInfo> displays() override;
    std::vector<std::string> windowLabels() const override;
    std::vector<std::string> windowsUnderPointer() override;
    Window* createWindow(const config::WindowConfig& config, bool shown) override;
    void destroyWindow(const std::string& label) override;
    void watchDisplays(std::function<void()> changed) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    Status buildTray(const TraySpec& request, TrayHandler handler) override;
    Status setTrayItemLabel(const std::string& itemId, const std::string& label) override;
    void requestExit(int status) override;

    // Used by the windows.
    void dispatchWindowEvent(Window& window, WindowEvent& event);
    void dispatchCommand(WebWindow& from, int id, const QString& command, const QString& argsJson);
    // A navigation the page may not make itself: handed to the opener only as NavigationHandover
    // allows. Main thread.
    void refusedNavigation(const NavigationHandover::Request& request);
    void windowDestroyed(WebWindow& window);
    void windowChangedScreen();
    void markOverlayWindow(std::uintptr_t window);
    void focusOverlayWindow(std::uintptr_t window);
    // Whether a window that stays above others is shown, in front of the overlays; stacking one
    // shown overlay (as it maps: it may not be among the live windows yet), or all of them (when that
    // window is exposed or activated: its window manager may have restacked it), below it again,
    // each cut around it (again when it moves, is resized, hidden or destroyed, or the overlay is
    // resized).
    bool windowInFrontOfOverlays() const;
    void putBehindFrontWindows(WebWindow& overlay);
    void keepWindowInFrontOfOverlays();
    Status returnOverlayFocus(std::uintptr_t window);
    bool overlayTakesKeyboard() const;
    EventHub& hub() { return *hub_; }
    QWebEngineProfile* profile() { return profile_; }

private:
    void createWindows();
    void watchMonitors();

    const QtShellParts parts_;
    EventHub* hub_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    NavigationHandover handover_;  // main thread
    std::function<void()> displaysChanged_;
    bool gateOpen_ = true;    // main thread
    std::string gateReason_;  // main thread
    std::map<std::string, QAction*> trayItems_;  // main thread; they live as long as the process

    std::vector<WebWindow*> liveWindows() const;

    mutable std::mutex mutex_;
    std::map<std::string, WebWindow*> live_;
    // Handles stay valid for the life of the shell even after their window is destroyed, since a
    // background thread may still hold one; operations on them then fail.
    std::vector<std::unique_ptr<WebWindow>> handles_;
    // Last, so that its thread, which reports to this shell, ends first.
    std::unique_ptr<MonitorWatch> monitors_;
};

} // namespace glintdeck
