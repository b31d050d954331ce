'use strict';
// Drawing input: the drawing modes the native side switches, the pointer and key input while one
// is on, undo, and the bounds on what a long session piles up. Each drawing kind's file holds its
// tool beside its drawing step (`overlayKinds.<kind>.tool`); this file knows no tool by name but
// in the table below, and knows no item's shape.
//
// A tool is:
//   mode            the flag in `state` that lets it draw ('paintMode'), which the native side
//                   switches with a mode event (native_events.js)
//   finished        the field in `state` with its finished items, oldest first ('paintStrokes')
//   current         the field in `state` with the item being drawn, or null ('paintCurrent')
//   keptAtModeEnd   whether the item being drawn when its mode ends is finished (a stroke) or
//                   dropped (an arrow)
//   takes(modifiers)  optional: whether a press made with these modifiers ({ shift, ctrl }) goes to
//                   it; without it the tool takes every press of its mode. Of the tools of one
//                   mode, the first in DRAWING_TOOLS that takes a press gets it.
//   start(points, color, modifiers)  a new item from the points of a press [{ x, y, t }, ...]
//                   (more than one when the press came before its mode, see pressBeforeMode) and
//                   the modifiers held at the press
//   grow(item, point)     the item after a move to { x, y, t }
//   points(item)    optional: how many points the item holds, counted against MAX_PAINT_POINTS

// Which tool a press goes to: the first in this list whose mode is on and that takes it (paint
// takes precedence over arrows; a tool that takes only some presses of its mode comes before the
// one that takes the rest). The same order ranks the finished items that reached the lists other
// than through this page's input (a write to `state`): a later tool's count as newer.
var DRAWING_TOOLS = ['shapes', 'strokes', 'straightArrows', 'arrows'].map(function (name) {
  return overlayKinds[name].tool;
});

// The modes, by their flag, in the order a joining overlay takes them from its peers' answer
// (settings_channel.js).
var DRAWING_MODES = ['annotationMode', 'paintMode'];

// What a long session may pile up: every frame compares every finished drawing, and every point
// of every stroke, with what it last painted. Past a bound the oldest go first: the oldest
// drawings, and the oldest points of the stroke being drawn.
var MAX_DRAWINGS = 500;
var MAX_PAINT_POINTS = 20000;
var MAX_STROKE_POINTS = 10000;

var SECONDARY_BUTTON = 2;

// The window takes the pointer before the page hears that a mode is on, and the two reach the
// page by different ways: a drag begun at once may arrive first. Pointer input reaches the page
// only while a mode is held, so a press heard without a mode belongs to the mode being switched
// on; it is kept, with its moves and the modifiers held at it, until its release, and the mode
// starts its drawing from it.
var pressBeforeMode = null;

// Whether a mode event has been heard: a joining overlay's peers' answer is older than it.
var modeHeard = false;

// A drag's release and its mode's end reach the page by different ways too (the release from the
// window system, the mode from the program), so a release made just before the key's can arrive
// after the mode's end, and the item that end drops would be lost though it was released in
// time. The pointer readings (mouse-update) come the program's way, after the mode's end, and
// where they showed the drag's button held they decide: the item waits at its mode's end, and is
// finished once a reading shows the button up or its release arrives, dropped once two readings
// show it still held (the first may have been read just before the release was). Where no
// reading showed the button (a desktop that reports none), the mode's end drops it at once.
// The press that began the item being drawn: { button, readHeld, ending: the tool waiting, or
// null, endedAt, heldReadings }, or null.
var drag = null;
var BUTTON_NAMES = ['left', 'middle', 'right']; // by the DOM's button number, as readings name them
var DRAG_END_WAIT_MS = 250;

function beginDrag(button) {
  drag = { button: BUTTON_NAMES[button] || null, readHeld: false, ending: null, heldReadings: 0 };
}

function heardPointerReading(mouse) {
  if (!drag || !drag.button) return;
  var held = mouse[drag.button] === true;
  if (!drag.ending) {
    if (held && toolDrawing()) drag.readHeld = true;
    return;
  }
  // Readings come every 16 ms: one that comes much later than the mode's end is not the answer.
  if (performance.now() - drag.endedAt >= DRAG_END_WAIT_MS) settleDrag(false);
  else if (!held) settleDrag(true);
  else if (++drag.heldReadings >= 2) settleDrag(false);
}

function settleDrag(keep) {
  var tool = drag.ending;
  drag = null;
  var current = state[tool.current];
  if (!current) return;
  wake();
  if (keep) finishDrawing(tool, current);
  state[tool.current] = null;
}

function anyModeOn() {
  return DRAWING_TOOLS.some(function (tool) { return state[tool.mode]; });
}

// The tool a press made with `modifiers` goes to, or null when none takes it.
function toolForPress(modifiers) {
  for (var i = 0; i < DRAWING_TOOLS.length; i++) {
    var tool = DRAWING_TOOLS[i];
    if (state[tool.mode] && (!tool.takes || tool.takes(modifiers))) return tool;
  }
  return null;
}

// The modifiers of a pointer event that choose between the tools of one mode.
function modifiersOf(event) {
  return { shift: event.shiftKey === true, ctrl: event.ctrlKey === true };
}

// The tool whose item is being drawn, or null.
function toolDrawing() {
  for (var i = 0; i < DRAWING_TOOLS.length; i++) if (state[DRAWING_TOOLS[i].current]) return DRAWING_TOOLS[i];
  return null;
}

// ---- modes ----

function setPointerStyle(modeOn) {
  document.body.style.cursor = modeOn ? 'crosshair' : 'none';
}

// Every mode begins and ends alike: the pointer style follows the latest mode event alone, and
// what becomes of the item being drawn when the mode ends is each tool's own rule.
function switchDrawingMode(mode, on) {
  if (typeof on !== 'boolean') return;
  modeHeard = true;
  wake();
  state[mode] = on;
  setPointerStyle(on);
  if (on) {
    if (drag && drag.ending) settleDrag(false);
    drawFromPressBeforeMode();
    return;
  }
  DRAWING_TOOLS.forEach(function (tool) {
    if (tool.mode === mode) endDrawing(tool);
  });
}

// The handler of the native event that switches `mode`.
function modeSwitch(mode) {
  return function (on) {
    switchDrawingMode(mode, on);
  };
}

function endDrawing(tool) {
  var current = state[tool.current];
  if (!current) return;
  if (tool.keptAtModeEnd) {
    finishDrawing(tool, current);
  } else if (drag && drag.readHeld && !drag.ending) {
    drag.ending = tool;
    drag.endedAt = performance.now();
    return;
  }
  state[tool.current] = null;
  drag = null;
}

function drawFromPressBeforeMode() {
  var held = pressBeforeMode;
  pressBeforeMode = null;
  if (!held || toolDrawing()) return;
  var tool = toolForPress(held.modifiers);
  if (!tool) return;
  state[tool.current] = tool.start(held.points, held.color, held.modifiers);
  beginDrag(held.button);
}

// ---- finished drawings: clear, bounds, undo, fading ----

// When each finished drawing was released, whatever its tool. Kept beside the items rather than
// in them, so an item stays what its tool made; an item that reached a list some other way (a
// write to `state`) has no release and never fades.
var releasedAt = new WeakMap();

// How long a fading drawing takes to go, once it starts.
var FADE_OUT_MS = 500;

// A finished drawing's opacity at `now`: 1 until drawingsFadeS seconds after its release (or after
// fading was turned on, if that came later), then falling to 0 over FADE_OUT_MS.
function drawingOpacity(item, now) {
  var seconds = state.drawingsFadeS;
  if (!(seconds > 0) || !isRecord(item) || !releasedAt.has(item)) return 1;
  var start = Math.max(releasedAt.get(item), finiteOr(state.fadeSince, 0)) + seconds * 1000;
  if (now < start) return 1;
  return Math.max(0, 1 - (now - start) / FADE_OUT_MS);
}

// Whether a finished drawing will still change by fading: it keeps the frame loop running.
function drawingWillFade(item, now) {
  return state.drawingsFadeS > 0 && isRecord(item) && releasedAt.has(item) && drawingOpacity(item, now) > 0;
}

// Removes the drawings whose fade is over, from every tool's list and from the undo order, so
// undo and the bounds work on what is still there.
function dropFadedDrawings(now) {
  if (!(state.drawingsFadeS > 0)) return;
  var gone = function (item) { return drawingOpacity(item, now) <= 0; };
  DRAWING_TOOLS.forEach(function (tool) {
    var list = state[tool.finished];
    if (Array.isArray(list) && list.some(gone)) state[tool.finished] = list.filter(function (item) { return !gone(item); });
  });
  if (Array.isArray(state.drawingOrder) && state.drawingOrder.some(gone)) {
    state.drawingOrder = state.drawingOrder.filter(function (item) { return !gone(item); });
  }
}

function clearDrawings() {
  wake();
  drag = null;
  DRAWING_TOOLS.forEach(function (tool) {
    state[tool.finished] = [];
    state[tool.current] = null;
  });
  state.drawingOrder = [];
}

function finishDrawing(tool, item) {
  if (isRecord(item)) releasedAt.set(item, performance.now());
  state[tool.finished].push(item);
  if (Array.isArray(state.drawingOrder)) state.drawingOrder.push(item);
  keepDrawingsBounded();
}

// Keeps the newest points of a list that grows with every move.
function keepPointsBounded(points) {
  if (points.length > MAX_STROKE_POINTS) points.splice(0, points.length - MAX_STROKE_POINTS);
}

// At most MAX_DRAWINGS finished items, holding at most MAX_PAINT_POINTS points. The oldest go
// first, in the order undo would reach them last: items that reached the lists some other way
// (by tool, in table order), then the order of finishing.
function keepDrawingsBounded() {
  var lists = DRAWING_TOOLS.map(function (tool) { return state[tool.finished]; });
  if (!lists.every(Array.isArray)) return;
  var members = lists.map(function (list) { return new Set(list); });
  // Points count once per list an item is in, by that list's tool.
  var pointsOf = function (item) {
    var n = 0;
    DRAWING_TOOLS.forEach(function (tool, t) {
      if (tool.points && members[t].has(item)) n += tool.points(item);
    });
    return n;
  };
  var count = 0;
  var points = 0;
  DRAWING_TOOLS.forEach(function (tool, t) {
    count += lists[t].length;
    if (tool.points) for (var i = 0; i < lists[t].length; i++) points += tool.points(lists[t][i]);
  });
  if (count <= MAX_DRAWINGS && points <= MAX_PAINT_POINTS) return;
  var order = Array.isArray(state.drawingOrder) ? state.drawingOrder : [];
  var ordered = new Set(order);
  var unordered = function (item) { return !ordered.has(item); };
  var oldestFirst = [];
  lists.forEach(function (list) { oldestFirst = oldestFirst.concat(list.filter(unordered)); });
  oldestFirst = oldestFirst.concat(order);
  var listed = function (item) { return members.some(function (set) { return set.has(item); }); };
  var gone = new Set();
  for (var k = 0; k < oldestFirst.length && (count > MAX_DRAWINGS || points > MAX_PAINT_POINTS); k++) {
    var item = oldestFirst[k];
    if (gone.has(item) || !listed(item)) continue;
    gone.add(item);
    count--;
    points -= pointsOf(item);
  }
  var kept = function (item) { return !gone.has(item); };
  DRAWING_TOOLS.forEach(function (tool, t) {
    state[tool.finished] = lists[t].filter(kept);
  });
  if (Array.isArray(state.drawingOrder)) state.drawingOrder = order.filter(kept);
}

// Takes back the latest drawing: what is being drawn is abandoned; otherwise the item finished
// last goes. Items that reached the lists some other way count as older than any in the order; of
// those the last item of the tool latest in the table goes first.
function undoLastDrawing() {
  dropFadedDrawings(performance.now());
  var drawing = toolDrawing();
  if (drawing) {
    state[drawing.current] = null;
    drag = null;
    return;
  }
  var newestFirst = DRAWING_TOOLS.slice().reverse();
  var removeFrom = function (tool, item) {
    var list = state[tool.finished];
    var at = list.lastIndexOf(item);
    if (at < 0) return false;
    state[tool.finished] = list.slice(0, at).concat(list.slice(at + 1));
    return true;
  };
  var order = Array.isArray(state.drawingOrder) ? state.drawingOrder : [];
  while (order.length > 0) {
    var item = order.pop();
    if (newestFirst.some(function (tool) { return removeFrom(tool, item); })) return;
  }
  for (var i = 0; i < newestFirst.length; i++) {
    var list = state[newestFirst[i].finished];
    if (list.length > 0) {
      state[newestFirst[i].finished] = list.slice(0, -1);
      return;
    }
  }
}

// ---- pointer and keys ----

function onContextMenu(event) {
  // A secondary-button press draws while a mode is on, so the menu must not open then.
  if (anyModeOn()) event.preventDefault();
}

function onPress(event) {
  // Another button pressed while an item waits at its mode's end: no reading showed the first released.
  if (drag && drag.ending) settleDrag(false);
  var now = performance.now();
  var color = event.button === SECONDARY_BUTTON ? state.clickColors.right : state.clickColors.left;
  var x = event.clientX;
  var y = event.clientY;
  var modifiers = modifiersOf(event);
  if (anyModeOn()) wake();
  else pressBeforeMode = { points: [{ x: x, y: y, t: now }], color: color, modifiers: modifiers, button: event.button };
  var tool = toolForPress(modifiers);
  if (!tool) return;
  state[tool.current] = tool.start([{ x: x, y: y, t: now }], color, modifiers);
  beginDrag(event.button);
}

function onMove(event) {
  if (pressBeforeMode) {
    pressBeforeMode.points.push({ x: event.clientX, y: event.clientY, t: performance.now() });
    keepPointsBounded(pressBeforeMode.points);
  }
  var tool = toolDrawing();
  if (!tool) return;
  wake();
  tool.grow(state[tool.current], { x: event.clientX, y: event.clientY, t: performance.now() });
}

function onRelease() {
  pressBeforeMode = null;
  if (drag && drag.ending) {
    settleDrag(true);
    return;
  }
  drag = null;
  var tool = toolDrawing();
  if (!tool) return;
  wake();
  finishDrawing(tool, state[tool.current]);
  state[tool.current] = null;
}

function onKeyDown(event) {
  if (!anyModeOn()) return;
  if (event.key === 'Escape') clearDrawings();
  else if (event.key === 'Backspace') {
    wake();
    undoLastDrawing();
  }
}

function listenForDrawingInput() {
  window.addEventListener('contextmenu', onContextMenu);
  window.addEventListener('mousedown', onPress);
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onRelease);
  window.addEventListener('keydown', onKeyDown);
}
