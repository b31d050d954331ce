#include "app_data.h"

namespace glintdeck {

// Placeholder seams: filled by the first-run flag work.
std::string resolveAppDataDir() { return "/tmp/oxlen-glintdeck"; }
void createAppDataDir(const std::string&) {}
void showOnboardingIfNeeded(Shell&, const std::string&) {}

} // namespace glintdeck
