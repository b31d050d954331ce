#pragma once

#include <functional>
#include <string>

namespace glintdeck {

// Called with the gate's new state each time it opens or closes, on whatever thread learnt of it,
// with the line the log gives while it stays closed (see OverlayGate::reason).
using OverlayGateHandler = std::function<void(bool mayMap, const std::string& reason)>;

// Whether the overlay may be mapped now, as far as the desktop goes: what must run for a mapped
// overlay to be what it should (a compositing manager that makes it transparent, a desktop's own
// code that keeps it above and lets input through it). The user's wish and a desktop that withholds
// the overlay for good (Platform::overlayWithheld) are asked elsewhere.
class OverlayGate {
public:
    virtual ~OverlayGate() = default;
    virtual bool mayMap() const = 0;
    // While closed, the line for the log about what the overlay waits for; nothing where the
    // platform says why itself (it knows more than the gate's state).
    virtual std::string reason() const = 0;
};

} // namespace glintdeck
