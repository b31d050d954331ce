#include "controls/commands.h"

#include "data/all_displays.h"
#include "data/app_data.h"
#include "input/input_payloads.h"

namespace glintdeck {

namespace {

void answer(CommandCall& call, const Status& s) {
    if (s) call.resolveNull();
    else call.reject(s.error());
}

void answer(CommandCall& call, const Result<bool>& r) {
    if (r) call.resolveBool(r.value());
    else call.reject(r.error());
}

// The opener hands over only what its check lets through; a refused address fails with the
// check's text.
Status openExternalAddress(SystemOpener& opener, const std::string& address) {
    if (Status s = opener.check(address); !s) return s;
    return opener.open(address);
}

// Start-up registers the folder before any page can call; should it be missing, the same rules
// give the same folder.
std::string appDir(const Shell& shell) {
    if (std::optional<std::string> dir = shell.state(kAppDirState)) return *dir;
    return resolveAppDataDir();
}

// null when the overlay may be shown, else {reason, remedy}.
std::string withheldJson(const std::optional<OverlayWithheld>& withheld) {
    if (!withheld) return "null";
    return "{\"reason\":" + jsonString(withheld->reason) + ",\"remedy\":" + jsonString(withheld->remedy) + "}";
}

} // namespace

CommandHandler makeCommandHandler(Shell& shell, LoginItem& loginItem, SystemOpener& opener,
                                  AllDisplaysSwitch* allDisplays, std::optional<OverlayWithheld> withheld) {
    return [&shell, &loginItem, &opener, allDisplays, withheldAnswer = withheldJson(withheld)](CommandCall& call) -> bool {
        const std::string& name = call.name();
        // A failed decoding has already rejected the call, naming the argument and the command.
        if (name == "open_external_url") {
            if (std::optional<std::string> url = call.stringArg("url")) answer(call, openExternalAddress(opener, *url));
        } else if (name == "is_onboarded") {
            call.resolveBool(isOnboarded(appDir(shell)));
        } else if (name == "complete_onboarding") {
            answer(call, completeOnboarding(appDir(shell)));
        } else if (name == "autostart_is_enabled") {
            answer(call, autostartIsEnabled(loginItem));
        } else if (name == "autostart_set") {
            if (std::optional<bool> enabled = call.boolArg("enabled")) answer(call, autostartSet(loginItem, *enabled));
        } else if (name == "all_displays_is_enabled" && allDisplays) {
            call.resolveBool(readAllDisplays(appDir(shell)));
        } else if (name == "all_displays_set" && allDisplays) {
            if (std::optional<bool> enabled = call.boolArg("enabled")) {
                // Kept first: the overlays change only for a choice that will hold after a restart.
                const Status s = writeAllDisplays(appDir(shell), *enabled);
                if (s) allDisplays->changed(*enabled);
                answer(call, s);
            }
        } else if (name == "overlay_withheld") {
            call.resolveJson(withheldAnswer);
        } else {
            return false;
        }
        return true;
    };
}

} // namespace glintdeck
