'use strict';

var ACCESSIBILITY_SETTINGS_URL =
  'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility';

function invokeCommand(command, args) {
  var bridge = window.glintdeck;
  if (bridge && typeof bridge.invoke === 'function') {
    return bridge.invoke(command, args);
  }
  // Without the program around there is nobody to ask; succeeding quietly keeps the page
  // usable and avoids a fallback that would only lead somewhere unreachable.
  return Promise.resolve(null);
}

function closeOwnWindow() {
  var bridge = window.glintdeck;
  if (bridge && typeof bridge.closeWindow === 'function') {
    return bridge.closeWindow();
  }
  window.close();
  return Promise.resolve();
}

function openAccessibilitySettings(event) {
  event.preventDefault();
  return invokeCommand(EVENTS.commands.openExternalUrl, { url: ACCESSIBILITY_SETTINGS_URL }).catch(function (error) {
    console.warn('open_external_url failed, falling back to location:', error);
    window.location.href = ACCESSIBILITY_SETTINGS_URL;
  });
}

// The window closes whatever complete_onboarding answers: a failure only means the page
// comes back at the next start.
function finish(markDone) {
  var marked = markDone
    ? invokeCommand(EVENTS.commands.completeOnboarding, {}).catch(function (error) {
      console.warn('complete_onboarding failed:', error);
    })
    : Promise.resolve();
  return marked.then(closeOwnWindow).catch(function (error) {
    console.error('closing the window failed:', error);
  });
}

document.getElementById('openSettingsLink').addEventListener('click', openAccessibilitySettings);
document.getElementById('skipBtn').addEventListener('click', function () { finish(false); });
document.getElementById('doneBtn').addEventListener('click', function () { finish(true); });

// The list shows the keys in force: an action moved off its default key shows its own key, or a
// dash without one; the defaults keep the list's own texts.
function showKeysInForce() {
  var bridge = window.glintdeck;
  if (!bridge || typeof bridge.invoke !== 'function') return;
  bridge.invoke(EVENTS.commands.shortcutsGet, {}).then(function (map) {
    if (!map || typeof map !== 'object' || !map.keys || typeof map.keys !== 'object') return;
    document.querySelectorAll('kbd[data-action]').forEach(function (kbd) {
      var action = kbd.dataset.action;
      if (!Object.prototype.hasOwnProperty.call(map.keys, action)) return;
      var notTaken = Array.isArray(map.notTaken) && map.notTaken.indexOf(action) >= 0;
      var key = notTaken ? null : map.keys[action];
      var fallback = map.defaults && map.defaults[action];
      if (key !== fallback) kbd.textContent = typeof key === 'string' ? key : '—';
    });
  }, function () {});
}

showKeysInForce();
