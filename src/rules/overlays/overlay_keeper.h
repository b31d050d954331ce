#pragma once

#include "overlays/extra_overlays.h"
#include "overlays/overlay_frame.h"
#include "shell/shell.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace glintdeck {

// Keeps the overlay over the primary display for the life of the process and publishes the frames
// the mouse sampler converts with: placed once at start, then again after each burst of display
// changes. While the user wants the overlay on every monitor, it also keeps one more overlay on
// each other monitor (ExtraOverlays), whose frames follow `main`'s in the list it publishes. A burst ends when no
// change came for kSettle, or at the latest kLongestWait after its first change, so a storm of
// changes ends in one placement, and a steady stream still places.
class OverlayKeeper : public std::enable_shared_from_this<OverlayKeeper> {
public:
    static constexpr std::chrono::milliseconds kSettle{150};
    static constexpr std::chrono::milliseconds kLongestWait{600};

    // Places the overlay now and watches the displays from here on. Main thread.
    static std::shared_ptr<OverlayKeeper> start(Shell& shell, Window& overlay, const DrawingMode& drawingMode,
                                                bool allDisplays = false);

    std::shared_ptr<const OverlayFrameCell> frame() const { return frame_; }

    // Takes effect at once: the other monitors get their overlays now, or lose them. Main thread.
    void setAllDisplays(bool on);
    bool allDisplays() const { return allDisplays_; }

    OverlayKeeper(Shell& shell, Window& overlay, const DrawingMode& drawingMode);

private:
    void displaysChanged();
    void settle();
    void place(bool always);

    Shell& shell_;
    Window& overlay_;
    std::shared_ptr<OverlayFrameCell> frame_ = std::make_shared<OverlayFrameCell>();
    std::optional<DisplayInfo> placedOn_;
    bool replacedForScale_ = false;  // placed again on placedOn_ for being at another screen's scale, and still so
    TargetFrames published_;  // `main` first
    uint64_t changes_ = 0;  // every notification
    uint64_t bursts_ = 0;   // every burst begun
    bool burstOpen_ = false;
    bool allDisplays_ = false;
    ExtraOverlays extras_;
};

} // namespace glintdeck
