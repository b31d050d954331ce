#pragma once

#include "overlays/overlay_frame.h"
#include "input/pointer_overlay.h"
#include "shell/shell.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glintdeck {

// Hands the keystroke sampler's events to the pages. With one overlay every page hears them as
// they are. With several, each overlay hears them, and all but the one under the pointer hear that
// they show no chip of them ("chips": false): chips show on the monitor under the pointer only,
// while what is held is known on every monitor. The route builds each page's payload, since
// whether it shows chips is the route's to say. Key sampler thread.
class KeyRoute {
public:
    // No overlays: `main` alone. No pointer: nobody has told where it is.
    explicit KeyRoute(Emitter& pages, std::shared_ptr<const OverlayFrameCell> overlays = nullptr,
                      std::shared_ptr<const PointerOverlay> pointer = nullptr);

    // `keys-pressed` or `keys-down` with these key labels.
    Status send(const std::string& event, const std::vector<std::string_view>& labels);
    // The same heard by every overlay as showing no chip of it: what is held changes on every page
    // and none draws a chip for the change (a modifier's own chip at its release).
    Status sendQuietly(const std::string& event, const std::vector<std::string_view>& labels);

private:
    Status sendTo(const std::string& event, const std::vector<std::string_view>& labels, bool quiet);

    Emitter& pages_;
    std::shared_ptr<const OverlayFrameCell> overlays_;
    std::shared_ptr<const PointerOverlay> pointer_;
};

} // namespace glintdeck
