'use strict';
// The native events the page hears through the page bridge, and what each records in `state`.
// Handlers only record values and append to lists, and wake the frame loop when the picture can
// change; drawing and expiry happen in the frame.

var overlayNativeEvents = (function () {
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
    // compared with the buttons last seen here (prevButtons), which the test hook's writes of
    // `state.mouse` do not change, so it wakes the loop whatever that record says.
    var moved = !Object.is(next.x, prev.x) || !Object.is(next.y, prev.y);
    var buttonsChanged = next.left !== prev.left || next.right !== prev.right || next.middle !== prev.middle;
    if ((moved && cursorMoveShows(prev, next)) || buttonsChanged || pressed.left || pressed.right || pressed.middle) wake();
    state.mouse = next;
    state.lastMouseUpdate = now;
    overlayTools.heardPointerReading(next);
    if (pressed.left || pressed.right || pressed.middle) overlayKinds.pulses.prune(state, now);
    // Left is tested first so that a left and right press seen in one sample stack left-below-right.
    if (pressed.left) state.clicks.push(pulseAt(next, now, state.clickColors.left, 'left'));
    if (pressed.right) state.clicks.push(pulseAt(next, now, state.clickColors.right, 'right'));
    if (pressed.middle) state.clicks.push(pulseAt(next, now, state.clickColors.middle, 'middle'));
    if (state.clicksAsKeys) addClickChips(next, was, now);
    state.prevButtons = { left: next.left, right: next.right, middle: next.middle };
  }

  var CLICK_NAMES = { left: 'Click', right: 'Right click', middle: 'Middle click' };

  // A click's label: the modifiers held at the press, in chord order, and the button ("Ctrl+Click").
  // It names modifiers only, whatever else `keys-down` reported: a key hidden for privacy is never
  // in that event, and no other key's name can reach a click's label.
  function clickLabel(button) {
    var held = overlayChords.modifierNames(state.keysHeld);
    // Modifiers used for a click make no chip of their own at their release (chords.js).
    if (held.length > 0 && state.keysCombine) overlayChords.useModifiers();
    return { modifiers: held, text: held.concat([CLICK_NAMES[button]]).join('+') };
  }

  function pulseAt(mouse, now, color, button) {
    var pulse = { x: mouse.x, y: mouse.y, bornAt: now, color: color };
    if (state.clickModifiers) {
      var label = clickLabel(button);
      if (label.modifiers.length > 0) pulse.label = label.text;
    }
    return pulse;
  }

  // Every press, middle ones too whether or not they pulse, becomes a chip in the keystroke row, on
  // the overlay under the pointer only (each overlay hears every press, in its own coordinates).
  function addClickChips(mouse, was, now) {
    var onSurface = mouse.x >= 0 && mouse.y >= 0 && mouse.x < window.innerWidth && mouse.y < window.innerHeight;
    ['left', 'right', 'middle'].forEach(function (button) {
      if (!mouse[button] || was[button]) return;
      var label = clickLabel(button);
      if (!onSurface) return;
      state.lastKeyUpdate = now;
      overlayKinds.chips.add([label.text], now);
    });
  }

  // The cursor shows only through the spotlight's hole, so a move changes the picture only while the
  // spotlight is on and only when the hole meets this page's surface before or after it: an overlay
  // on another monitor than the pointer's is dimmed whole and stays so.
  function cursorMoveShows(from, to) {
    return Boolean(state.spotlightOn) && overlayKinds.spotlight.moveReaches(from, to, canvas.width, canvas.height);
  }

  function onKeysPressed(payload) {
    if (!isRecord(payload) || !Array.isArray(payload.keys)) return;
    if (!overlayChords.showsChips(payload)) {
      // A key pressed under held modifiers on another monitor still uses them up.
      if (state.keysCombine) overlayChords.labels(payload.keys);
      return;
    }
    // One reading of the clock so that the chips of one event fade together.
    var now = performance.now();
    state.lastKeyUpdate = now;
    overlayKinds.chips.add(state.keysCombine ? overlayChords.labels(payload.keys) : payload.keys, now);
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

  // In the order the page subscribes: the six specified events, then the additions. A drawing mode's
  // event switches the mode by its flag in `state` (tools.js); `keys-down` is chords.js's.
  var NATIVE_EVENTS = [
    [EVENTS.native.mouseUpdate, onMouseUpdate],
    [EVENTS.native.keysPressed, onKeysPressed],
    [EVENTS.native.toggleSpotlight, onToggleSpotlight],
    [EVENTS.native.annotationMode, overlayTools.modeSwitch('annotationMode')],
    [EVENTS.native.clearAnnotations, overlayTools.clear],
    [EVENTS.native.paintMode, overlayTools.modeSwitch('paintMode')],
    [EVENTS.native.keysDown, overlayChords.onKeysDown],
    [EVENTS.native.mouseWheel, onMouseWheel],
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

  return { subscribe: subscribeNativeEvents };
})();
