#include "tray.h"

namespace glintdeck {

// Placeholder seam: filled by the tray work.
Status buildTray(Shell&) { return Status::success(); }

} // namespace glintdeck
