#include "window_set.h"

#include "log.h"
#include "saturate.h"

#include <string>

namespace glintdeck {

namespace {

bool sameDisplay(const DisplayInfo& a, const DisplayInfo& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.scaleFactor == b.scaleFactor;
}

std::optional<DisplayInfo> foundDisplay(const DisplayQuery& q) {
    if (q.kind == DisplayQuery::Kind::Error) {
        logLine("primary_monitor err: " + q.error);
        return std::nullopt;
    }
    if (q.kind == DisplayQuery::Kind::None) {
        logLine("no primary monitor");
        return std::nullopt;
    }
    return q.display;
}

void placeOn(const DisplayInfo& d, Window& overlay) {
    logLine("monitor: pos=(" + std::to_string(d.x) + "," + std::to_string(d.y) + ") size=(" +
            std::to_string(d.width) + "x" + std::to_string(d.height) + ") scale=" + shortestDouble(d.scaleFactor));

    if (Status s = overlay.setSize(static_cast<double>(d.width), static_cast<double>(d.height)); !s)
        logLine("set_size failed: " + s.error());
    if (Status s = overlay.setPosition(static_cast<double>(d.x), static_cast<double>(d.y)); !s)
        logLine("set_position failed: " + s.error());
}

} // namespace

uint32_t saturateToU32(double v) { return saturatingCast<uint32_t>(v); }
int32_t saturateToI32(double v) { return saturatingCast<int32_t>(v); }

std::optional<DisplayInfo> placeOverlay(Shell& shell, Window& overlay) {
    std::optional<DisplayInfo> d = foundDisplay(shell.primaryDisplay());
    if (d) placeOn(*d, overlay);
    return d;
}

OverlayKeeper::OverlayKeeper(Shell& shell, Window& overlay) : shell_(shell), overlay_(overlay) {}

std::shared_ptr<OverlayKeeper> OverlayKeeper::start(Shell& shell, Window& overlay) {
    auto keeper = std::make_shared<OverlayKeeper>(shell, overlay);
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
    std::optional<DisplayInfo> d;
    if (always || q.kind != DisplayQuery::Kind::Found || !placedOn_ || !sameDisplay(*placedOn_, q.display)) {
        // A failed query keeps the last good placement: the overlay stays where it was.
        d = foundDisplay(q);
        if (d) {
            placeOn(*d, overlay_);
            placedOn_ = d;
        }
    }
    OverlayFrame frame = published_;
    if (placedOn_) {
        frame.originX = placedOn_->x;
        frame.originY = placedOn_->y;
    }
    // The window's own ratio, not the display's: it is what its page's CSS pixels are made of.
    const Result<double> ratio = overlay_.devicePixelRatio();
    frame.pixelRatio = usablePixelRatio(ratio ? ratio.value() : (placedOn_ ? placedOn_->scaleFactor : 1.0));
    if (always || frame != published_) {
        frame_->publish(frame);
        published_ = frame;
    }
}

} // namespace glintdeck
