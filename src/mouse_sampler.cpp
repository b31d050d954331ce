#include "mouse_sampler.h"

namespace glintdeck {

// Placeholder seam: filled by the input capture work.
void startMouseSampler(Emitter&, InputPollerFactory) {}

} // namespace glintdeck
