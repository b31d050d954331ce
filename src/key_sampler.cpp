#include "key_sampler.h"

namespace glintdeck {

// Placeholder seam: filled by the input capture work.
void startKeySampler(Emitter&, InputPollerFactory) {}

} // namespace glintdeck
