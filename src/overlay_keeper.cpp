#include "overlay_keeper.h"

#include "overlay_placement.h"

namespace glintdeck {

OverlayKeeper::OverlayKeeper(Shell& shell, Window& overlay) : shell_(shell), overlay_(overlay), extras_(shell, overlay) {}

std::shared_ptr<OverlayKeeper> OverlayKeeper::start(Shell& shell, Window& overlay, bool allDisplays) {
    auto keeper = std::make_shared<OverlayKeeper>(shell, overlay);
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
    // the overlay's own move); only a display that differs from the one placed on is placed again.
    const DisplayQuery q = shell_.primaryDisplay();
    if (always || q.kind != DisplayQuery::Kind::Found || !placedOn_ || !sameDisplay(*placedOn_, q.display)) {
        // A failed query keeps the last good placement: the overlay stays where it was.
        if (std::optional<DisplayInfo> d = foundDisplay(q)) {
            placeOverlayOn(*d, overlay_);
            placedOn_ = d;
        }
    }
    OverlayFrame frame = published_;
    if (placedOn_) {
        frame = frameOf(overlay_, *placedOn_);
    } else {
        const Result<double> ratio = overlay_.devicePixelRatio();
        frame.pixelRatio = usablePixelRatio(ratio ? ratio.value() : 1.0);
    }
    if (always || frame != published_) {
        frame_->publish(frame);
        published_ = frame;
    }
    TargetFrames targets;
    if (allDisplays_)
        targets = extras_.keep(placedOn_);
    else
        extras_.drop();
    if (!targets.empty()) {
        TargetFrame mainTarget{overlay_.label(), frame, placedOn_ ? placedOn_->width : 0, placedOn_ ? placedOn_->height : 0};
        targets.insert(targets.begin(), mainTarget);
    }
    if (targets != publishedTargets_) {
        frame_->publishTargets(targets.empty() ? nullptr : std::make_shared<const TargetFrames>(targets));
        publishedTargets_ = std::move(targets);
    }
}

void OverlayKeeper::setAllDisplays(bool on) {
    if (on == allDisplays_) return;
    allDisplays_ = on;
    place(false);
}

} // namespace glintdeck
