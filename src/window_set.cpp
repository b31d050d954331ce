#include "window_set.h"

#include "log.h"
#include "saturate.h"

#include <algorithm>
#include <string>

namespace glintdeck {

namespace {

using config::kOverlayLabel;

// The overlay's entry of the window table, which every overlay is made from.
std::optional<config::WindowConfig> overlayConfig() {
    for (const config::WindowConfig& cfg : config::kWindows)
        if (std::string(cfg.label) == kOverlayLabel) return cfg;
    return std::nullopt;
}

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

// `main` writes the line it always wrote; another overlay names itself in it.
void placeOn(const DisplayInfo& d, Window& overlay, const std::string& label = {}) {
    logLine("monitor" + (label.empty() ? std::string() : " (" + label + ")") + ": pos=(" + std::to_string(d.x) + "," +
            std::to_string(d.y) + ") size=(" + std::to_string(d.width) + "x" + std::to_string(d.height) +
            ") scale=" + shortestDouble(d.scaleFactor));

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

std::string extraOverlayLabel(const MonitorInfo& monitor, size_t index) {
    return config::kExtraOverlayPrefix + (monitor.name.empty() ? std::to_string(index) : monitor.name);
}

bool isOverlayLabel(const std::string& label) {
    return label == kOverlayLabel || label.rfind(config::kExtraOverlayPrefix, 0) == 0;
}

std::vector<Window*> overlayWindows(Shell& shell) {
    std::vector<Window*> out;
    if (Window* main = shell.window(kOverlayLabel)) out.push_back(main);
    for (const std::string& label : shell.windowLabels()) {
        if (label == kOverlayLabel || !isOverlayLabel(label)) continue;
        if (Window* w = shell.window(label)) out.push_back(w);
    }
    return out;
}

namespace {
constexpr const char* kDrawingModeState = "drawingMode";
}

void setDrawingModeHeld(Shell& shell, bool held) { shell.setState(kDrawingModeState, held ? "held" : ""); }

bool drawingModeHeld(const Shell& shell) { return shell.state(kDrawingModeState).value_or("") == "held"; }

namespace {

// The same object with "chips": false added.
std::string withoutChips(const std::string& objectJson) {
    const size_t close = objectJson.rfind('}');
    if (close == std::string::npos) return objectJson;
    const bool empty = objectJson.find_first_not_of(" \t\n\r", objectJson.find('{') + 1) == close;
    return objectJson.substr(0, close) + (empty ? "" : ",") + "\"chips\":false" + objectJson.substr(close);
}

} // namespace

Status PointerRoutedEmitter::emit(const std::string& event, const std::string& payloadJson) {
    const std::shared_ptr<const TargetFrames> targets = frame_->targets();
    if (!targets) return shell_.emit(event, payloadJson);
    std::string here = frame_->pointerOverlay();
    if (here.empty()) here = kOverlayLabel;
    // Which keys are held, and whether a modifier has had a key pressed under it, is the same on
    // every monitor: a chord begun with the pointer on one monitor and finished on another must
    // leave no modifier chip behind on the first. So every overlay hears every key event, and all
    // but the one under the pointer hear that they show no chip of it.
    const std::string elsewhere = withoutChips(payloadJson);
    Status result = Status::success();
    for (const TargetFrame& target : *targets) {
        const Status s = shell_.emitTo(target.label, event, target.label == here ? payloadJson : elsewhere);
        if (!s && result) result = s;
    }
    return result;
}

OverlayKeeper::OverlayKeeper(Shell& shell, Window& overlay) : shell_(shell), overlay_(overlay) {}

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
    TargetFrames targets;
    if (allDisplays_)
        targets = keepExtras();
    else
        dropExtras();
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

TargetFrames OverlayKeeper::keepExtras() {
    const std::vector<MonitorInfo> monitors = shell_.displays();
    // A failed query leaves every overlay where it was, as it does for `main`.
    if (monitors.empty()) {
        TargetFrames kept;
        for (const auto& [label, d] : extras_) {
            Window* w = shell_.window(label);
            if (!w) continue;
            const Result<double> ratio = w->devicePixelRatio();
            kept.push_back({label, {d.x, d.y, usablePixelRatio(ratio ? ratio.value() : d.scaleFactor)}, d.width, d.height});
        }
        return kept;
    }
    std::map<std::string, DisplayInfo> wanted;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        // The primary monitor is `main`'s, and so is a monitor that shows the same area (a mirror).
        if (m.primary || (placedOn_ && sameDisplay(m.display, *placedOn_))) continue;
        wanted.emplace(extraOverlayLabel(m, i), m.display);
    }
    for (auto it = extras_.begin(); it != extras_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        logLine("overlay " + it->first + " removed");
        shell_.destroyWindow(it->first);
        it = extras_.erase(it);
    }
    const std::optional<config::WindowConfig> base = overlayConfig();
    TargetFrames targets;
    for (const auto& [label, d] : wanted) {
        Window* w = shell_.window(label);
        const auto placed = extras_.find(label);
        const bool made = !w;
        if (!w && base) {
            config::WindowConfig cfg = *base;
            cfg.label = label.c_str();
            cfg.page = config::kExtraOverlayPage;
            // Shown or hidden as `main` is, so a hidden overlay stays hidden on every monitor.
            const Result<bool> mainShown = overlay_.isVisible();
            cfg.visible = !mainShown.ok() || mainShown.value();
            w = shell_.createWindow(cfg);
            if (w) {
                w->setAlwaysOnTop(true);
                // Made while F2 or F3 is held, it takes the pointer as the others have; the mode's
                // end gives it back with them.
                w->setIgnoreCursorEvents(!drawingModeHeld(shell_));
            }
        }
        if (!w) continue;
        if (made || placed == extras_.end() || !sameDisplay(placed->second, d)) {
            placeOn(d, *w, label);
            extras_[label] = d;
        }
        const Result<double> ratio = w->devicePixelRatio();
        targets.push_back({label, {d.x, d.y, usablePixelRatio(ratio ? ratio.value() : d.scaleFactor)}, d.width, d.height});
    }
    return targets;
}

void OverlayKeeper::dropExtras() {
    for (const auto& [label, d] : extras_) {
        logLine("overlay " + label + " removed");
        shell_.destroyWindow(label);
    }
    extras_.clear();
}

} // namespace glintdeck
