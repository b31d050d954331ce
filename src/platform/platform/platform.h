#pragma once

#include "platform/global_shortcuts.h"
#include "platform/keyboard_source.h"
#include "platform/login_item.h"
#include "platform/monitor_watch.h"
#include "platform/overlay_gate.h"
#include "platform/pointer_source.h"
#include "platform/system_opener.h"
#include "base/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glintdeck {

// Why the overlay must stay off the screen on a desktop, in the user's words. Both are clauses
// without a final stop, so that the log can join them on one line and a page can set them as
// sentences of its own.
struct OverlayWithheld {
    std::string reason;  // what showing it would do there
    std::string remedy;  // what the user can do to have it
    // Where the program can ask the desktop to lift it, a button's label for that (empty: none)
    // and the request, whose answer (or failure) is said to the user as it is.
    std::string action = {};
    std::function<Result<std::string>()> act = {};
};

// Everything the program asks of the operating system and its window system. Each platform
// folder has one implementation and one factory, createPlatform(); the build compiles exactly one
// of them. The services it makes are owned by the caller, so tests can put fakes in their place.
class Platform {
public:
    virtual ~Platform() = default;

    // Settles which window system the program's windows use; called first thing, before any
    // window library starts, so that its choice is the one that library reads. Returns a line for
    // the log about the choice, or nothing to say; the caller writes it once the window system
    // answered, so that a program that cannot run still says only why.
    virtual std::string chooseWindowSystem() = 0;
    // Whether the window system can be reached at all; checked before any window library starts,
    // so that a missing display is one readable line instead of a crash.
    virtual Status checkDisplay() = 0;

    // Whether the overlay must stay off the screen here whatever the user wants, and why. The
    // overlay covers other windows and lets input through only where the desktop lets it through
    // (the window system's own input shape, or a desktop's own path proven on that desktop); where
    // nothing does, a mapped overlay would take every click from the windows below it. A platform
    // answers nothing once its way of letting input through is in force. Asked once at start,
    // after chooseWindowSystem.
    virtual std::optional<OverlayWithheld> overlayWithheld() = 0;

    // Why keystroke chips cannot be drawn here, or only over some windows, and what turns them on
    // (an empty remedy where nothing does): a desktop that keeps the keys typed into its own
    // windows from other programs. Nothing where keys can be read (or cannot be for want of a
    // display, which shows otherwise).
    virtual std::optional<OverlayWithheld> keystrokesUnseen() { return std::nullopt; }
    // Why clicks over some windows cannot pulse (a desktop that keeps the buttons pressed over its
    // own windows from other programs), and what lets them (empty where nothing does). Nothing
    // where the buttons can be read.
    virtual std::optional<OverlayWithheld> clicksUnseen() { return std::nullopt; }

    // Whether the overlay may be mapped now, and each change (see OverlayGate). Fails when the
    // window system cannot be asked; the caller then maps the overlay as if the gate were open.
    virtual Result<std::unique_ptr<OverlayGate>> overlayGate(OverlayGateHandler handler) = 0;
    // Fails where the platform leaves the monitors to the toolkit (or cannot ask the window system).
    virtual Result<std::unique_ptr<MonitorWatch>> monitorWatch(MonitorsHandler handler) = 0;
    // Fails when the service cannot be brought up (no display).
    virtual Result<std::unique_ptr<GlobalShortcuts>> globalShortcuts(ShortcutHandler handler) = 0;
    // The input the samplers read, one source for each. Callable from any thread; each call opens
    // its own connection, for the thread that called. None where global input may not be read
    // (macOS: no accessibility trust, asked with the system prompt; X11: the server cannot be
    // reached).
    virtual std::unique_ptr<PointerSource> pointerSource() = 0;
    virtual std::unique_ptr<KeyboardSource> keyboardSource() = 0;
    virtual std::unique_ptr<LoginItem> loginItem(const LoginItemSettings& settings) = 0;
    virtual std::unique_ptr<SystemOpener> systemOpener() = 0;

    // What panels, pagers and compositors must know about the overlay that Qt's window flags
    // cannot say on every window system: it is no application window, so no taskbar, window list
    // or pager shows it, and it casts no shadow (one would darken the monitor beside it).
    // `window` is the native handle of a top-level window that is not shown yet; the marks last
    // across hide and show as long as the toolkit keeps them through its flag changes.
    virtual Status markOverlayWindow(std::uintptr_t window) = 0;
    // Gives the keyboard to the overlay's shown window as of this moment, ahead of every focus
    // change a window manager asks for with an earlier timestamp.
    virtual Status focusOverlayWindow(std::uintptr_t window) = 0;
    // Leaves the overlay's window unpainted where `windows` (shown windows of the program's that
    // stay above others) are, for a compositor that paints the overlay above them whatever the
    // stacking; with none of them shown, the overlay is whole again. Called whenever one of them
    // is shown, hidden, moved or resized, and whenever an overlay is shown or resized. Clicks pass
    // through the overlay as before. Only where the program's overlay is a window it shapes itself.
    virtual Status cutOverlayAround(std::uintptr_t /*overlay*/, const std::vector<std::uintptr_t>& /*windows*/) {
        return Status::success();
    }
    // Gives the keyboard back to what had it before focusOverlayWindow moved it, if the overlay's
    // window still has it: no window manager hands it on from a window it does not manage.
    virtual Status returnOverlayFocus(std::uintptr_t /*window*/) { return Status::success(); }
    // Whether the overlay takes the keyboard while a drawing key is held (Escape and Backspace then
    // reach its page). A desktop that gives it the keyboard only to hand it straight back would
    // take it from the user's window for nothing, again and again.
    virtual bool overlayTakesKeyboard() const { return true; }

    // The services above only make objects; the desktop side they rely on (a desktop's own service
    // on the bus, the code the program puts into the desktop, the handling of termination requests
    // that lets it be taken out again) comes up here. Called once on the main thread, after the
    // application, the overlay's gate and the hotkeys exist and before the event loop runs; a
    // failure ends start-up with its line. What fails on the desktop's side without stopping the
    // program (a script the desktop will not run, a desktop that leaves) closes the overlay's gate
    // and is said in the log instead.
    virtual Status start() { return Status::success(); }
    // Takes out of the desktop what start() put in. Called once on the main thread, after the event
    // loop has ended and before the application is torn down (the bus needs it); not called when
    // start-up ended early.
    virtual void stop() {}

    // Told whenever the overlays start or stop taking the pointer (a drawing key held), on the main
    // thread, where the desktop's own code must let input through them or not.
    virtual void overlayTakesInput(bool /*takes*/) {}
};

// The platform the build chose.
std::unique_ptr<Platform> createPlatform();

// A platform with no window system behind it, compiled into every build: the display is always
// there, the overlay is never withheld, its gate is always open, every shortcut registers and is
// never pressed, no input can be read (it makes no sources, so the samplers end at once), the
// login item is remembered in memory only, and nothing can be opened. It serves tests and a start
// without any desktop.
std::unique_ptr<Platform> createNullPlatform();

} // namespace glintdeck
