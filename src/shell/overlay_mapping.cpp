/*
 * Keeps three conditions and derives from them, through mapped(), whether the window is on the
 * screen. Each setter compares that result before and after its change, so apply_ hears of real
 * transitions, and besides them of repeated show requests.
 */
#include "shell/overlay_mapping.h"

#include <utility>

namespace glintdeck {

OverlayMapping::OverlayMapping(bool wanted, bool compositor, bool permitted, Apply apply, Notice notice)
    : wanted_(wanted), compositor_(compositor), permitted_(permitted), apply_(std::move(apply)),
      notice_(std::move(notice)) {
    if (permitted_ && !compositor_ && notice_) notice_();
}

void OverlayMapping::setWanted(bool wanted) {
    const bool before = mapped();
    wanted_ = wanted;
    // Withdrawing a wish that was never mapped calls nothing, and a wish made without a compositor
    // is just stored.
    if (mapped() || before != mapped()) apply_(mapped());
}

void OverlayMapping::setCompositor(bool present) {
    if (present == compositor_) return;
    const bool before = mapped();
    compositor_ = present;
    if (!present && permitted_ && notice_) notice_();
    if (before != mapped()) apply_(mapped());
}

void OverlayMapping::setPermitted(bool permitted) {
    if (permitted == permitted_) return;
    const bool before = mapped();
    permitted_ = permitted;
    if (permitted && !compositor_ && notice_) notice_();
    if (before != mapped()) apply_(mapped());
}

} // namespace glintdeck
