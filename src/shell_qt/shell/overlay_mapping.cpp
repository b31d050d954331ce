#include "shell/overlay_mapping.h"

#include <utility>

namespace glintdeck {

OverlayMapping::OverlayMapping(bool wanted, bool gateOpen, bool permitted, Apply apply, Notice notice)
    : wanted_(wanted), gateOpen_(gateOpen), permitted_(permitted), apply_(std::move(apply)),
      notice_(std::move(notice)) {
    if (permitted_ && !gateOpen_ && notice_) notice_();
}

void OverlayMapping::setWanted(bool wanted) {
    const bool before = mapped();
    wanted_ = wanted;
    if (mapped() || before != mapped()) apply_(mapped());
}

void OverlayMapping::setGate(bool open) {
    if (open == gateOpen_) return;
    const bool before = mapped();
    gateOpen_ = open;
    if (!open && permitted_ && notice_) notice_();
    if (before != mapped()) apply_(mapped());
}

void OverlayMapping::setPermitted(bool permitted) {
    if (permitted == permitted_) return;
    const bool before = mapped();
    permitted_ = permitted;
    if (permitted && !gateOpen_ && notice_) notice_();
    if (before != mapped()) apply_(mapped());
}

} // namespace glintdeck
