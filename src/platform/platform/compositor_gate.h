#pragma once

#include "platform/compositor_watch.h"
#include "platform/overlay_gate.h"

#include <functional>
#include <memory>

namespace glintdeck {

// What the log says while the overlay waits for a compositing manager.
inline constexpr const char* kNoCompositorReason =
    "no compositing manager: the overlay needs one and will appear when one starts";

using CompositorWatchMaker = std::function<Result<std::unique_ptr<CompositorWatch>>(CompositorHandler)>;

// The gate of a desktop where a compositing manager is all the overlay needs: open while one runs,
// since without one a transparent window is drawn black over everything below it. `handler` hears
// each change on the watch's thread. Fails as the watch `make` makes does.
Result<std::unique_ptr<OverlayGate>> createCompositorGate(const CompositorWatchMaker& make, OverlayGateHandler handler);

} // namespace glintdeck
