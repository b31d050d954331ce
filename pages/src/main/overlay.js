'use strict';
// The overlay's state record, every input path that writes it, and the frame loop that paints it.
// Input handlers only record values and append to lists; drawing and expiry happen in the frame.
// Globals shared with the drawing scripts (declared with var so they are window properties):
// canvas, ctx, state, dpr.
//
// Two ways to paint a frame. The reference way (page address with the query parameter
// `reference`) clears and redraws everything every frame, and its loop never rests. The default
// way (repaint.js) draws only what changed and must give the same pixels; the reference stays so
// that the saving can be measured and checked against it.
//
// The default loop rests: after a frame in which nothing is alive (no pulse, no chip on display
// still fading, no drag or stroke in progress) it requests no further frame, since the next one
// would paint the same picture. Every input that can change the picture wakes it from inside its
// handler, so the very next animation frame paints the change. `state` may also be written from
// outside the page's handlers (tests do): such a writer calls drawFrame() afterwards, which paints
// at once and wakes the loop; a bare write is painted by the next frame only while the loop runs.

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
    arrows: [],
    drawing: null,
    paintMode: false,
    paintStrokes: [],
    paintCurrent: null,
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
    // Finished arrows and strokes in the order they were finished, for undo.
    drawingOrder: [],
  };
}

var state = createState();
var dpr = 1;
var referenceRendering = new URLSearchParams(window.location.search).has('reference');

// Failures go to the console once per place and kind of error: a fault that repeats every frame
// would otherwise flood it sixty times a second (its message often varies, e.g. with the age of a
// pulse, so the message itself cannot be the key).
var reportedFailures = new Set();
function reportFailure(where, err) {
  var kind = where + ':' + (err && err.name ? err.name : typeof err);
  if (reportedFailures.has(kind)) return;
  reportedFailures.add(kind);
  console.error('[overlay] ' + where + ': ' + (err && err.message ? err.message : String(err)));
}

// ---- surface sizing ----

function sizeSurface() {
  wake();
  dpr = window.devicePixelRatio || 1;
  var w = window.innerWidth;
  var h = window.innerHeight;
  canvas.width = Math.trunc(w * dpr);
  canvas.height = Math.trunc(h * dpr);
  canvas.style.width = w + 'px';
  canvas.style.height = h + 'px';
}

// ---- payload checks: a member of the wrong type counts as absent ----

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function finiteOr(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function booleanOr(value, fallback) {
  return typeof value === 'boolean' ? value : fallback;
}

// ---- native events ----

function onMouseUpdate(m) {
  if (!isRecord(m)) return;
  var now = performance.now();
  var prev = state.mouse;
  var next = {
    x: finiteOr(m.x, prev.x),
    y: finiteOr(m.y, prev.y),
    left: booleanOr(m.left, prev.left),
    right: booleanOr(m.right, prev.right),
    middle: booleanOr(m.middle, prev.middle),
  };
  var was = state.prevButtons;
  var pressed = {
    left: next.left && !was.left,
    right: next.right && !was.right,
    middle: state.clickMiddle && next.middle && !was.middle,
  };
  // A repeated position with the same buttons changes no pixel, so it does not wake a resting loop,
  // and neither does a move that the picture does not show (see cursorMoveShows). A press is
  // compared with the buttons last seen here, which a write to `state.mouse` from outside does not
  // change, so it wakes the loop whatever that record says.
  var moved = !Object.is(next.x, prev.x) || !Object.is(next.y, prev.y);
  var buttonsChanged = next.left !== prev.left || next.right !== prev.right || next.middle !== prev.middle;
  if ((moved && cursorMoveShows(prev, next)) || buttonsChanged || pressed.left || pressed.right || pressed.middle) wake();
  state.mouse = next;
  state.lastMouseUpdate = now;
  if (pressed.left || pressed.right || pressed.middle) overlayKinds.pulses.prune(state, now);
  // Left is tested first so that a left and right press seen in one sample stack left-below-right.
  if (pressed.left) state.clicks.push({ x: next.x, y: next.y, bornAt: now, color: state.clickColors.left });
  if (pressed.right) state.clicks.push({ x: next.x, y: next.y, bornAt: now, color: state.clickColors.right });
  if (pressed.middle) state.clicks.push({ x: next.x, y: next.y, bornAt: now, color: state.clickColors.middle });
  state.prevButtons = { left: next.left, right: next.right, middle: next.middle };
}

// The cursor shows only through the spotlight's hole, so a move changes the picture only while the
// spotlight is on and only when the hole meets this page's surface before or after it: an overlay
// on another monitor than the pointer's is dimmed whole and stays so.
function cursorMoveShows(from, to) {
  return Boolean(state.spotlightOn) && overlayKinds.spotlight.moveReaches(from, to, canvas.width, canvas.height);
}

function onKeysPressed(payload) {
  if (!isRecord(payload) || !Array.isArray(payload.keys)) return;
  if (!showsChips(payload)) {
    // A key pressed under held modifiers on another monitor still uses them up.
    if (state.keysCombine) chordLabels(payload.keys);
    return;
  }
  // One reading of the clock so that the chips of one event fade together.
  var now = performance.now();
  state.lastKeyUpdate = now;
  addChips(state.keysCombine ? chordLabels(payload.keys) : payload.keys, now);
}

// Chips are kept only while they can be seen: keys typed while the display is off or the overlay
// hidden (a password, say) leave nothing behind that would show when it comes back.
function chipsShown() {
  return Boolean(state.keysOn) && document.visibilityState !== 'hidden';
}

function dropChips() {
  if (Array.isArray(state.keyChips) && state.keyChips.length > 0) state.keyChips = [];
}

// Labels that are not text make no chip.
function addChips(labels, now) {
  if (!chipsShown()) return;
  overlayKinds.chips.prune(state, now);
  for (var i = 0; i < labels.length; i++) {
    var label = labels[i];
    if (typeof label !== 'string') continue;
    state.keyChips.push({ label: label, bornAt: now });
    wake();
  }
}

// Steps are whole numbers, positive down and right; a member that is not a number counts as no step.
function onMouseWheel(payload) {
  if (!isRecord(payload) || !state.showWheel) return;
  wake();
  var dx = Math.trunc(finiteOr(payload.dx, 0));
  var dy = Math.trunc(finiteOr(payload.dy, 0));
  var now = performance.now();
  var wheel = overlayKinds.wheel;
  if (dy !== 0) wheel.addSteps(state, dy > 0 ? 'down' : 'up', Math.abs(dy), state.mouse.x, state.mouse.y, now);
  if (dx !== 0) wheel.addSteps(state, dx > 0 ? 'right' : 'left', Math.abs(dx), state.mouse.x, state.mouse.y, now);
}

function onToggleSpotlight() {
  wake();
  state.spotlightOn = !state.spotlightOn;
}

function setPointerStyle(modeOn) {
  document.body.style.cursor = modeOn ? 'crosshair' : 'none';
}

// Every drawing mode begins and ends alike; only what becomes of the drawing in progress when the
// mode ends is the mode's own (`ended`).
function setDrawingMode(field, on, ended) {
  if (typeof on !== 'boolean') return;
  modeHeard = true;
  wake();
  state[field] = on;
  setPointerStyle(on);
  if (on) drawFromPressBeforeMode();
  else ended();
}

function onAnnotationMode(on) {
  setDrawingMode('annotationMode', on, function () {
    // An arrow is committed only by a release; leaving the mode mid-drag discards it.
    state.drawing = null;
  });
}

function clearAnnotations() {
  wake();
  state.arrows = [];
  state.drawing = null;
  state.paintStrokes = [];
  state.paintCurrent = null;
  state.drawingOrder = [];
}

// What a long session may pile up: every frame compares every finished drawing, and every point
// of every stroke, with what it last painted. Past a bound the oldest go first: the oldest
// drawings, and the oldest points of the stroke being drawn.
var MAX_DRAWINGS = 500;
var MAX_PAINT_POINTS = 20000;
var MAX_STROKE_POINTS = 10000;

function commitStroke(stroke) {
  state.paintStrokes.push(stroke);
  if (Array.isArray(state.drawingOrder)) state.drawingOrder.push(stroke);
  keepDrawingsBounded();
}

function commitArrow(arrow) {
  state.arrows.push(arrow);
  if (Array.isArray(state.drawingOrder)) state.drawingOrder.push(arrow);
  keepDrawingsBounded();
}

function pointsOf(stroke) {
  return isRecord(stroke) && Array.isArray(stroke.points) ? stroke.points.length : 0;
}

// Keeps the newest points of a list that grows with every move.
function keepPointsBounded(points) {
  if (points.length > MAX_STROKE_POINTS) points.splice(0, points.length - MAX_STROKE_POINTS);
}

// At most MAX_DRAWINGS finished arrows and strokes, holding at most MAX_PAINT_POINTS points. The
// oldest go first, in the order undo would reach them last: items that reached the lists some
// other way (strokes, then arrows), then the order of finishing.
function keepDrawingsBounded() {
  var arrows = state.arrows;
  var strokes = state.paintStrokes;
  if (!Array.isArray(arrows) || !Array.isArray(strokes)) return;
  var count = arrows.length + strokes.length;
  var points = 0;
  for (var i = 0; i < strokes.length; i++) points += pointsOf(strokes[i]);
  if (count <= MAX_DRAWINGS && points <= MAX_PAINT_POINTS) return;
  var order = Array.isArray(state.drawingOrder) ? state.drawingOrder : [];
  var ordered = new Set(order);
  var unordered = function (item) { return !ordered.has(item); };
  var oldestFirst = strokes.filter(unordered).concat(arrows.filter(unordered), order);
  var isStroke = new Set(strokes);
  var isArrow = new Set(arrows);
  var gone = new Set();
  for (var k = 0; k < oldestFirst.length && (count > MAX_DRAWINGS || points > MAX_PAINT_POINTS); k++) {
    var item = oldestFirst[k];
    if (gone.has(item) || (!isStroke.has(item) && !isArrow.has(item))) continue;
    gone.add(item);
    count--;
    if (isStroke.has(item)) points -= pointsOf(item);
  }
  var kept = function (item) { return !gone.has(item); };
  state.arrows = arrows.filter(kept);
  state.paintStrokes = strokes.filter(kept);
  if (Array.isArray(state.drawingOrder)) state.drawingOrder = order.filter(kept);
}

// Takes back the latest drawing: what is being drawn is abandoned; otherwise the arrow or stroke
// finished last goes. Items that reached the lists some other way count as older than any in the
// order; of those the last arrow goes first, then the last stroke.
function undoLastDrawing() {
  if (state.paintCurrent) {
    state.paintCurrent = null;
    return;
  }
  if (state.drawing) {
    state.drawing = null;
    return;
  }
  var removeFrom = function (name, item) {
    var at = state[name].lastIndexOf(item);
    if (at < 0) return false;
    state[name] = state[name].slice(0, at).concat(state[name].slice(at + 1));
    return true;
  };
  var order = Array.isArray(state.drawingOrder) ? state.drawingOrder : [];
  while (order.length > 0) {
    var item = order.pop();
    if (removeFrom('arrows', item) || removeFrom('paintStrokes', item)) return;
  }
  if (state.arrows.length > 0) state.arrows = state.arrows.slice(0, -1);
  else if (state.paintStrokes.length > 0) state.paintStrokes = state.paintStrokes.slice(0, -1);
}

function onPaintMode(on) {
  setDrawingMode('paintMode', on, function () {
    // Unlike an arrow, a stroke in progress is kept when the mode ends.
    if (!state.paintCurrent) return;
    commitStroke(state.paintCurrent);
    state.paintCurrent = null;
  });
}

var NATIVE_EVENTS = [
  ['mouse-update', onMouseUpdate],
  ['keys-pressed', onKeysPressed],
  ['toggle-spotlight', onToggleSpotlight],
  ['annotation-mode', onAnnotationMode],
  ['clear-annotations', clearAnnotations],
  ['paint-mode', onPaintMode],
  ['keys-down', onKeysDown],
  ['mouse-wheel', onMouseWheel],
];

function subscribeNativeEvents() {
  var bridge = window.glintdeck;
  // Without the bridge (a plain static server) the page still paints its default state.
  if (!bridge || typeof bridge.listen !== 'function') return;
  NATIVE_EVENTS.forEach(function (entry) {
    try {
      Promise.resolve(bridge.listen(entry[0], entry[1])).catch(function (err) {
        reportFailure('listen ' + entry[0], err);
      });
    } catch (err) {
      reportFailure('listen ' + entry[0], err);
    }
  });
}

// ---- settings messages ----

// A value that does not parse to a finite number leaves the field as it was: a NaN radius would
// make the spotlight gradient throw on every frame.
function parseSetting(value, apply) {
  var n = parseFloat(value);
  if (Number.isFinite(n)) apply(n);
}

var SETTINGS = {
  radius: function (v) { parseSetting(v, function (n) { state.spotlightRadius = n; }); },
  dim: function (v) { parseSetting(v, function (n) { state.dimAlpha = n / 100; }); },
  blur: function (v) { parseSetting(v, function (n) { state.edgeBlur = n / 100; }); },
  leftColor: function (v) { state.clickColors.left = String(v); },
  rightColor: function (v) { state.clickColors.right = String(v); },
  clickSize: function (v) { parseSetting(v, function (n) { state.clickMaxSize = n; }); },
  keysOn: function (v) {
    state.keysOn = Boolean(v);
    if (!state.keysOn) dropChips();
  },
  keysFade: function (v) { parseSetting(v, function (n) { state.keyFadeMs = n; }); },
  keysPos: function (v) { state.keysPos = v === 'top' ? 'top' : 'bottom'; },
  paintWidth: function (v) { parseSetting(v, function (n) { state.paintMaxWidth = n; }); },
  // The additions take only values of their own type; anything else leaves them as they are.
  keysCombine: function (v) {
    if (typeof v !== 'boolean') return;
    state.keysCombine = v;
    // Modifiers seen under the other setting must not make a chip at their release.
    state.keyChord = { modifiers: [], used: false };
  },
  clickMiddle: function (v) { if (typeof v === 'boolean') state.clickMiddle = v; },
  clickColorMiddle: function (v) { if (typeof v === 'string') state.clickColors.middle = v; },
  showWheel: function (v) { if (typeof v === 'boolean') state.showWheel = v; },
};

function applySettingsMessage(data) {
  if (!isRecord(data)) return;
  var key = data.key;
  if (typeof key !== 'string' || !Object.prototype.hasOwnProperty.call(SETTINGS, key)) return;
  // A message without a value would otherwise turn into the text "undefined" or a false switch.
  if (!('value' in data)) return;
  wake();
  SETTINGS[key](data.value);
}

// An overlay made later for another monitor (its address carries `peer`) starts from the defaults,
// so it asks the pages already running for what it missed: the settings page sends its values
// again, and the overlay of the primary monitor says whether the spotlight is on and which drawing
// modes are held (one made while F2 or F3 is held joins the mode). Only the page that asked takes
// that answer, and a mode event heard before it is newer than the answer.
var joinsPeers = new URLSearchParams(window.location.search).has('peer');
var awaitingPeerState = joinsPeers;
var modeHeard = false;

function onPeerMessage(data) {
  if (!isRecord(data)) return false;
  if (data.request === 'state') {
    if (!joinsPeers && settingsChannel) {
      settingsChannel.postMessage({
        overlayState: { spotlightOn: state.spotlightOn, annotationMode: state.annotationMode, paintMode: state.paintMode },
      });
    }
    return true;
  }
  if (isRecord(data.overlayState)) {
    var answer = data.overlayState;
    if (awaitingPeerState && typeof answer.spotlightOn === 'boolean') {
      awaitingPeerState = false;
      wake();
      state.spotlightOn = answer.spotlightOn;
      if (!modeHeard) {
        if (answer.annotationMode === true) onAnnotationMode(true);
        if (answer.paintMode === true) onPaintMode(true);
      }
    }
    return true;
  }
  return false;
}

function openSettingsChannel() {
  if (typeof BroadcastChannel !== 'function') return null;
  try {
    var channel = new BroadcastChannel('halocast-settings');
    channel.onmessage = function (event) {
      if (onPeerMessage(event.data)) return;
      applySettingsMessage(event.data);
    };
    return channel;
  } catch (err) {
    reportFailure('settings channel', err);
    return null;
  }
}

// ---- local drawing input ----

var SECONDARY_BUTTON = 2;

// The window takes the pointer before the page hears that a mode is on, and the two reach the
// page by different ways: a drag begun at once may arrive first. Pointer input reaches the page
// only while a mode is held, so a press heard without a mode belongs to the mode being switched
// on; it is kept, with its moves, until its release, and the mode starts its drawing from it.
var pressBeforeMode = null;

function drawFromPressBeforeMode() {
  var held = pressBeforeMode;
  pressBeforeMode = null;
  if (!held || state.paintCurrent || state.drawing) return;
  var last = held.points[held.points.length - 1];
  if (state.paintMode) {
    state.paintCurrent = { points: held.points, color: held.color };
  } else if (state.annotationMode) {
    state.drawing = { x1: held.points[0].x, y1: held.points[0].y, x2: last.x, y2: last.y, color: held.color,
      bornAt: held.points[0].t };
  }
}

function onContextMenu(event) {
  // A secondary-button press draws while a mode is on, so the menu must not open then.
  if (state.paintMode || state.annotationMode) event.preventDefault();
}

function onPress(event) {
  var now = performance.now();
  var color = event.button === SECONDARY_BUTTON ? state.clickColors.right : state.clickColors.left;
  var x = event.clientX;
  var y = event.clientY;
  // Paint takes precedence when both modes are on.
  if (state.paintMode || state.annotationMode) wake();
  else pressBeforeMode = { points: [{ x: x, y: y, t: now }], color: color };
  if (state.paintMode) {
    state.paintCurrent = { points: [{ x: x, y: y, t: now }], color: color };
  } else if (state.annotationMode) {
    state.drawing = { x1: x, y1: y, x2: x, y2: y, color: color, bornAt: now };
  }
}

function onMove(event) {
  if (pressBeforeMode) {
    pressBeforeMode.points.push({ x: event.clientX, y: event.clientY, t: performance.now() });
    keepPointsBounded(pressBeforeMode.points);
  }
  if (state.paintCurrent || state.drawing) wake();
  if (state.paintCurrent) {
    state.paintCurrent.points.push({ x: event.clientX, y: event.clientY, t: performance.now() });
    keepPointsBounded(state.paintCurrent.points);
  } else if (state.drawing) {
    state.drawing.x2 = event.clientX;
    state.drawing.y2 = event.clientY;
  }
}

function onRelease() {
  pressBeforeMode = null;
  if (state.paintCurrent || state.drawing) wake();
  if (state.paintCurrent) {
    commitStroke(state.paintCurrent);
    state.paintCurrent = null;
  } else if (state.drawing) {
    // Kept even when too short to draw, so the list matches what the user did.
    commitArrow(state.drawing);
    state.drawing = null;
  }
}

function onKeyDown(event) {
  if (!state.annotationMode && !state.paintMode) return;
  if (event.key === 'Escape') clearAnnotations();
  else if (event.key === 'Backspace') {
    wake();
    undoLastDrawing();
  }
}

// ---- frame loop ----

// A drawing step that throws is reported and skipped for this frame; the later steps still run.
// The steps restore their own drawing state on the way out, so nothing leaks into the next step.
function runStep(step, a, b, c) {
  try {
    step(a, b, c);
  } catch (err) {
    reportFailure(step.name, err);
  }
}

// One whole frame. Called from outside the frame loop (after a write to `state`, say), it also
// wakes the loop, first, so that even a frame that throws leaves it awake.
function drawFrame() {
  if (!insideFrame) wake();
  if (referenceRendering) drawWholeFrame();
  else overlayRepaint.paint();
}

// The reference frame: clear everything, then every layer in order.
function drawWholeFrame() {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.save();
  try {
    ctx.scale(dpr, dpr);
    var cssW = canvas.width / dpr;
    var cssH = canvas.height / dpr;
    for (var i = 0; i < OVERLAY_LAYERS.length; i++) OVERLAY_LAYERS[i].paint(cssW, cssH);
  } finally {
    ctx.restore();
  }
}

// Whether the picture can change with no input: something alive in any layer. A layer whose
// check fails counts as still, so a broken state lets the loop rest instead of spinning; the next
// input wakes it again.
function somethingAlive() {
  var now = performance.now();
  return OVERLAY_LAYERS.some(function (kind) {
    try {
      return Boolean(kind.alive && kind.alive(state, now));
    } catch (err) {
      reportFailure('alive ' + kind.name, err);
      return false;
    }
  });
}

var frameRequested = false;
var insideFrame = false;

// Requests the next animation frame unless one is already requested: any number of inputs before
// it cost one frame.
function wake() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(onAnimationFrame);
}

function onAnimationFrame() {
  frameRequested = false;
  insideFrame = true;
  // The loop goes on, or rests, whatever happened in this frame, so a fault never freezes the
  // overlay and never keeps it spinning.
  try {
    drawFrame();
  } catch (err) {
    reportFailure('frame', err);
  }
  insideFrame = false;
  if (referenceRendering || somethingAlive()) wake();
}

// ---- start-up, in the documented order ----

sizeSurface();
window.addEventListener('resize', sizeSurface);
subscribeNativeEvents();
var settingsChannel = openSettingsChannel();
if (joinsPeers && settingsChannel) settingsChannel.postMessage({ request: 'state' });
window.addEventListener('contextmenu', onContextMenu);
window.addEventListener('mousedown', onPress);
window.addEventListener('mousemove', onMove);
window.addEventListener('mouseup', onRelease);
window.addEventListener('keydown', onKeyDown);
// The shell hides the overlay's view (F5, no compositor), which hides the page. The canvas keeps
// its last picture meanwhile: the frame requested here runs when the page shows again and paints
// it without the chips dropped.
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') dropChips();
  wake();
});
wake();
