#include "platform/input_poller.h"

namespace glintdeck {

// Placeholder services until the X11 implementations land; each is replaced by its own file.
std::unique_ptr<InputPoller> createInputPoller() { return nullptr; }

} // namespace glintdeck
