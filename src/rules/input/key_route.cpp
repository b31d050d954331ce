#include "input/key_route.h"

#include "input/input_payloads.h"
#include "overlays/overlay_events.h"

namespace glintdeck {

KeyRoute::KeyRoute(Emitter& pages, std::shared_ptr<const OverlayFrameCell> overlays,
                   std::shared_ptr<const PointerOverlay> pointer)
    : pages_(pages),
      overlays_(overlays ? std::move(overlays) : std::make_shared<const OverlayFrameCell>()),
      pointer_(pointer ? std::move(pointer) : std::make_shared<const PointerOverlay>()) {}

Status KeyRoute::send(const std::string& event, const std::vector<std::string_view>& labels) {
    return sendTo(event, labels, false);
}

Status KeyRoute::sendQuietly(const std::string& event, const std::vector<std::string_view>& labels) {
    return sendTo(event, labels, true);
}

Status KeyRoute::sendTo(const std::string& event, const std::vector<std::string_view>& labels, bool quiet) {
    const std::shared_ptr<const TargetFrames> overlays = overlays_->targets();
    // A lone overlay shows every chip, wherever the pointer is.
    std::string here = overlays->size() == 1 ? overlays->front().label : pointer_->get();
    if (here.empty()) here = config::kOverlayLabel;
    // Which keys are held, and whether a modifier has had a key pressed under it, is the same on
    // every monitor: a chord begun with the pointer on one monitor and finished on another must
    // leave no modifier chip behind on the first. So every overlay hears every key event, and all
    // but the one under the pointer hear that they show no chip of it.
    const std::string shown = keysPressedJson(labels);
    const std::string elsewhere = keysPressedJson(labels, Chips::Hidden);
    Status result = Status::success();
    for (const TargetFrame& target : *overlays) {
        const Status s =
            emitToOverlay(pages_, *overlays, target.label, event, target.label == here && !quiet ? shown : elsewhere);
        if (!s && result) result = s;
    }
    return result;
}

} // namespace glintdeck
