#pragma once

#include <functional>

namespace glintdeck {

// Whether the transparent overlay is on the screen. Without a compositing manager a transparent
// window is drawn black over everything below it, so the overlay is mapped only while the user
// wants it shown AND a compositor runs. The user's wish is what "is visible" answers, so the
// visibility toggle keeps its meaning while the overlay waits for a compositor.
class OverlayMapping {
public:
    using Apply = std::function<void(bool mapped)>;  // map (and raise) or unmap the window
    using Notice = std::function<void()>;            // the compositor is missing (again)

    // Tells `notice` at once when no compositor runs; applies nothing until the first change.
    OverlayMapping(bool wanted, bool compositor, Apply apply, Notice notice);

    // A show request maps again even when already mapped, which brings the window to the front.
    void setWanted(bool wanted);
    void setCompositor(bool present);

    bool wanted() const { return wanted_; }
    bool compositor() const { return compositor_; }
    bool mapped() const { return wanted_ && compositor_; }

private:
    bool wanted_;
    bool compositor_;
    Apply apply_;
    Notice notice_;
};

} // namespace glintdeck
