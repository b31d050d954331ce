#pragma once

#include "base/status.h"

#include <QDBusConnection>

namespace glintdeck {

// The program's GNOME Shell extension, by the uuid its folder and metadata carry.
inline constexpr const char* kGnomeExtensionUuid = "glintdeck@oxlen.com";

enum class ExtensionState {
    Enabled,   // loaded and running in the Shell
    Disabled,  // known to the Shell but not running (turned off, or failed to start)
    Missing,   // unknown to the Shell: not installed, or installed after the Shell started
};

// Asks GNOME Shell (its org.gnome.Shell.Extensions interface) how the extension stands. Fails, with
// the bus's own words, when the Shell cannot be asked.
Result<ExtensionState> gnomeExtensionState(const QDBusConnection& bus, int timeoutMs);

// Asks the Shell to enable the extension. Fails when the Shell cannot be asked or says no.
Status enableGnomeExtension(const QDBusConnection& bus, int timeoutMs);

} // namespace glintdeck
