#include "controls/commands.h"

#include "data/all_displays.h"
#include "data/app_data.h"
#include "data/shortcut_choices.h"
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

// An empty key leaves the action without one. Resolves with {action, key} as they are now.
void answer(CommandCall& call, const std::string& action, const std::string& keyText, ShortcutBindings& shortcuts) {
    std::optional<Shortcut> key;
    if (!keyText.empty() && !(key = parseKeyCombination(keyText))) return call.reject(keyText + " is not a key combination");
    if (Status s = shortcuts.set(action, key); !s) return call.reject(s.error());
    call.resolveJson("{\"action\":" + jsonString(action) + ",\"key\":" +
                     (key ? jsonString(keyCombinationText(*key)) : std::string("null")) + "}");
}

// null when the overlay may be shown, else {reason, remedy} and, where the desktop can be asked to
// lift it, the action's label.
std::string withheldJson(const std::optional<OverlayWithheld>& withheld) {
    if (!withheld) return "null";
    std::string json = "{\"reason\":" + jsonString(withheld->reason) + ",\"remedy\":" + jsonString(withheld->remedy);
    if (!withheld->action.empty() && withheld->act) json += ",\"action\":" + jsonString(withheld->action);
    return json + "}";
}

// null when the settings are not being remembered, else {key: value as text} of those kept.
std::string keptSettingsJson(KeptSettings& kept) {
    const KeptSettingsReading reading = kept.read();
    if (!reading.remembering) return "null";
    std::string json = "{";
    for (const auto& [key, value] : reading.values) json += (json.size() > 1 ? "," : "") + jsonString(key) + ":" + jsonString(value);
    return json + "}";
}

} // namespace

CommandHandler makeCommandHandler(AppContext& context) {
    return [&context, withheldAnswer = withheldJson(context.withheld)](CommandCall& call) -> bool {
        const std::string& name = call.name();
        const std::string& appDir = context.appDir;
        // A failed decoding has already rejected the call, naming the argument and the command.
        if (name == "open_external_url") {
            if (std::optional<std::string> url = call.stringArg("url")) answer(call, openExternalAddress(context.opener, *url));
        } else if (name == "is_onboarded") {
            call.resolveBool(isOnboarded(appDir));
        } else if (name == "complete_onboarding") {
            answer(call, completeOnboarding(appDir));
        } else if (name == "autostart_is_enabled") {
            answer(call, autostartIsEnabled(context.loginItem));
        } else if (name == "autostart_set") {
            if (std::optional<bool> enabled = call.boolArg("enabled")) answer(call, autostartSet(context.loginItem, *enabled));
        } else if (name == "all_displays_is_enabled") {
            call.resolveBool(readAllDisplays(appDir));
        } else if (name == "all_displays_set") {
            if (std::optional<bool> enabled = call.boolArg("enabled")) {
                // Kept first: the overlays change only for a choice that will hold after a restart.
                const Status s = writeAllDisplays(appDir, *enabled);
                if (s) context.allDisplays.changed(*enabled);
                answer(call, s);
            }
        } else if (name == "shortcuts_get") {
            call.resolveJson(context.shortcuts.json());
        } else if (name == "shortcuts_set") {
            const std::optional<std::string> action = call.stringArg("action");
            const std::optional<std::string> key = action ? call.stringArg("key") : std::nullopt;
            if (action && key) answer(call, *action, *key, context.shortcuts);
        } else if (name == "shortcuts_record") {
            if (std::optional<bool> on = call.boolArg("recording")) {
                context.shortcuts.record(*on);
                call.resolveNull();
            }
        } else if (name == "overlay_withheld") {
            call.resolveJson(withheldAnswer);
        } else if (name == "overlay_withheld_act") {
            if (!context.withheld || !context.withheld->act) {
                call.reject("the desktop offers nothing to do here");
            } else if (Result<std::string> done = context.withheld->act(); done) {
                call.resolveJson(jsonString(done.value()));
            } else {
                call.reject(done.error());
            }
        } else if (name == "keystrokes_unseen") {
            call.resolveJson(withheldJson(context.keystrokesUnseen));
        } else if (name == "clicks_unseen") {
            call.resolveJson(withheldJson(context.clicksUnseen));
        } else if (name == "settings_kept_get") {
            call.resolveJson(keptSettingsJson(context.keptSettings));
        } else if (name == "settings_remember_set") {
            if (std::optional<bool> on = call.boolArg("enabled")) answer(call, context.keptSettings.remember(*on));
        } else if (name == "settings_keep") {
            const std::optional<std::string> key = call.stringArg("key");
            const std::optional<std::string> value = key ? call.stringArg("value") : std::nullopt;
            if (key && value) answer(call, context.keptSettings.keep(*key, *value));
        } else {
            return false;
        }
        return true;
    };
}

} // namespace glintdeck
