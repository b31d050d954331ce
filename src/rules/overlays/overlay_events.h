#pragma once

#include "overlays/overlay_frame.h"
#include "shell/shell.h"

#include <string>

namespace glintdeck {

// Sends an event meant for the overlay `label` among `overlays`. While there is one overlay every
// page hears it, as every page did before there could be several; so does an event meant for no
// overlay in particular (an empty label: the pointer not yet over any).
Status emitToOverlay(Emitter& pages, const TargetFrames& overlays, const std::string& label, const std::string& event,
                     const std::string& payloadJson);

} // namespace glintdeck
