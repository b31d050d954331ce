#include "key_route.h"

#include "input_payloads.h"

namespace glintdeck {

Status KeyRoute::send(const std::string& event, const std::vector<std::string_view>& labels) {
    const std::shared_ptr<const TargetFrames> targets = overlays_ ? overlays_->targets() : nullptr;
    if (!targets) return pages_.emit(event, keysPressedJson(labels));
    std::string here = overlays_->pointerOverlay();
    if (here.empty()) here = config::kOverlayLabel;
    // Which keys are held, and whether a modifier has had a key pressed under it, is the same on
    // every monitor: a chord begun with the pointer on one monitor and finished on another must
    // leave no modifier chip behind on the first. So every overlay hears every key event, and all
    // but the one under the pointer hear that they show no chip of it.
    const std::string shown = keysPressedJson(labels);
    const std::string elsewhere = keysPressedJson(labels, Chips::Hidden);
    Status result = Status::success();
    for (const TargetFrame& target : *targets) {
        const Status s = pages_.emitTo(target.label, event, target.label == here ? shown : elsewhere);
        if (!s && result) result = s;
    }
    return result;
}

} // namespace glintdeck
