#include "overlays/overlay_keeper.h"

#include "overlays/overlay_placement.h"

namespace glintdeck {

OverlayKeeper::OverlayKeeper(Shell& shell, Window& overlay, const DrawingMode& drawingMode)
    : shell_(shell), overlay_(overlay), extras_(shell, overlay, drawingMode) {}

std::shared_ptr<OverlayKeeper> OverlayKeeper::start(Shell& shell, Window& overlay, const DrawingMode& drawingMode,
                                                    bool allDisplays) {
    auto keeper = std::make_shared<OverlayKeeper>(shell, overlay, drawingMode);
    keeper->allDisplays_ = allDisplays;
    keeper->place(true);
    // The shell keeps the handler, and with it the keeper, for the life of the process.
    shell.watchDisplays([keeper] { keeper->displaysChanged(); });
    return keeper;
}

void OverlayKeeper::displaysChanged() {
    const uint64_t change = ++changes_;
    auto self = shared_from_this();
    if (!burstOpen_) {
        burstOpen_ = true;
        const uint64_t burst = ++bursts_;
        shell_.runLater(kLongestWait, [self, burst] {
            if (self->burstOpen_ && self->bursts_ == burst) self->settle();
        });
    }
    shell_.runLater(kSettle, [self, change] {
        if (self->burstOpen_ && self->changes_ == change) self->settle();
    });
}

void OverlayKeeper::settle() {
    burstOpen_ = false;
    place(false);
}

void OverlayKeeper::place(bool always) {
    // Qt and the window system report far more than a placement cares about (a monitor elsewhere,
    // the overlay's own move); only a display that differs from the one placed on is placed again,
    // or an overlay the toolkit left at another screen's scale.
    const DisplayQuery q = shell_.primaryDisplay();
    const bool moved = always || q.kind != DisplayQuery::Kind::Found || !placedOn_ || !sameDisplay(*placedOn_, q.display);
    const bool onScale = placedOn_ && onDisplayScale(overlay_, *placedOn_);
    if (moved || onScale) replacedForScale_ = false;
    // Once while it stays so: a ratio that stays off would otherwise place the overlay again at
    // every notice.
    const bool offScale = !moved && !onScale && !replacedForScale_;
    if (offScale) replacedForScale_ = true;
    if (moved || offScale) {
        // A failed query keeps the last good placement: the overlay stays where it was.
        if (std::optional<DisplayInfo> d = foundDisplay(q)) {
            placeOverlayOn(*d, overlay_);
            placedOn_ = d;
        }
    }
    OverlayFrame frame = published_.empty() ? OverlayFrame{} : published_.front().frame;
    if (placedOn_) {
        frame = frameOf(overlay_, *placedOn_);
    } else {
        const Result<double> ratio = overlay_.devicePixelRatio();
        frame.pixelRatio = usablePixelRatio(ratio ? ratio.value() : 1.0);
    }
    TargetFrames overlays{{overlay_.label(), frame, placedOn_ ? placedOn_->width : 0, placedOn_ ? placedOn_->height : 0}};
    if (allDisplays_) {
        const TargetFrames extras = extras_.keep(placedOn_);
        overlays.insert(overlays.end(), extras.begin(), extras.end());
    } else {
        extras_.drop();
    }
    if (always || overlays != published_) {
        frame_->publish(overlays);
        published_ = std::move(overlays);
    }
}

void OverlayKeeper::setAllDisplays(bool on) {
    if (on == allDisplays_) return;
    allDisplays_ = on;
    place(false);
}

} // namespace glintdeck
