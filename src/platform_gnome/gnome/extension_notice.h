#pragma once

#include "gnome/extension_check.h"
#include "platform/platform.h"

#include <optional>
#include <string>

namespace glintdeck {

// What the program says while the overlay waits for its GNOME Shell extension, by what the Shell
// reported: nothing once it runs; for each other state the Shell's own account (refused as out of
// date, with the versions; an error, with its text; off; unknown) and the remedy for that case. Only
// an extension that is merely off gets the button that turns it on. `shellVersion` names the Shell
// where it is known.
std::optional<OverlayWithheld> gnomeExtensionWithheld(const ExtensionInfo& info, const std::string& shellVersion);

// The same when the Shell could not be asked at all (`why`, the bus's words).
OverlayWithheld gnomeExtensionUnasked(const std::string& why);

} // namespace glintdeck
