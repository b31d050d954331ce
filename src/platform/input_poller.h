#pragma once

#include <bitset>
#include <functional>
#include <memory>

namespace glintdeck {

constexpr int kKeyCount = 107;
// Down state of every key of the key table, indexed by table position.
using KeyStates = std::bitset<kKeyCount>;

struct CursorLocation {
    double x = 0;  // the pointer on the root window, device pixels
    double y = 0;
};

// Reads the system-wide input state. One poller belongs to one thread: implementations may hold
// a connection that must not be shared.
class InputPoller {
public:
    virtual ~InputPoller() = default;
    // The trust check: may global input be read at all? (macOS: accessibility trust, with the
    // system prompt; X11: the server is reachable.)
    virtual bool trusted() = 0;
    // False once the input source has gone away for good (the X server died); the sampler then ends.
    virtual bool cursor(CursorLocation& out) = 0;
    // Button numbers: 0 left, 1 right, 2 middle.
    virtual bool buttons(bool& left, bool& right, bool& middle) = 0;
    virtual bool keys(KeyStates& out) = 0;

    // Whether keys typed now may reach a password prompt or a screen locker, so must never be
    // shown (X11: the active or the focused window is a prompt, a prompt or locker is mapped, or
    // another program holds the keyboard grabbed). It belongs here rather than in an interface of
    // its own because it must be read on the keystroke sampler's thread and connection, in the
    // same poll as the keys. A source that cannot tell answers false.
    virtual bool keysArePrivate() { return false; }
    // Wheel steps taken since the previous call, signed: positive is down and right. Steps are
    // momentary, so a source that can only poll state never sees them and leaves both at 0.
    virtual void wheel(int& dx, int& dy) {
        dx = 0;
        dy = 0;
    }
};

using InputPollerFactory = std::function<std::unique_ptr<InputPoller>()>;

} // namespace glintdeck
