#pragma once

#include "base/status.h"

#include <QDBusConnection>
#include <QByteArray>
#include <QVariantMap>

#include <string>
#include <vector>

namespace glintdeck {

// The program's GNOME Shell extension, by the uuid its folder and metadata carry.
inline constexpr const char* kGnomeExtensionUuid = "glintdeck@oxlen.com";

enum class ExtensionState {
    Enabled,    // loaded and running in the Shell
    Disabled,   // known to the Shell and able to run, but not running (never turned on, or turned off)
    Errored,    // the Shell stopped it, or never got it going, with an error
    OutOfDate,  // the Shell refuses it: its metadata names other versions of the Shell
    Missing,    // unknown to the Shell: not installed, or installed after the Shell started
};

// How the Shell reports the extension (GetExtensionInfo), in the terms the program acts on.
struct ExtensionInfo {
    ExtensionState state = ExtensionState::Missing;
    std::string error;                       // the Shell's own words, for Errored
    std::vector<std::string> shellVersions;  // what the extension's metadata names, for OutOfDate
    std::string path;                        // the extension's folder, as the Shell gives it
};

// Reads the Shell's answer. Its states are numbered alike from 43 on (1 running, 2 off, 3 error,
// 4 out of date, 6 loaded but never turned on, 7 and 8 on the way off and on); an empty answer
// means the Shell does not know the extension.
ExtensionInfo extensionInfoFrom(const QVariantMap& answer);

// The Shell versions an extension's metadata.json names ("shell-version"); none for anything else.
std::vector<std::string> shellVersionsIn(const QByteArray& metadataJson);

// Asks GNOME Shell (its org.gnome.Shell.Extensions interface) how the extension stands. Fails, with
// the bus's own words, when the Shell cannot be asked.
Result<ExtensionInfo> gnomeExtensionInfo(const QDBusConnection& bus, int timeoutMs);

// The Shell's version as it gives it (org.gnome.Shell's ShellVersion, "48.7"); empty when it does
// not say.
std::string gnomeShellVersion(const QDBusConnection& bus, int timeoutMs);

// Asks the Shell to enable the extension. Fails when the Shell cannot be asked or says no.
Status enableGnomeExtension(const QDBusConnection& bus, int timeoutMs);

} // namespace glintdeck
