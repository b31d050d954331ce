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
#include <vector>

class QWebEngineProfile;

namespace glintdeck {

class EventHub;
class WebWindow;

// The window shell over Qt Widgets and Qt WebEngine. Construct after the QApplication.
class QtShell : public Shell {
public:
    // Before the QApplication exists: schemes and engine settings are fixed at engine start.
    static void prepareProcess();

    QtShell();
    ~QtShell() override;

    // Registrations, made before run().
    void setWindowEventHook(WindowEventHook hook);
    void setCommandHandler(CommandHandler handler);
    void setSystemOpener(SystemOpener* opener);  // receives the refused navigations a user asked for
    void setPlatform(Platform* platform);        // marks the overlay's window for panels and pagers
    void setSetup(std::function<Status()> setup);
    // A query added to one window's page address (the overlay's reference rendering switch).
    void setPageQuery(const std::string& label, const std::string& query);
    std::string pageQuery(const std::string& label) const;

    // Whether a compositing manager runs; before run() or on the main thread. A transparent
    // window stays unmapped while none does.
    void setCompositorPresent(bool present);
    bool compositorPresent() const;
    // Whether the desktop lets an overlay be shown (see Platform::overlayWithheld); before run()
    // or on the main thread. Transparent windows stay unmapped while it does not.
    void setOverlayPermitted(bool permitted);
    bool overlayPermitted() const;

    // Creates the configured windows, runs the setup step, then the event loop. Returns the exit
    // status; a failed setup step ends the process itself with a failure status.
    int run();

    Status emit(const std::string& event, const std::string& payloadJson) override;
    Status emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override;
    Window* window(const std::string& label) override;
    DisplayQuery primaryDisplay() override;
    std::vector<MonitorInfo> displays() override;
    std::vector<std::string> windowLabels() const override;
    std::vector<std::string> windowsUnderPointer() override;
    Window* createWindow(const config::WindowConfig& config) override;
    void destroyWindow(const std::string& label) override;
    void watchDisplays(std::function<void()> changed) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    void setState(const std::string& name, const std::string& value) override;
    std::optional<std::string> state(const std::string& name) const override;
    Status buildTray(const TraySpec& request, TrayHandler handler) override;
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
    EventHub& hub() { return *hub_; }
    QWebEngineProfile* profile() { return profile_; }

private:
    void createWindows();

    EventHub* hub_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    WindowEventHook windowEventHook_;
    CommandHandler commandHandler_;
    SystemOpener* opener_ = nullptr;
    NavigationHandover handover_;  // main thread
    Platform* platform_ = nullptr;
    std::function<Status()> setup_;
    std::function<void()> displaysChanged_;
    bool compositorPresent_ = true;  // main thread
    bool overlayPermitted_ = true;   // main thread

    std::vector<WebWindow*> liveWindows() const;

    mutable std::mutex mutex_;
    std::map<std::string, WebWindow*> live_;
    // Handles stay valid for the life of the shell even after their window is destroyed, since a
    // background thread may still hold one; operations on them then fail.
    std::vector<std::unique_ptr<WebWindow>> handles_;
    std::map<std::string, std::string> state_;
    std::map<std::string, std::string> pageQueries_;
};

} // namespace glintdeck
