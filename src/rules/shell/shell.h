#pragma once

#include "app_config.h"
#include "shell/command_call.h"
#include "base/status.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glintdeck {

// Sends a named event with a JSON payload to every page that listens. Safe from any thread.
class Emitter {
public:
    virtual ~Emitter() = default;
    virtual Status emit(const std::string& event, const std::string& payloadJson) = 0;
    // The same for the page of one window only; nothing when no window has that label.
    virtual Status emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) = 0;
};

struct DisplayInfo {
    int32_t x = 0;           // top-left corner, physical pixels of the desktop
    int32_t y = 0;
    uint32_t width = 0;      // full size in physical pixels
    uint32_t height = 0;
    double scaleFactor = 1;  // physical pixels per point
};

// The display query's three outcomes: a display, none, or an error text.
struct DisplayQuery {
    enum class Kind { Found, None, Error };
    Kind kind = Kind::None;
    DisplayInfo display;
    std::string error;

    static DisplayQuery found(DisplayInfo d) { return {Kind::Found, d, {}}; }
    static DisplayQuery none() { return {Kind::None, {}, {}}; }
    static DisplayQuery failure(std::string e) { return {Kind::Error, {}, std::move(e)}; }
};

// One monitor of the desktop, by the name the window system gives it.
struct MonitorInfo {
    std::string name;
    DisplayInfo display;
    bool primary = false;
};

// A window by its label. Every operation is a request that reports success or failure and may be
// called from any thread: the shell carries it out on the main thread.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    virtual Status show() = 0;   // visible and in front, without activating the application
    virtual Status hide() = 0;
    virtual Status focus() = 0;  // visible windows only: front, key window, application active
    // Gives the keyboard back to the window focus() took it from, where the window system does not
    // do so itself, if this window still has it; nothing otherwise.
    virtual Status returnFocus() = 0;
    virtual Result<bool> isVisible() = 0;
    virtual Status setSize(double width, double height) = 0;  // physical pixels
    virtual Status setPosition(double x, double y) = 0;       // physical pixels, top-left corner
    virtual Status setAlwaysOnTop(bool on) = 0;
    virtual Status setIgnoreCursorEvents(bool ignore) = 0;
    // Device pixels per logical pixel of the window as it is now, on its current screen.
    virtual Result<double> devicePixelRatio() = 0;
};

struct WindowEvent {
    // EscapeInMode: Escape went down in a window that holds the keyboard for a drawing mode.
    enum class Kind { CloseRequested, Destroyed, EscapeInMode };
    Kind kind;
    bool closePrevented = false;
    void preventClose() { closePrevented = true; }
};
class Shell;
using WindowEventHook = std::function<void(Shell& shell, Window& window, WindowEvent& event)>;

struct TrayMenuItem {
    std::string id;      // empty for a separator
    std::string label;
    bool enabled = true;
    bool separator() const { return id.empty(); }
};

struct TraySpec {
    std::string id;
    std::string iconResource;  // a compiled-in image, by resource path; the shell loads it
    bool menuOnLeftClick = true;
    std::vector<TrayMenuItem> menu;  // display order
};
using TrayHandler = std::function<void(const std::string& itemId)>;

// The window shell: windows by label, displays, events to pages, the run loop (tasks for later,
// exit), and the tray icon.
class Shell : public Emitter {
public:
    virtual Window* window(const std::string& label) = 0;  // nullptr when there is none
    virtual DisplayQuery primaryDisplay() = 0;
    // Every monitor, in the window system's order; empty when there is none or the query failed.
    virtual std::vector<MonitorInfo> displays() = 0;
    // Labels of the windows that exist now, in label order.
    virtual std::vector<std::string> windowLabels() const = 0;
    // Labels of the shown windows whose area holds the pointer now.
    virtual std::vector<std::string> windowsUnderPointer() = 0;
    // Makes a window at run time from a window-table entry (its label and page may be replaced),
    // shown or hidden; nullptr when that label is taken or no window can be made. Main thread.
    virtual Window* createWindow(const config::WindowConfig& config, bool shown) = 0;
    // Destroys a window; its handle stays valid and fails every request from then on. Main thread.
    virtual void destroyWindow(const std::string& label) = 0;
    // Registers the one handler, called on the main thread whenever a display may have been added,
    // removed, moved, resized or rescaled, or the primary one replaced, or a window moved to another
    // display. Changes come in bursts; the handler is called once per notification.
    virtual void watchDisplays(std::function<void()> changed) = 0;
    // Runs `task` once on the main thread after `delay`.
    virtual void runLater(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    virtual Status buildTray(const TraySpec& request, TrayHandler handler) = 0;
    // Changes the text of one item of the tray menu built before; an unknown id fails.
    virtual Status setTrayItemLabel(const std::string& itemId, const std::string& label) = 0;
    virtual void requestExit(int status) = 0;
};

} // namespace glintdeck
