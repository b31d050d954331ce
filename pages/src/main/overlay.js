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

function createState() {
  return {
    mouse: { x: 0, y: 0, left: false, right: false, middle: false },
    prevButtons: { left: false, right: false, middle: false },
    spotlightOn: true,
    spotlightRadius: 130,
    dimAlpha: 0.55,
    edgeBlur: 0.3,
    annotationMode: false,
    paintMode: false,
    paintMinWidth: 1.5,
    paintMaxWidth: 8,
    clicks: [],
    clickColors: { left: '#ff3da7', right: '#4cc2ff', middle: '#ffd23d' },
    clickMaxSize: 100,
    keysOn: true,
    keyFadeMs: 2000,
    keysPos: 'bottom',
    keyChips: [],
    lastMouseUpdate: 0,
    lastKeyUpdate: 0,
    // Additions, each off until the settings page turns it on.
    keysCombine: false,
    clickMiddle: false,
    showWheel: false,
    // The labels of the keys down now, from `keys-down`, and the modifiers pressed since all were
    // last up (chords.js).
    keysHeld: [],
    keyChord: { modifiers: [], used: false },
    wheelMarks: [],
    // The drawings of every tool, finished ones in the order they were released, and those in
    // progress (drawings.js).
    drawings: [],
    // Seconds after its release at which a finished drawing starts fading (0: never), and when
    // fading was last turned on: a drawing released before that counts from then (drawings.js).
    drawingsFadeS: 0,
    fadeSince: 0,
    // Clicks labelled with the modifiers held at the press (pulses.js), and clicks as chips.
    clickModifiers: false,
    clicksAsKeys: false,
  };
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
