#pragma once

#include <functional>

namespace glintdeck {

// Whether the transparent overlay is on the screen. It is mapped only while the user wants it
// shown AND its gate is open (the desktop's side of it in place: a compositing manager, without
// which a transparent window is drawn black over everything below it, or the desktop's own code
// that keeps it above; see OverlayGate) AND the desktop permits it (where input cannot pass
// through it to the windows below, a mapped overlay would take every click from them). The user's
// wish is what "is visible" answers, so the visibility toggle keeps its meaning while the overlay
// waits.
class OverlayMapping {
public:
    using Apply = std::function<void(bool mapped)>;  // map (and raise) or unmap the window
    using Notice = std::function<void()>;            // the gate is closed (again)

    // Tells `notice` at once when the gate is closed and the overlay is permitted (a withheld
    // overlay would not appear with it open either); applies nothing until the first change.
    OverlayMapping(bool wanted, bool gateOpen, bool permitted, Apply apply, Notice notice);

    // A show request maps again even when already mapped, which brings the window to the front.
    void setWanted(bool wanted);
    void setGate(bool open);
    // A desktop whose way of letting input through comes into force (or goes) says so here.
    void setPermitted(bool permitted);

    bool wanted() const { return wanted_; }
    bool gateOpen() const { return gateOpen_; }
    bool permitted() const { return permitted_; }
    bool mapped() const { return wanted_ && gateOpen_ && permitted_; }

private:
    bool wanted_;
    bool gateOpen_;
    bool permitted_;
    Apply apply_;
    Notice notice_;
};

} // namespace glintdeck
