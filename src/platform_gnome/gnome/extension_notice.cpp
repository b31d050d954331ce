#include "gnome/extension_notice.h"

#include <QDBusConnection>

namespace glintdeck {

namespace {

// How long the Shell may take to answer the button (it answers in milliseconds).
constexpr int kShellTimeoutMs = 3000;

const std::string kWithoutIt = "without it the overlay would take every click from the desktop's own windows";

// A release's package carries the extension for the Shell that release ships.
const std::string kReinstall = "install the program's package made for this release of your system, log out and back "
                               "in, then start the program again";

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

std::optional<OverlayWithheld> gnomeExtensionWithheld(const ExtensionInfo& info, const std::string& shellVersion) {
    const std::string uuid = kGnomeExtensionUuid;
    const std::string shell = shellVersion.empty() ? "GNOME Shell" : "GNOME Shell " + shellVersion;
    switch (info.state) {
    case ExtensionState::Enabled:
        return std::nullopt;
    case ExtensionState::Missing:
        return OverlayWithheld{"GNOME Shell has not loaded the program's extension (" + uuid + "), and " + kWithoutIt,
                               "install it (the program's package does, and so does make run), log out and back "
                               "in, then start the program again"};
    case ExtensionState::OutOfDate:
        return OverlayWithheld{shell + " refuses the program's extension (" + uuid + ") as made for " +
                                   (info.shellVersions.empty() ? std::string("other versions")
                                                               : "GNOME Shell " + joined(info.shellVersions)) +
                                   ", and " + kWithoutIt,
                               kReinstall};
    case ExtensionState::Errored:
        return OverlayWithheld{"GNOME Shell stopped the program's extension (" + uuid + ") with an error" +
                                   (info.error.empty() ? std::string() : " (" + info.error + ")") + ", and " +
                                   kWithoutIt,
                               kReinstall};
    case ExtensionState::Disabled:
        break;
    }
    return OverlayWithheld{"the program's GNOME Shell extension (" + uuid + ") is not enabled, and " + kWithoutIt,
                           "enable it (with the button here, or in the Extensions app), then start the program again",
                           "Enable the GNOME Shell extension", [] {
                               if (Status s = enableGnomeExtension(QDBusConnection::sessionBus(), kShellTimeoutMs); !s)
                                   return Result<std::string>::failure(s.error());
                               return Result<std::string>::value(
                                   "the extension is enabled: start the program again to show the overlay");
                           }};
}

OverlayWithheld gnomeExtensionUnasked(const std::string& why) {
    return OverlayWithheld{"GNOME Shell could not be asked whether the program's extension (" +
                               std::string(kGnomeExtensionUuid) + ") is enabled (" + why + "), and " + kWithoutIt,
                           "start the program again from within the GNOME session"};
}

} // namespace glintdeck
