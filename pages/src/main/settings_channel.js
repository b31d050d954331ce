'use strict';
// The broadcast channel the pages share: settings messages from the settings page, and the state
// an overlay made later for another monitor asks of the overlays already running.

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
  // Whole seconds from 0 (off) to 10, as the settings page's list sends them (text) or as a number.
  drawingsFade: function (v) {
    var n = typeof v === 'string' && /^\d{1,2}$/.test(v) ? Number(v) : v;
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > 10) return;
    if (n > 0 && !(state.drawingsFadeS > 0)) state.fadeSince = performance.now();
    state.drawingsFadeS = n;
  },
  clickModifiers: function (v) { if (typeof v === 'boolean') state.clickModifiers = v; },
  clicksAsKeys: function (v) { if (typeof v === 'boolean') state.clicksAsKeys = v; },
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
  if (joinsPeers && settingsChannel) settingsChannel.postMessage({ request: EVENTS.channel.stateRequest });
}
