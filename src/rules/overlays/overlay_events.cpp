#include "overlays/overlay_events.h"

namespace glintdeck {

Status emitToOverlay(Emitter& pages, const TargetFrames& overlays, const std::string& label, const std::string& event,
                     const std::string& payloadJson) {
    if (overlays.size() == 1 || label.empty()) return pages.emit(event, payloadJson);
    return pages.emitTo(label, event, payloadJson);
}

} // namespace glintdeck
