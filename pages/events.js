'use strict';
// Every name that crosses a page's edge, in one place: the native events the overlay page listens
// to, the broadcast channel the pages share, and the commands the pages ask of the native side.
// The native side has no list of its own: the build reads this file (cmake/page_json.cmake) and
// makes its names from it, so a name changes on both sides at once. Hence the form: the text after
// `var EVENTS =` up to the first line that is `};` is plain JSON (double quotes, no comments, no
// trailing commas), and each group maps the name the code uses to the name that is sent (in
// `texts`, to the text that is sent).
//
//   native    native to the overlay page, through window.glintdeck.listen; the first six are the
//             specified ones, the last two the additions
//   channel   between the pages, with no native code: the settings page posts its settings
//             messages on the channel `name`, and an overlay that joins later posts
//             `{ request: stateRequest }` to be told what it missed
//   commands  pages to native, through window.glintdeck.invoke; which window may call which, and
//             what each does, is the native command table's (src/rules/controls/commands.cpp)
//   texts     what the native side answers a page with, %s where a name goes: unknownCommand
//             rejects a command no handler takes (and the pages' stand-in bridge in tests says the same)
var EVENTS = {
  "native": {
    "mouseUpdate": "mouse-update",
    "keysPressed": "keys-pressed",
    "toggleSpotlight": "toggle-spotlight",
    "annotationMode": "annotation-mode",
    "clearAnnotations": "clear-annotations",
    "paintMode": "paint-mode",
    "keysDown": "keys-down",
    "mouseWheel": "mouse-wheel"
  },
  "channel": {
    "name": "halocast-settings",
    "stateRequest": "state"
  },
  "commands": {
    "isOnboarded": "is_onboarded",
    "autostartIsEnabled": "autostart_is_enabled",
    "autostartSet": "autostart_set",
    "allDisplaysIsEnabled": "all_displays_is_enabled",
    "allDisplaysSet": "all_displays_set",
    "overlayWithheld": "overlay_withheld",
    "overlayWithheldAct": "overlay_withheld_act",
    "keystrokesUnseen": "keystrokes_unseen",
    "clicksUnseen": "clicks_unseen",
    "shortcutsGet": "shortcuts_get",
    "shortcutsSet": "shortcuts_set",
    "shortcutsRecord": "shortcuts_record",
    "settingsKeptGet": "settings_kept_get",
    "settingsRememberSet": "settings_remember_set",
    "settingsKeep": "settings_keep",
    "openExternalUrl": "open_external_url",
    "completeOnboarding": "complete_onboarding"
  },
  "texts": {
    "unknownCommand": "command %s not found"
  }
};
Object.values(EVENTS).forEach(Object.freeze);
Object.freeze(EVENTS);
