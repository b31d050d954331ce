'use strict';
// The Shortcuts tab: one row per action with the key it is on. The native side keeps the keys
// (shortcuts_get, shortcuts_set); the page records the combination pressed and shows the answer.

var SHORTCUT_NO_KEY = '—';
var SHORTCUT_PROMPT = 'Press a key…';
var SHORTCUT_NOT_TAKEN = 'taken by another program';
// The native side's reason (keys.js), as a sentence.
var SHORTCUT_TYPING_KEY = KEYS.typingKeyRefusal.charAt(0).toUpperCase() + KEYS.typingKeyRefusal.slice(1) + '.';
// A field left recording gives up by itself, before the native side takes its keys back on its own.
var SHORTCUT_RECORDING_LIMIT_MS = 10000;

// The choosable keys (keys.js) by their page code, and by name; the modifiers (keys.js, in the
// order the native side writes them) by name.
var SHORTCUT_BY_CODE = {};
var SHORTCUT_BY_NAME = {};
var SHORTCUT_MODIFIER_BY_NAME = {};
KEYS.choosable.forEach(function (key) {
  SHORTCUT_BY_CODE[key.dom] = key;
  SHORTCUT_BY_NAME[key.name] = key;
});
KEYS.modifiers.forEach(function (m) { SHORTCUT_MODIFIER_BY_NAME[m.name] = m; });

function heldModifiers(event) {
  return KEYS.modifiers.filter(function (m) { return event[m.dom]; });
}

// The native name of the key of a keydown, or null for a key no shortcut can be on. Letters are
// named by the layout's letter, as the native side grabs them; the others by position.
function shortcutKeyName(event) {
  var code = event.code || '';
  if (!Object.prototype.hasOwnProperty.call(SHORTCUT_BY_CODE, code)) return null;
  if (/^Key[A-Z]$/.test(code) && /^[a-z]$/i.test(event.key)) return event.key.toUpperCase();
  return SHORTCUT_BY_CODE[code].name;
}

function shortcutCombination(event) {
  var key = shortcutKeyName(event);
  if (!key) return null;
  var parts = heldModifiers(event).map(function (m) { return m.name; });
  return parts.concat([key]).join('+');
}

// A shortcut takes its key from every program: a letter, Enter or Space alone, or with Shift (how
// capitals are typed), could no longer be typed anywhere. The native side refuses them too.
function leavesTypingAlone(combination) {
  var parts = combination.split('+');
  var name = parts.pop();
  var key = Object.prototype.hasOwnProperty.call(SHORTCUT_BY_NAME, name) ? SHORTCUT_BY_NAME[name] : null;
  return Boolean(key && key.alone) || parts.some(function (m) {
    return Object.prototype.hasOwnProperty.call(SHORTCUT_MODIFIER_BY_NAME, m) && !SHORTCUT_MODIFIER_BY_NAME[m].typing;
  });
}

function isModifierKey(event) {
  return ['Control', 'Alt', 'Shift', 'Meta', 'OS', 'AltGraph', 'CapsLock', 'NumLock'].indexOf(event.key) >= 0;
}

function startShortcuts() {
  var rows = document.getElementById('shortcutRows');
  var restore = document.getElementById('shortcutsRestore');
  if (!rows || !bridgeCanInvoke()) {
    if (restore) restore.disabled = true;
    return;
  }
  var bridge = window.glintdeck;
  var fields = {};  // action → { field, note, key, fallback }
  var recording = null;
  var recordingLimit = null;

  // While a field records, the native side lends every key the program holds to the page, so
  // that F1–F6 and the keys already chosen reach the field instead of their actions.
  function lendKeys(on) {
    bridge.invoke(EVENTS.commands.shortcutsRecord, { recording: on }).catch(function (error) {
      console.warn(EVENTS.commands.shortcutsRecord, error);
    });
  }
  function show(entry) {
    entry.field.textContent = entry.key || SHORTCUT_NO_KEY;
  }
  function stopRecording() {
    if (!recording) return;
    clearTimeout(recordingLimit);
    recording.field.classList.remove('recording');
    show(recording);
    recording = null;
    lendKeys(false);
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') stopRecording();
  });
  window.addEventListener('pagehide', stopRecording);
  function apply(entry, key) {
    stopRecording();
    return bridge.invoke(EVENTS.commands.shortcutsSet, { action: entry.action, key: key || '' }).then(
      function (answer) {
        entry.key = answer && typeof answer.key === 'string' ? answer.key : null;
        entry.note.textContent = '';
        show(entry);
      },
      function (error) {
        entry.note.textContent = (key || SHORTCUT_NO_KEY) + ': ' + errorText(error);
        show(entry);
      }
    );
  }

  document.addEventListener('keydown', function (event) {
    if (!recording) return;
    event.preventDefault();
    event.stopPropagation();
    if (isModifierKey(event)) return;
    var entry = recording;
    if (event.key === 'Escape' && heldModifiers(event).length === 0) {
      stopRecording();
      return;
    }
    if (event.key === 'Backspace' && heldModifiers(event).length === 0) {
      apply(entry, null);
      return;
    }
    var combination = shortcutCombination(event);
    if (!combination) {
      entry.note.textContent = 'This key cannot be a shortcut.';
      return;
    }
    if (!leavesTypingAlone(combination)) {
      entry.note.textContent = combination + ': ' + SHORTCUT_TYPING_KEY;
      return;
    }
    apply(entry, combination);
  }, true);

  // Keys moved off their defaults first, then each put back, so no default is refused as used
  // by an action that has not been put back yet.
  restore.addEventListener('click', function () {
    stopRecording();
    var moved = Object.keys(fields).filter(function (action) { return fields[action].key !== fields[action].fallback; });
    var step = Promise.resolve();
    moved.forEach(function (action) {
      step = step.then(function () { return apply(fields[action], null); });
    });
    moved.forEach(function (action) {
      step = step.then(function () { return apply(fields[action], fields[action].fallback); });
    });
  });

  bridge.invoke(EVENTS.commands.shortcutsGet, {}).then(function (map) {
    if (!map || typeof map !== 'object' || !map.keys || typeof map.keys !== 'object') return;
    var notTaken = Array.isArray(map.notTaken) ? map.notTaken : [];
    Object.keys(map.keys).forEach(function (action) {
      var row = document.createElement('div');
      row.className = 'row';
      row.dataset.action = action;
      var label = document.createElement('span');
      label.className = 'label';
      label.textContent = (map.titles && map.titles[action]) || action;
      var note = document.createElement('span');
      note.className = 'shortcut-note';
      var field = document.createElement('button');
      field.type = 'button';
      field.className = 'keyfield';
      var entry = {
        action: action, field: field, note: note,
        key: typeof map.keys[action] === 'string' ? map.keys[action] : null,
        fallback: map.defaults && typeof map.defaults[action] === 'string' ? map.defaults[action] : null,
      };
      if (notTaken.indexOf(action) >= 0) note.textContent = entry.key + ': ' + SHORTCUT_NOT_TAKEN;
      field.addEventListener('click', function () {
        if (recording === entry) return;
        stopRecording();
        recording = entry;
        field.classList.add('recording');
        field.textContent = SHORTCUT_PROMPT;
        lendKeys(true);
        recordingLimit = setTimeout(stopRecording, SHORTCUT_RECORDING_LIMIT_MS);
      });
      show(entry);
      fields[action] = entry;
      row.appendChild(label);
      row.appendChild(note);
      row.appendChild(field);
      rows.appendChild(row);
    });
  }, function (error) { console.warn(EVENTS.commands.shortcutsGet, error); });
}

startShortcuts();
