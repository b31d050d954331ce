#include "controls/commands.h"

#include "app_config.h"
#include "base/json_writer.h"
#include "data/all_displays.h"
#include "data/app_data.h"
#include "data/kept_settings.h"
#include "data/shortcut_choices.h"
#include "page_vocabulary.h"

#include <algorithm>
#include <iterator>

namespace glintdeck {

namespace {

using namespace config;
namespace name = vocabulary::commands;

void answer(CommandCall& call, const Status& s) {
    if (s) call.resolveNull();
    else call.reject(s.error());
}

void answer(CommandCall& call, const Result<bool>& r) {
    if (r) call.resolveBool(r.value());
    else call.reject(r.error());
}

// null when nothing is kept off, else {reason, remedy} and, where the desktop can be asked to
// lift it, the action's label.
std::string withheldJson(const std::optional<OverlayWithheld>& withheld) {
    if (!withheld) return "null";
    JsonWriter json;
    json.beginObject().member("reason", withheld->reason).member("remedy", withheld->remedy);
    if (!withheld->action.empty() && withheld->act) json.member("action", withheld->action);
    return json.endObject().take();
}

// Each command's body. A failed decoding has already rejected the call, naming the argument and
// the command.

namespace body {

void isOnboarded(CommandCall& call, AppContext& context) { call.resolveBool(glintdeck::isOnboarded(context.appDir)); }

void openExternalUrl(CommandCall& call, AppContext& context) {
    // The opener hands over only what its check lets through; a refused address fails with the
    // check's text.
    if (std::optional<std::string> url = call.stringArg("url")) {
        if (Status s = context.opener.check(*url); !s) return answer(call, s);
        answer(call, context.opener.open(*url));
    }
}

void completeOnboarding(CommandCall& call, AppContext& context) { answer(call, glintdeck::completeOnboarding(context.appDir)); }

void autostartIsEnabled(CommandCall& call, AppContext& context) { answer(call, glintdeck::autostartIsEnabled(context.loginItem)); }

void autostartSet(CommandCall& call, AppContext& context) {
    if (std::optional<bool> enabled = call.boolArg("enabled")) answer(call, glintdeck::autostartSet(context.loginItem, *enabled));
}

void allDisplaysIsEnabled(CommandCall& call, AppContext& context) { call.resolveBool(readAllDisplays(context.appDir)); }

void allDisplaysSet(CommandCall& call, AppContext& context) {
    if (std::optional<bool> enabled = call.boolArg("enabled")) {
        // Kept first: the overlays change only for a choice that will hold after a restart.
        const Status s = writeAllDisplays(context.appDir, *enabled);
        if (s) context.allDisplays.changed(*enabled);
        answer(call, s);
    }
}

void shortcutsGet(CommandCall& call, AppContext& context) { call.resolveJson(context.shortcuts.json()); }

// An empty key leaves the action without one. Resolves with {action, key} as they are now.
void shortcutsSet(CommandCall& call, AppContext& context) {
    const std::optional<std::string> action = call.stringArg("action");
    const std::optional<std::string> keyText = action ? call.stringArg("key") : std::nullopt;
    if (!action || !keyText) return;
    std::optional<Shortcut> key;
    if (!keyText->empty() && !(key = parseKeyCombination(*keyText)))
        return call.reject(*keyText + " is not a key combination");
    if (Status s = context.shortcuts.set(*action, key); !s) return call.reject(s.error());
    JsonWriter json;
    json.beginObject().member("action", *action).key("key");
    if (key) json.value(keyCombinationText(*key));
    else json.null();
    call.resolveJson(json.endObject().take());
}

void shortcutsRecord(CommandCall& call, AppContext& context) {
    if (std::optional<bool> on = call.boolArg("recording")) {
        context.shortcuts.record(*on);
        call.resolveNull();
    }
}

void overlayWithheld(CommandCall& call, AppContext& context) { call.resolveJson(withheldJson(context.withheld)); }

void overlayWithheldAct(CommandCall& call, AppContext& context) {
    if (!context.withheld || !context.withheld->act) return call.reject("the desktop offers nothing to do here");
    Result<std::string> done = context.withheld->act();
    if (done) call.resolveJson(JsonWriter().value(done.value()).take());
    else call.reject(done.error());
}

void keystrokesUnseen(CommandCall& call, AppContext& context) {
    call.resolveJson(withheldJson(context.keystrokesUnseen));
}

void clicksUnseen(CommandCall& call, AppContext& context) { call.resolveJson(withheldJson(context.clicksUnseen)); }

// null when the settings are not being remembered, else {key: value as text} of those kept.
void settingsKeptGet(CommandCall& call, AppContext& context) {
    const KeptSettingsReading reading = context.keptSettings.read();
    if (!reading.remembering) return call.resolveJson("null");
    JsonWriter json;
    json.beginObject();
    for (const auto& [key, value] : reading.values) json.member(key, value);
    call.resolveJson(json.endObject().take());
}

void settingsRememberSet(CommandCall& call, AppContext& context) {
    if (std::optional<bool> on = call.boolArg("enabled")) answer(call, context.keptSettings.remember(*on));
}

void settingsKeep(CommandCall& call, AppContext& context) {
    const std::optional<std::string> key = call.stringArg("key");
    const std::optional<std::string> value = key ? call.stringArg("value") : std::nullopt;
    if (key && value) answer(call, context.keptSettings.keep(*key, *value));
}

} // namespace body

// The page commands: which window may call each, and its body. Whatever a script in a page can do,
// any script that gets into it can: the overlay, which hears every key, can neither write a file
// nor open anything. Reading the first-run flag changes nothing, and every page may; reading the
// kept settings changes nothing either, and the overlay starts from them.
//
// A new command is its name in pages/events.js (the `commands` group) and a row here, and nothing
// else: the build refuses a name of that group without exactly one row.
constexpr unsigned kEveryWindow = kOverlayCaller | kSettingsCaller | kOnboardingCaller;
constexpr PageCommand kTable[] = {
    {name::isOnboarded, kEveryWindow, body::isOnboarded},
    {name::openExternalUrl, kOnboardingCaller, body::openExternalUrl},
    {name::completeOnboarding, kOnboardingCaller, body::completeOnboarding},
    {name::autostartIsEnabled, kSettingsCaller, body::autostartIsEnabled},
    {name::autostartSet, kSettingsCaller, body::autostartSet},
    {name::allDisplaysIsEnabled, kSettingsCaller, body::allDisplaysIsEnabled},
    {name::allDisplaysSet, kSettingsCaller, body::allDisplaysSet},
    {name::shortcutsGet, kSettingsCaller | kOnboardingCaller, body::shortcutsGet},
    {name::shortcutsSet, kSettingsCaller, body::shortcutsSet},
    {name::shortcutsRecord, kSettingsCaller, body::shortcutsRecord},
    {name::overlayWithheld, kSettingsCaller, body::overlayWithheld},
    {name::overlayWithheldAct, kSettingsCaller, body::overlayWithheldAct},
    {name::keystrokesUnseen, kSettingsCaller, body::keystrokesUnseen},
    {name::clicksUnseen, kSettingsCaller, body::clicksUnseen},
    {name::settingsKeptGet, kOverlayCaller | kSettingsCaller, body::settingsKeptGet},
    {name::settingsRememberSet, kSettingsCaller, body::settingsRememberSet},
    {name::settingsKeep, kSettingsCaller, body::settingsKeep},
};

constexpr bool same(const char* a, const char* b) { return std::string_view(a) == b; }
// Every name of the pages' list has exactly one row: a command the pages name and no row handles
// does not build.
constexpr bool eachNameOnce() {
    for (const char* wanted : vocabulary::commands::kAll) {
        int rows = 0;
        for (const PageCommand& row : kTable) rows += same(row.name, wanted) ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(std::size(kTable) == vocabulary::commands::kAll.size() && eachNameOnce(),
              "each command of pages/events.js needs exactly one row of the command table");

const PageCommand* find(std::string_view wanted) {
    const auto row = std::find_if(std::begin(kTable), std::end(kTable), [&](const PageCommand& c) { return wanted == c.name; });
    return row == std::end(kTable) ? nullptr : &*row;
}

} // namespace

unsigned pageCommandCallers(std::string_view name) {
    const PageCommand* row = find(name);
    return row ? row->callers : 0;
}

CommandHandler makeCommandHandler(AppContext& context) {
    return [&context](CommandCall& call) -> bool {
        const PageCommand* row = find(call.name());
        if (!row) return false;
        row->run(call, context);
        return true;
    };
}

} // namespace glintdeck
