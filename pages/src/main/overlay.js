'use strict';
// The overlay's state record and its start-up. Globals shared with the other scripts (declared
// with var so they are window properties): canvas, ctx, state, dpr.
//
// Where each input goes: native events (native_events.js) and settings messages
// (settings_channel.js) write `state`; pointer and key input in a drawing mode goes to the active
// tool (tools.js, each tool in its kind's file), which changes the drawings through drawings.js;
// every one of them wakes the frame loop (frame_loop.js), which paints `state` with the kinds of
// kinds.js. Nothing else writes `state`: tests go through the test hook (test_hook.js).

var canvas = document.getElementById('overlay');
var ctx = canvas.getContext('2d');

// The settings fields' defaults come from SETTINGS_SCHEMA. The first ten hold their places in the
// record here (null until the defaults are written in); the additions follow the other fields.
function createState() {
  return withSettingDefaults({
    mouse: { x: 0, y: 0, left: false, right: false, middle: false },
    prevButtons: { left: false, right: false, middle: false },
    spotlightOn: true,
    spotlightRadius: null,
    dimAlpha: null,
    edgeBlur: null,
    annotationMode: false,
    paintMode: false,
    paintMinWidth: 1.5,
    paintMaxWidth: null,
    clicks: [],
    clickColors: null,
    clickMaxSize: null,
    keysOn: null,
    keyFadeMs: null,
    keysPos: null,
    keyChips: [],
    lastMouseUpdate: 0,
    lastKeyUpdate: 0,
    // The labels of the keys down now, from `keys-down`, and the modifiers pressed since all were
    // last up (chords.js).
    keysHeld: [],
    keyChord: { modifiers: [], used: false },
    wheelMarks: [],
    // The drawings of every tool, finished ones in the order they were released, and those in
    // progress (drawings.js).
    drawings: [],
    // When fading (drawingsFadeS) was last turned on: a drawing released before that counts from
    // then (drawings.js).
    fadeSince: 0,
  });
}

var state = createState();
var dpr = 1;

// ---- start-up, in the documented order ----

sizeSurface();
window.addEventListener('resize', sizeSurface);
overlayNativeEvents.subscribe();
startSettingsChannel();
overlayTools.listen();
// The shell hides the overlay's view (F5, no compositor), which hides the page. The canvas keeps
// its last picture meanwhile: the frame requested here runs when the page shows again and paints
// it without the chips dropped.
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') dropChips();
  wake();
});
wake();
