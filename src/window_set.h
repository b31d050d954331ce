#pragma once

#include "overlay_frame.h"
#include "shell/shell.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glintdeck {

// Places the overlay over the whole primary display, in physical pixels. Every failure is logged
// and start-up goes on with the overlay as it is. Returns the display it was placed on, if any.
std::optional<DisplayInfo> placeOverlay(Shell& shell, Window& overlay);

// The label of the overlay of a monitor other than the primary one.
std::string extraOverlayLabel(const MonitorInfo& monitor, size_t index);
bool isOverlayLabel(const std::string& label);
// The overlay windows that exist now: `main` first, then the others in label order.
std::vector<Window*> overlayWindows(Shell& shell);

// Whether a drawing mode holds the overlays now (they take the pointer): an overlay made while one
// does joins it. Any thread.
void setDrawingModeHeld(Shell& shell, bool held);
bool drawingModeHeld(const Shell& shell);

// Keeps the overlay over the primary display for the life of the process and publishes the frame
// the mouse sampler converts with: placed once at start, then again after each burst of display
// changes. While the user wants the overlay on every monitor, it also keeps one more overlay on
// each other monitor, made and destroyed as monitors come and go, and publishes every overlay's
// frame. A burst ends when no change came for kSettle, or at the latest kLongestWait after its
// first change, so a storm of changes ends in one placement, and a steady stream still places.
class OverlayKeeper : public std::enable_shared_from_this<OverlayKeeper> {
public:
    static constexpr std::chrono::milliseconds kSettle{150};
    static constexpr std::chrono::milliseconds kLongestWait{600};

    // Places the overlay now and watches the displays from here on. Main thread.
    static std::shared_ptr<OverlayKeeper> start(Shell& shell, Window& overlay, bool allDisplays = false);

    std::shared_ptr<const OverlayFrameCell> frame() const { return frame_; }

    // Takes effect at once: the other monitors get their overlays now, or lose them. Main thread.
    void setAllDisplays(bool on);
    bool allDisplays() const { return allDisplays_; }

    OverlayKeeper(Shell& shell, Window& overlay);

private:
    void displaysChanged();
    void settle();
    void place(bool always);
    // Makes, places and destroys the other monitors' overlays; returns their frames.
    TargetFrames keepExtras();
    void dropExtras();

    Shell& shell_;
    Window& overlay_;
    std::shared_ptr<OverlayFrameCell> frame_ = std::make_shared<OverlayFrameCell>();
    std::optional<DisplayInfo> placedOn_;
    OverlayFrame published_;
    uint64_t changes_ = 0;  // every notification
    uint64_t bursts_ = 0;   // every burst begun
    bool burstOpen_ = false;
    bool allDisplays_ = false;
    std::map<std::string, DisplayInfo> extras_;  // label → the monitor it was last placed on
    TargetFrames publishedTargets_;
};

// Hands key events to every page. While there are several overlays, each hears them, and all but
// the one under the pointer hear them with "chips": false: chips show on the monitor under the
// pointer only, while what is held is known on every monitor. Everything else goes through the
// shell as it is.
class PointerRoutedEmitter : public Emitter {
public:
    PointerRoutedEmitter(Shell& shell, std::shared_ptr<const OverlayFrameCell> frame)
        : shell_(shell), frame_(std::move(frame)) {}
    Status emit(const std::string& event, const std::string& payloadJson) override;
    Status emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override {
        return shell_.emitTo(label, event, payloadJson);
    }

private:
    Shell& shell_;
    std::shared_ptr<const OverlayFrameCell> frame_;
};

// Conversions back from the double a size or position travels in: saturating, NaN to 0.
uint32_t saturateToU32(double v);
int32_t saturateToI32(double v);

} // namespace glintdeck
