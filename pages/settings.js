'use strict';

var AUTOSTART_ALERT_PREFIX = 'Không thể đổi trạng thái autostart: ';
var ALL_DISPLAYS_ALERT_PREFIX = 'Cannot change "Show on all displays": ';

var channel = new BroadcastChannel(EVENTS.channel.name);
var resendHandlers = [];

function withUnit(unit) {
  return function (value) {
    return value + ' ' + unit;
  };
}

// Integer arithmetic on milliseconds: dividing first would give 2.345 → 2.34499… and 1.25 → a
// value whose rounding depends on its binary form, while halves must always round up.
function formatSeconds(value) {
  var tenths = Math.floor((Number(value) + 50) / 100);
  return Math.floor(tenths / 10) + '.' + (tenths % 10) + ' s';
}

// Whether this document replaces an earlier one of this page in its window (a reload, or a step
// back or forward): that one may have turned an addition on in the overlay.
function followsEarlierLoad() {
  var entries = performance.getEntriesByType ? performance.getEntriesByType('navigation') : [];
  return entries.length > 0 && entries[0].type !== 'navigate';
}

// With quietAtLoad the control posts only when it is changed: a first load posts the ten specified
// defaults and nothing else, and the additions are off in the overlay until turned on. A later
// load posts them too, so that the overlay follows the boxes again, as it does for the others.
function bind(id, readoutId, format, key, quietAtLoad) {
  var control = document.getElementById(id);
  var readout = readoutId ? document.getElementById(readoutId) : null;
  function update() {
    var value = control.type === 'checkbox' ? control.checked : control.value;
    if (readout) {
      readout.textContent = format ? format(value) : value;
    }
    channel.postMessage({ key: key, value: value });
  }
  // Live edits and the committed change both post, so the overlay follows a drag as it
  // happens and the final value of the drag is sent once more when it ends.
  var changed = false;
  control.addEventListener('input', function () { changed = true; update(); });
  control.addEventListener('change', function () { changed = true; update(); });
  var postsAtLoad = !quietAtLoad || followsEarlierLoad();
  if (postsAtLoad) update();
  // An addition neither posted at load nor changed since is off in every overlay already, so an
  // overlay that joins later is not sent it either.
  resendHandlers.push(function () {
    if (postsAtLoad || changed) update();
  });
}

function installTabs() {
  var tabs = document.querySelectorAll('.tabs .tab');
  var panels = document.querySelectorAll('.panel');
  tabs.forEach(function (tab) {
    tab.addEventListener('click', function () {
      tabs.forEach(function (t) { t.classList.remove('active'); });
      panels.forEach(function (p) { p.classList.remove('active'); });
      tab.classList.add('active');
      panels.forEach(function (p) {
        if (p.dataset.tab === tab.dataset.tab) {
          p.classList.add('active');
        }
      });
    });
  });
}

function bridgeCanInvoke() {
  return !!(window.glintdeck && typeof window.glintdeck.invoke === 'function');
}

function errorText(error) {
  if (error !== null && typeof error === 'object' && error.message !== undefined) {
    return String(error.message);
  }
  return String(error);
}

// The check box `id`, when the page bridge can answer for it; without the bridge the box is
// disabled and its row dimmed, and there is nothing to start.
function commandBox(id) {
  var box = document.getElementById(id);
  if (!box) {
    return null;
  }
  if (!bridgeCanInvoke()) {
    box.disabled = true;
    box.closest('.row').classList.add('unavailable');
    return null;
  }
  return box;
}

// A check box for a choice the native side keeps: `choice.read` asks for it at start and
// `choice.set` changes it on each click. Results are applied as they arrive and clicks are not
// blocked meanwhile; what the box shows after each answer is the choice's own rule.
function startChoiceBox(id, choice) {
  var box = commandBox(id);
  if (!box) {
    return;
  }
  var bridge = window.glintdeck;
  bridge.invoke(choice.read, {}).then(
    function (answer) { box.checked = choice.shown(answer); },
    function (error) { choice.unread(box, error); }
  );
  box.addEventListener('change', function () {
    var wanted = box.checked;
    bridge.invoke(choice.set, { enabled: wanted }).then(
      function (answer) { box.checked = choice.afterSet(answer, wanted); },
      function (error) {
        console.error(choice.set, error);
        box.checked = choice.afterRefusal(box.checked, wanted);
        window.alert(choice.alertPrefix + errorText(error));
      }
    );
  });
}

// The box always ends on what the native side last reported, never on what the user asked for.
function startLoginItem() {
  startChoiceBox('autostart', {
    read: EVENTS.commands.autostartIsEnabled,
    set: EVENTS.commands.autostartSet,
    alertPrefix: AUTOSTART_ALERT_PREFIX,
    shown: function (enabled) { return !!enabled; },
    unread: function (box, error) { console.warn(EVENTS.commands.autostartIsEnabled, error); },
    afterSet: function (enabled) { return !!enabled; },
    afterRefusal: function (checked) { return !checked; },
  });
}

// The choice is the program's: the box shows what the native side keeps, off when it cannot say.
function startAllDisplays() {
  startChoiceBox('allDisplays', {
    read: EVENTS.commands.allDisplaysIsEnabled,
    set: EVENTS.commands.allDisplaysSet,
    alertPrefix: ALL_DISPLAYS_ALERT_PREFIX,
    shown: function (enabled) { return enabled === true; },
    unread: function (box) { box.checked = false; },
    afterSet: function (answer, wanted) { return wanted; },
    afterRefusal: function (checked, wanted) { return !wanted; },
  });
}

// A clause of the native side's as a sentence of the page's: capital first, full stop last.
function asSentence(clause) {
  var text = String(clause).trim();
  if (!text) {
    return '';
  }
  text = text.charAt(0).toUpperCase() + text.slice(1);
  return /[.!?]$/.test(text) ? text : text + '.';
}

// Where the desktop keeps the overlay off the screen, the native side says why and what the user
// can do; the notice above the tabs shows it. Without a bridge, or with a shell that does not
// know the command, there is nothing to tell and the notice stays hidden. Where the desktop keeps
// the keys from the program, the Keystrokes tab's notice says so the same way. `onShown` adds what
// a notice has beyond its sentences.
function startNotice(command, boxId, reasonId, onShown) {
  if (!bridgeCanInvoke()) {
    return;
  }
  window.glintdeck.invoke(command, {}).then(
    function (withheld) {
      if (withheld === null || typeof withheld !== 'object' || typeof withheld.reason !== 'string') {
        return;
      }
      var sentences = [asSentence(withheld.reason)];
      if (typeof withheld.remedy === 'string') {
        sentences.push(asSentence(withheld.remedy));
      }
      document.getElementById(reasonId).textContent = sentences.filter(Boolean).join(' ');
      if (onShown) {
        onShown(withheld);
      }
      document.getElementById(boxId).hidden = false;
    },
    function () {}
  );
}

// Where the desktop itself can lift what keeps the overlay off (GNOME: enabling the program's Shell
// extension), the notice offers it as a button and shows what came of it.
function showWithheldAction(label) {
  var button = document.getElementById('overlayNoticeAction');
  var result = document.getElementById('overlayNoticeResult');
  button.textContent = label;
  button.hidden = false;
  button.addEventListener('click', function () {
    button.disabled = true;
    var show = function (text) {
      result.textContent = asSentence(text);
      result.hidden = false;
      button.disabled = false;
    };
    window.glintdeck.invoke(EVENTS.commands.overlayWithheldAct, {}).then(show, show);
  });
}

function startOverlayNotice() {
  startNotice(EVENTS.commands.overlayWithheld, 'overlayNotice', 'overlayNoticeReason', function (withheld) {
    if (typeof withheld.action === 'string' && withheld.action) {
      showWithheldAction(withheld.action);
    }
  });
}

function startKeysNotice() {
  startNotice(EVENTS.commands.keystrokesUnseen, 'keysNotice', 'keysNoticeReason');
}

function startClicksNotice() {
  startNotice(EVENTS.commands.clicksUnseen, 'clicksNotice', 'clicksNoticeReason');
}

// An overlay that joins the others later (a monitor plugged in) asks for the values it missed.
channel.onmessage = function (event) {
  var data = event.data;
  if (data === null || typeof data !== 'object' || data.request !== EVENTS.channel.stateRequest) {
    return;
  }
  resendHandlers.forEach(function (resend) { resend(); });
};

installTabs();
bind('radius', 'radiusVal', withUnit('px'), 'radius');
bind('dim', 'dimVal', withUnit('%'), 'dim');
bind('blur', 'blurVal', withUnit('%'), 'blur');
bind('leftColor', null, null, 'leftColor');
bind('rightColor', null, null, 'rightColor');
bind('clickSize', 'clickSizeVal', withUnit('px'), 'clickSize');
bind('keysOn', null, null, 'keysOn');
bind('keysFade', 'keysFadeVal', formatSeconds, 'keysFade');
bind('keysPos', null, null, 'keysPos');
bind('paintWidth', 'paintWidthVal', withUnit('px'), 'paintWidth');
bind('clickMiddle', null, null, 'clickMiddle', true);
bind('clickColorMiddle', null, null, 'clickColorMiddle', true);
bind('showWheel', null, null, 'showWheel', true);
bind('keysCombine', null, null, 'keysCombine', true);
bind('drawingsFade', null, null, 'drawingsFade', true);
bind('clickModifiers', null, null, 'clickModifiers', true);
bind('clicksAsKeys', null, null, 'clicksAsKeys', true);
startLoginItem();
startAllDisplays();
startOverlayNotice();
startKeysNotice();
startClicksNotice();
