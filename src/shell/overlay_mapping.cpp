#include "shell/overlay_mapping.h"

#include <utility>

namespace glintdeck {

OverlayMapping::OverlayMapping(bool wanted, bool compositor, Apply apply, Notice notice)
    : wanted_(wanted), compositor_(compositor), apply_(std::move(apply)), notice_(std::move(notice)) {
    if (!compositor_ && notice_) notice_();
}

void OverlayMapping::setWanted(bool wanted) {
    const bool before = mapped();
    wanted_ = wanted;
    if (mapped() || before != mapped()) apply_(mapped());
}

void OverlayMapping::setCompositor(bool present) {
    if (present == compositor_) return;
    const bool before = mapped();
    compositor_ = present;
    if (!present && notice_) notice_();
    if (before != mapped()) apply_(mapped());
}

} // namespace glintdeck
