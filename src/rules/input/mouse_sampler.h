#pragma once

#include "overlays/overlay_frame.h"
#include "input/pointer_overlay.h"
#include "platform/pointer_source.h"
#include "shell/shell.h"

#include <chrono>
#include <memory>

namespace glintdeck {

constexpr std::chrono::milliseconds kMousePause{16};

// Starts the detached mouse sampler thread, with a poller `makePointer` makes for it; it emits
// through the emitter for the life of the process, converting every reading with the overlays'
// frames as they are at that pass (none: `main` alone at the root at scale 1), and keeping
// `pointer` (none: one of its own) told which overlay holds the pointer.
// Returns once the thread has made its trust check (and written its start line when trusted), so
// the start lines of the samplers appear in the order the samplers were started.
void startMouseSampler(Emitter& emitter, const PointerSourceFactory& makePointer, std::shared_ptr<const OverlayFrameCell> frame,
                       std::shared_ptr<PointerOverlay> pointer = nullptr);

// One reading and one `mouse-update` for each overlay, then `mouse-wheel` to the one that holds the
// pointer when the wheel turned since the previous pass; without the pause. False once the
// source is gone.
bool mousePass(Emitter& emitter, PointerSource& source, const OverlayFrameCell& frame, PointerOverlay& pointer);

} // namespace glintdeck
