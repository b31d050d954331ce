'use strict';

var AUTOSTART_ALERT_PREFIX = 'Không thể đổi trạng thái autostart: ';
var ALL_DISPLAYS_ALERT_PREFIX = 'Cannot change "Show on all displays": ';
var REMEMBER_ALERT_PREFIX = 'Cannot change "Remember these settings": ';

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

var READOUT_FORMATS = { px: withUnit('px'), '%': withUnit('%'), ms: formatSeconds };

function element(tag, attributes, children) {
  var made = document.createElement(tag);
  Object.keys(attributes || {}).forEach(function (name) { made.setAttribute(name, attributes[name]); });
  (children || []).forEach(function (child) {
    made.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
  });
  return made;
}

// One row of the page for one row of SETTINGS_SCHEMA, its control at the row's default.
function settingRowElement(row) {
  var label = element('label', { class: 'label', for: row.key }, [row.label]);
  var control;
  if (row.type === 'range') {
    var slider = element('input', { type: 'range', id: row.key, min: row.min, max: row.max, step: row.step, value: row.default });
    var readout = element('span', { class: 'readout', id: row.key + 'Val' }, [READOUT_FORMATS[row.unit](String(row.default))]);
    control = element('span', { class: 'control' }, [slider, readout]);
  } else if (row.type === 'color') {
    // The swatch keeps the default colour (the page's style gives it), whatever is picked.
    label.insertBefore(element('span', { class: 'swatch' }), label.firstChild);
    control = element('input', { type: 'color', id: row.key, value: row.default });
  } else if (row.type === 'switch') {
    control = element('input', { type: 'checkbox', id: row.key });
    control.checked = row.default;
    control.defaultChecked = row.default;
  } else {
    control = element('select', { id: row.key }, row.choices.map(function (choice) {
      var option = element('option', { value: choice[0] }, [choice[1]]);
      if (choice[0] === row.default) option.setAttribute('selected', '');
      return option;
    }));
  }
  return element('div', { class: 'row' }, [label, control]);
}

// Each marker of the page's markup gives way to the rows of its section, in the schema's order.
function buildSettingRows() {
  document.querySelectorAll('.setting-rows').forEach(function (marker) {
    var tab = marker.closest('.panel').dataset.tab;
    var rows = SETTINGS_SCHEMA.filter(function (row) { return row.tab === tab && row.section === marker.dataset.section; });
    marker.replaceWith.apply(marker, rows.map(settingRowElement));
  });
}

// Whether this document replaces an earlier one of this page in its window (a reload, or a step
// back or forward): that one may have turned an addition on in the overlay.
function followsEarlierLoad() {
  var entries = performance.getEntriesByType ? performance.getEntriesByType('navigation') : [];
  return entries.length > 0 && entries[0].type !== 'navigate';
}

// The bound controls by key: `show(value)` sets one to a value and posts it as a change would.
var boundSettings = {};

// With quietAtLoad the control posts only when it is changed: a first load posts the ten specified
// defaults and nothing else, and the additions are off in the overlay until turned on. A later
// load posts them too, so that the overlay follows the boxes again, as it does for the others.
function bind(id, readoutId, format, key, quietAtLoad) {
  var control = document.getElementById(id);
  var readout = readoutId ? document.getElementById(readoutId) : null;
  function current() {
    return control.type === 'checkbox' ? control.checked : control.value;
  }
  function update() {
    var value = current();
    if (readout) {
      readout.textContent = format ? format(value) : value;
    }
    channel.postMessage({ key: key, value: value });
  }
  // Live edits and the committed change both post, so the overlay follows a drag as it
  // happens and the final value of the drag is sent once more when it ends; only the committed
  // value is kept.
  var changed = false;
  control.addEventListener('input', function () { changed = true; update(); });
  control.addEventListener('change', function () { changed = true; update(); keepSetting(key, current()); });
  var postsAtLoad = !quietAtLoad || followsEarlierLoad();
  if (postsAtLoad) update();
  // An addition neither posted at load nor changed since is off in every overlay already, so an
  // overlay that joins later is not sent it either.
  resendHandlers.push(function () {
    if (postsAtLoad || changed) update();
  });
  boundSettings[key] = {
    current: current,
    show: function (value) {
      if (control.type === 'checkbox') control.checked = value;
      else control.value = String(value);
      changed = true;
      update();
    },
  };
}

// The rows in the order the first ten post at load, then the others as shown.
function bindSettings() {
  var atLoad = SETTINGS_SCHEMA.filter(function (row) { return row.postAtLoad; });
  atLoad.sort(function (a, b) { return a.postAtLoad - b.postAtLoad; });
  var rest = SETTINGS_SCHEMA.filter(function (row) { return !row.postAtLoad; });
  atLoad.concat(rest).forEach(function (row) {
    var readout = row.type === 'range' ? row.key + 'Val' : null;
    bind(row.key, readout, readout ? READOUT_FORMATS[row.unit] : null, row.key, !row.postAtLoad);
  });
}

// ---- Remember these settings ----
// Off (no kept file) the page starts from its defaults, as it always did. On, every committed
// change is kept, and a later start begins from the kept values; turning it off forgets them, and
// the values now shown stay until the page loads again.
var remembering = false;

function keepSetting(key, value) {
  var row = settingRow(key);
  if (!remembering || !row || !row.kept) return;
  window.glintdeck.invoke(EVENTS.commands.settingsKeep, { key: key, value: settingToText(value) }).then(
    function () {},
    function (error) { console.error(EVENTS.commands.settingsKeep, error); }
  );
}

function keepEverySetting() {
  SETTINGS_SCHEMA.forEach(function (row) { keepSetting(row.key, boundSettings[row.key].current()); });
}

// Each kept value its row takes is shown and posted; a refused or missing one leaves that key at
// its default, where the page started.
function showKeptSettings(kept) {
  SETTINGS_SCHEMA.forEach(function (row) {
    if (!row.kept || !Object.prototype.hasOwnProperty.call(kept, row.key)) return;
    var value = settingFromText(row, kept[row.key]);
    if (value !== undefined) boundSettings[row.key].show(value);
  });
}

function startRememberSettings() {
  var box = commandBox('rememberSettings');
  if (!box) {
    return;
  }
  var bridge = window.glintdeck;
  bridge.invoke(EVENTS.commands.settingsKeptGet, {}).then(
    function (kept) {
      remembering = kept !== null && typeof kept === 'object';
      box.checked = remembering;
      if (remembering) showKeptSettings(kept);
    },
    // A shell that keeps nothing: the box stays off, and a click says why.
    function () {}
  );
  box.addEventListener('change', function () {
    var wanted = box.checked;
    bridge.invoke(EVENTS.commands.settingsRememberSet, { enabled: wanted }).then(
      function (now) {
        remembering = now === true;
        box.checked = remembering;
        if (remembering) keepEverySetting();
      },
      function (error) {
        console.error(EVENTS.commands.settingsRememberSet, error);
        box.checked = remembering;
        window.alert(REMEMBER_ALERT_PREFIX + errorText(error));
      }
    );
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

buildSettingRows();
installTabs();
bindSettings();
startLoginItem();
startAllDisplays();
startRememberSettings();
startOverlayNotice();
startKeysNotice();
startClicksNotice();
