'use strict';
// The broadcast channel the pages share: settings messages from the settings page, and the state
// an overlay made later for another monitor asks of the overlays already running.

// Messages are read by SETTINGS_SCHEMA (settings_values.js): the first ten keys leniently, the
// additions only with values of their own type and range; a refused value leaves the field as it
// was (a NaN radius would make the spotlight gradient throw on every frame). What a change sets
// off beyond its field is here, by key.
var AFTER_SETTING = {
  keysOn: function () { if (!state.keysOn) dropChips(); },
  // Modifiers seen under the other setting must not make a chip at their release.
  keysCombine: function () { state.keyChord = { modifiers: [], used: false }; },
  // A drawing finished while fading was off counts from the moment it was turned on.
  drawingsFade: function (before) { if (state.drawingsFadeS > 0 && !(before > 0)) state.fadeSince = performance.now(); },
};

// Keys a message has set since load: the kept values, read later, must not undo them.
var settingsHeard = {};

function applySetting(row, value) {
  if (value === undefined) return;
  var before = readStateField(state, row);
  writeStateField(state, row, stateValueOf(row, value));
  if (AFTER_SETTING[row.key]) AFTER_SETTING[row.key](before);
}

function applySettingsMessage(data) {
  if (!isRecord(data)) return;
  var row = settingRow(data.key);
  if (!row) return;
  // A message without a value would otherwise turn into the text "undefined" or a false switch.
  if (!('value' in data)) return;
  wake();
  settingsHeard[row.key] = true;
  applySetting(row, row.lenient ? lenientSetting(row, data.value) : checkedSetting(row, data.value));
}

// The values the user asked the program to keep, at start: each checked by its row, a refused one
// leaving that key at its default. Reading them changes nothing on the native side.
function applyKeptSettings() {
  if (!window.glintdeck || typeof window.glintdeck.invoke !== 'function') return;
  window.glintdeck.invoke(EVENTS.commands.settingsKeptGet, {}).then(function (kept) {
    if (!isRecord(kept)) return;
    wake();
    SETTINGS_SCHEMA.forEach(function (row) {
      if (!row.kept || settingsHeard[row.key] || !Object.prototype.hasOwnProperty.call(kept, row.key)) return;
      applySetting(row, settingFromText(row, kept[row.key]));
    });
  }, function () {});
}

// An overlay made later for another monitor (its address carries `peer`) starts from the defaults,
// so it asks the pages already running for what it missed: the settings page sends its values
// again, and the overlay of the primary monitor says whether the spotlight is on and which drawing
// modes are held (one made while a mode's key is held joins the mode). Only the page that asked
// takes that answer, and a mode event heard before it (modeHeard, tools.js) is newer than the
// answer.
var joinsPeers = new URLSearchParams(window.location.search).has('peer');
var awaitingPeerState = joinsPeers;
var settingsChannel = null;

function onPeerMessage(data) {
  if (!isRecord(data)) return false;
  if (data.request === EVENTS.channel.stateRequest) {
    if (!joinsPeers && settingsChannel) {
      var answer = { spotlightOn: state.spotlightOn };
      DRAWING_MODES.forEach(function (mode) { answer[mode] = state[mode]; });
      settingsChannel.postMessage({ overlayState: answer });
    }
    return true;
  }
  if (isRecord(data.overlayState)) {
    var heard = data.overlayState;
    if (awaitingPeerState && typeof heard.spotlightOn === 'boolean') {
      awaitingPeerState = false;
      wake();
      state.spotlightOn = heard.spotlightOn;
      if (!modeHeard) {
        DRAWING_MODES.forEach(function (mode) {
          if (heard[mode] === true) switchDrawingMode(mode, true);
        });
      }
    }
    return true;
  }
  return false;
}

function openSettingsChannel() {
  if (typeof BroadcastChannel !== 'function') return null;
  try {
    var channel = new BroadcastChannel(EVENTS.channel.name);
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

function startSettingsChannel() {
  settingsChannel = openSettingsChannel();
  applyKeptSettings();
  if (joinsPeers && settingsChannel) settingsChannel.postMessage({ request: EVENTS.channel.stateRequest });
}
