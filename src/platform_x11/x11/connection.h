#pragma once

#include "base/status.h"

#include <atomic>
#include <initializer_list>
#include <memory>

#include "x11/xlib.h"

namespace glintdeck::x11 {

// One of our own connections to an X server, used by one thread at a time. When the server goes
// away the connection stays quiet: Xlib neither prints its I/O error nor ends the process for it,
// lost() turns true, and the call that found out returns; its owner then ends on its own terms.
// Every other connection of the process (the toolkit's) keeps the handling it had.
class Connection {
public:
    // `name` nullptr or empty: $DISPLAY, as Xlib reads it. Fails with a line naming the display.
    static Result<std::unique_ptr<Connection>> open(const char* name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    bool lost() const { return lost_; }

    // The XInput extension's major opcode, which its events carry, or 0 without the extension.
    int xinputOpcode() const;
    // Whether the server speaks XInput 2.`minor` or later (this client announces 2.2).
    bool xinputAtLeast(int minor) const;
    // Selects raw events of the given XInput types from every master device on the root window,
    // and waits until the server has the selection, so no event after this call is missed.
    void selectRawEvents(std::initializer_list<int> types) const;

private:
    explicit Connection(Display* display);
    static void onLost(Display*, void* self);

    Display* display_;
    std::atomic<bool> lost_{false};
};

// Keeps the X errors of one connection's requests for the caller, on the calling thread, from its
// construction to its end; the errors of every other connection go on to the handler installed
// before. A failed request on a window another client may destroy at any moment is then an answer
// rather than the end of the process.
class ErrorTrap {
public:
    explicit ErrorTrap(const Connection& connection);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The first error code since the trap was set or last synced, 0 for none. Errors arrive
    // asynchronously: only this round trip guarantees every request so far was judged.
    int sync();

private:
    Display* display_;
};

} // namespace glintdeck::x11
