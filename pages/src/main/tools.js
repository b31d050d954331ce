'use strict';
// Drawing input: the drawing modes the native side switches, the pointer and key input while one
// is on, undo and clearing. Each drawing kind's file holds its tool (`overlayKinds.<kind>.tool`);
// this file knows no tool by name but in the table below, and knows no drawing's shape. What the
// tools make goes into the one list of drawings through drawings.js.
//
// A tool is:
//   mode            the flag in `state` that lets it draw ('paintMode'), which the native side
//                   switches with a mode event (native_events.js)
//   keptAtModeEnd   whether the drawing in progress when its mode ends is finished (a stroke) or
//                   dropped (an arrow)
//   takes(modifiers)  optional: whether a press made with these modifiers ({ shift, ctrl }) goes to
//                   it; without it the tool takes every press of its mode. Of the tools of one
//                   mode, the first in the table that takes a press gets it.
//   start(points, color, modifiers)  a new drawing's data from the points of a press
//                   [{ x, y, t }, ...] (more than one when the press came before its mode, see
//                   pressBeforeMode) and the modifiers held at the press
//   grow(data, point)     the data after a move to { x, y, t }

// The modes, by their flag, in the order a joining overlay takes them from its peers' answer
// (settings_channel.js).
var DRAWING_MODES = ['annotationMode', 'paintMode'];

// Whether a mode event has been heard: a joining overlay's peers' answer is older than it.
var modeHeard = false;

var overlayTools = (function () {
  var drawings = overlayDrawings;

  // Which tool a press goes to: the first kind in this list whose mode is on and whose tool takes
  // it (paint takes precedence over arrows; a tool that takes only some presses of its mode comes
  // before the one that takes the rest).
  var KINDS = ['shapes', 'strokes', 'straightArrows', 'arrows'].map(function (name) {
    return overlayKinds[name];
  });

  var SECONDARY_BUTTON = 2;

  // The window takes the pointer before the page hears that a mode is on, and the two reach the
  // page by different ways: a drag begun at once may arrive first. Pointer input reaches the page
  // only while a mode is held, so a press heard without a mode belongs to the mode being switched
  // on; it is kept, with its moves and the modifiers held at it, until its release, and the mode
  // starts its drawing from it.
  var pressBeforeMode = null;

  // A drag's release and its mode's end reach the page by different ways too (the release from the
  // window system, the mode from the program), so a release made just before the key's can arrive
  // after the mode's end, and the item that end drops would be lost though it was released in
  // time. The pointer readings (mouse-update) come the program's way, after the mode's end, and
  // where they showed the drag's button held they decide: the item waits at its mode's end, and is
  // finished once a reading shows the button up or its release arrives, dropped once two readings
  // show it still held (the first may have been read just before the release was). Where no
  // reading showed the button (a desktop that reports none), the mode's end drops it at once.
  // The press that began the drawing in progress: { button, readHeld, ending: the kind waiting, or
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
      if (held && drawingInProgress()) drag.readHeld = true;
      return;
    }
    // Readings come every 16 ms: one that comes much later than the mode's end is not the answer.
    if (performance.now() - drag.endedAt >= DRAG_END_WAIT_MS) settleDrag(false);
    else if (!held) settleDrag(true);
    else if (++drag.heldReadings >= 2) settleDrag(false);
  }

  function settleDrag(keep) {
    var kind = drag.ending;
    drag = null;
    var current = drawings.current(kind.name);
    if (!current) return;
    wake();
    if (keep) drawings.finish(current, performance.now());
    else drawings.remove(current);
  }

  function anyModeOn() {
    return KINDS.some(function (kind) { return state[kind.tool.mode]; });
  }

  // The kind whose tool a press made with `modifiers` goes to, or null when none takes it.
  function kindForPress(modifiers) {
    for (var i = 0; i < KINDS.length; i++) {
      var tool = KINDS[i].tool;
      if (state[tool.mode] && (!tool.takes || tool.takes(modifiers))) return KINDS[i];
    }
    return null;
  }

  // The modifiers of a pointer event that choose between the tools of one mode.
  function modifiersOf(event) {
    return { shift: event.shiftKey === true, ctrl: event.ctrlKey === true };
  }

  // The drawing in progress, of the first kind in the table that has one, or null.
  function drawingInProgress() {
    for (var i = 0; i < KINDS.length; i++) {
      var entry = drawings.current(KINDS[i].name);
      if (entry) return entry;
    }
    return null;
  }

  // ---- modes ----

  function setPointerStyle(modeOn) {
    document.body.style.cursor = modeOn ? 'crosshair' : 'none';
  }

  // Every mode begins and ends alike: the pointer style follows the latest mode event alone, and
  // what becomes of the drawing in progress when the mode ends is each tool's own rule.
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
    KINDS.forEach(function (kind) {
      if (kind.tool.mode === mode) endDrawing(kind);
    });
  }

  // The handler of the native event that switches `mode`.
  function modeSwitch(mode) {
    return function (on) {
      switchDrawingMode(mode, on);
    };
  }

  function endDrawing(kind) {
    var current = drawings.current(kind.name);
    if (!current) return;
    if (kind.tool.keptAtModeEnd) {
      drawings.finish(current, performance.now());
    } else if (drag && drag.readHeld && !drag.ending) {
      drag.ending = kind;
      drag.endedAt = performance.now();
      return;
    } else {
      drawings.remove(current);
    }
    drag = null;
  }

  function drawFromPressBeforeMode() {
    var held = pressBeforeMode;
    pressBeforeMode = null;
    if (!held || drawingInProgress()) return;
    var kind = kindForPress(held.modifiers);
    if (!kind) return;
    drawings.start(kind.name, kind.tool.start(held.points, held.color, held.modifiers));
    beginDrag(held.button);
  }

  // Takes back the latest drawing: what is being drawn is abandoned; otherwise the drawing
  // released last goes.
  function undoLastDrawing() {
    drawings.dropFaded(performance.now());
    var entry = drawingInProgress();
    if (!entry) {
      drawings.undo();
      return;
    }
    drawings.remove(entry);
    drag = null;
  }

  function clearDrawings() {
    wake();
    drag = null;
    drawings.clear();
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
    var kind = kindForPress(modifiers);
    if (!kind) return;
    drawings.start(kind.name, kind.tool.start([{ x: x, y: y, t: now }], color, modifiers));
    beginDrag(event.button);
  }

  function onMove(event) {
    if (pressBeforeMode) {
      pressBeforeMode.points.push({ x: event.clientX, y: event.clientY, t: performance.now() });
      drawings.keepPointsBounded(pressBeforeMode.points);
    }
    var entry = drawingInProgress();
    if (!entry) return;
    wake();
    overlayKinds[entry.kind].tool.grow(entry.data, { x: event.clientX, y: event.clientY, t: performance.now() });
  }

  function onRelease() {
    pressBeforeMode = null;
    if (drag && drag.ending) {
      settleDrag(true);
      return;
    }
    drag = null;
    var entry = drawingInProgress();
    if (!entry) return;
    wake();
    drawings.finish(entry, performance.now());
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

  return {
    switchMode: switchDrawingMode,
    modeSwitch: modeSwitch,
    clear: clearDrawings,
    heardPointerReading: heardPointerReading,
    listen: listenForDrawingInput,
  };
})();

// The settings channel switches a joining overlay's modes by this name.
var switchDrawingMode = overlayTools.switchMode;
