'use strict';
// Every name a page hears or sends across its edge, in one place: the native events the overlay
// page listens to, the broadcast channel the pages share, and the commands the pages ask of the
// native side. The native side spells the same event names in its own table of events, so a name
// changes in both or in neither.

var EVENTS = Object.freeze({
  // Native to the overlay page, through window.glintdeck.listen. The first six are the specified
  // ones, the last two the additions.
  native: Object.freeze({
    mouseUpdate: 'mouse-update',
    keysPressed: 'keys-pressed',
    toggleSpotlight: 'toggle-spotlight',
    annotationMode: 'annotation-mode',
    clearAnnotations: 'clear-annotations',
    paintMode: 'paint-mode',
    keysDown: 'keys-down',
    mouseWheel: 'mouse-wheel',
  }),
  // Between the pages, with no native code: the settings page posts its settings messages on this
  // channel, and an overlay that joins later posts `{ request: stateRequest }` to be told what it
  // missed.
  channel: Object.freeze({
    name: 'halocast-settings',
    stateRequest: 'state',
  }),
  // Pages to native, through window.glintdeck.invoke.
  commands: Object.freeze({
    autostartIsEnabled: 'autostart_is_enabled',
    autostartSet: 'autostart_set',
    allDisplaysIsEnabled: 'all_displays_is_enabled',
    allDisplaysSet: 'all_displays_set',
    overlayWithheld: 'overlay_withheld',
    overlayWithheldAct: 'overlay_withheld_act',
    keystrokesUnseen: 'keystrokes_unseen',
    clicksUnseen: 'clicks_unseen',
    shortcutsGet: 'shortcuts_get',
    shortcutsSet: 'shortcuts_set',
    shortcutsRecord: 'shortcuts_record',
    settingsKeptGet: 'settings_kept_get',
    settingsRememberSet: 'settings_remember_set',
    settingsKeep: 'settings_keep',
    openExternalUrl: 'open_external_url',
    completeOnboarding: 'complete_onboarding',
  }),
});
