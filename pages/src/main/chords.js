'use strict';
// Shortcuts as one chip (the keysCombine setting). Which modifiers are held comes from
// `keys-down` alone. A key that goes down while modifiers are held becomes one chip joining them
// and the key with "+", modifiers in the order Ctrl, Alt, Shift, Super ("Ctrl+Shift+P"); a
// modifier shows only inside the chips of the keys pressed under it. Modifiers pressed and
// released with no other key become one chip when the last of them is released ("Alt",
// "Ctrl+Shift").
//
// Names: the two Option keys are the Alt keys of a PC keyboard and "⌘" its Super key, so a chord
// reads as the desktop writes it ("Alt+Tab", "Super+L").

var overlayChords = (function () {
  var CHORD_MODIFIERS = { Ctrl: 'Ctrl', LOption: 'Alt', ROption: 'Alt', Shift: 'Shift', '\u2318': 'Super' };
  var CHORD_ORDER = ['Ctrl', 'Alt', 'Shift', 'Super'];

  function isModifierLabel(label) {
    return typeof label === 'string' && Object.prototype.hasOwnProperty.call(CHORD_MODIFIERS, label);
  }

  // The modifier names among the labels, in chord order, each once.
  function modifierNames(labels) {
    var held = {};
    for (var i = 0; i < labels.length; i++) if (isModifierLabel(labels[i])) held[CHORD_MODIFIERS[labels[i]]] = true;
    return CHORD_ORDER.filter(function (name) { return held[name]; });
  }

  // Modifiers used by a key or a click make no chip of their own at their release.
  function useModifiers() {
    state.keyChord.used = true;
  }

  // With overlays on several monitors, each hears every key event, and all but the one under the
  // pointer hear it with `chips: false`: such a page keeps track of what is held and of what the
  // modifiers were used for, and shows no chip.
  function showsChips(payload) {
    return payload.chips !== false;
  }

  // A label that is not text is dropped; a payload without a list of keys changes nothing.
  function onKeysDown(payload) {
    if (!isRecord(payload) || !Array.isArray(payload.keys)) return;
    var labels = payload.keys.filter(function (label) { return typeof label === 'string'; });
    state.keysHeld = labels;
    if (!state.keysCombine) return;
    var held = modifierNames(labels);
    var run = state.keyChord;
    held.forEach(function (name) {
      if (run.modifiers.indexOf(name) < 0) run.modifiers.push(name);
    });
    if (held.length > 0 || run.modifiers.length === 0) return;
    state.keyChord = { modifiers: [], used: false };
    if (run.used || !showsChips(payload)) return;
    var now = performance.now();
    state.lastKeyUpdate = now;
    var names = CHORD_ORDER.filter(function (name) { return run.modifiers.indexOf(name) >= 0; });
    overlayKinds.chips.add([names.join('+')], now);
  }

  // The chip labels of one `keys-pressed` event while keysCombine is on.
  function chordLabels(labels) {
    var held = modifierNames(state.keysHeld);
    var out = [];
    for (var i = 0; i < labels.length; i++) {
      var label = labels[i];
      if (typeof label !== 'string' || isModifierLabel(label)) continue;
      if (held.length > 0) useModifiers();
      out.push(held.concat([label]).join('+'));
    }
    return out;
  }

  return {
    modifierNames: modifierNames,
    useModifiers: useModifiers,
    showsChips: showsChips,
    onKeysDown: onKeysDown,
    labels: chordLabels,
  };
})();
