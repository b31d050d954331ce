'use strict';
// What both pages do with SETTINGS_SCHEMA: the row of a key, a value checked against its row,
// and the state fields the rows name. No drawing and no controls here.

var SETTING_ROWS = (function () {
  var rows = {};
  SETTINGS_SCHEMA.forEach(function (row) { rows[row.key] = row; });
  return rows;
})();

function settingRow(key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(SETTING_ROWS, key) ? SETTING_ROWS[key] : null;
}

var DECIMAL_TEXT = /^\s*-?(\d+\.?\d*|\.\d+)\s*$/;
var COLOR_TEXT = /^#[0-9a-fA-F]{6}$/;

function choiceValues(row) {
  return row.choices.map(function (choice) { return choice[0]; });
}

// The value as the row's control would hold it, or undefined when the row refuses it: a number
// (or decimal text) inside the range, a "#rrggbb" colour, a boolean, one of the choices' values
// (a number counts as its decimal text).
function checkedSetting(row, value) {
  switch (row.type) {
    case 'range': {
      var n = typeof value === 'number' ? value : typeof value === 'string' && DECIMAL_TEXT.test(value) ? Number(value) : NaN;
      return Number.isFinite(n) && n >= row.min && n <= row.max ? n : undefined;
    }
    case 'color':
      return typeof value === 'string' && COLOR_TEXT.test(value) ? value : undefined;
    case 'switch':
      return typeof value === 'boolean' ? value : undefined;
    case 'choice': {
      var text = typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : null;
      return text !== null && choiceValues(row).indexOf(text) >= 0 ? text : undefined;
    }
  }
  return undefined;
}

// The first ten keys' conversions, which take whatever a message carries: any text parsed as a
// number and never clamped (undefined only for what does not parse, which would break the
// drawing), any value as colour text, the truth of any value, the first choice for anything
// unknown.
function lenientSetting(row, value) {
  switch (row.type) {
    case 'range': {
      var n = parseFloat(value);
      return Number.isFinite(n) ? n : undefined;
    }
    case 'color':
      return String(value);
    case 'switch':
      return Boolean(value);
    case 'choice':
      return typeof value === 'string' && choiceValues(row).indexOf(value) >= 0 ? value : row.choices[0][0];
  }
  return undefined;
}

// A kept value is text: "true" and "false" for a switch, as it stands for the others. Undefined
// when it is not one the row takes.
function settingFromText(row, text) {
  if (typeof text !== 'string') return undefined;
  if (row.type === 'switch') return text === 'true' ? true : text === 'false' ? false : undefined;
  return checkedSetting(row, text);
}

function settingToText(value) {
  return String(value);
}

// The control's value as the overlay's field holds it.
function stateValueOf(row, value) {
  var landing = row.state;
  if (row.type === 'range') return landing.divisor ? Number(value) / landing.divisor : Number(value);
  if (landing.asNumber) return Number(value);
  return value;
}

function readStateField(target, row) {
  var path = row.state.field.split('.');
  var at = target;
  for (var i = 0; i < path.length && at !== null && at !== undefined; i++) at = at[path[i]];
  return at;
}

function writeStateField(target, row, value) {
  var path = row.state.field.split('.');
  var at = target;
  for (var i = 0; i < path.length - 1; i++) {
    if (at[path[i]] === null || typeof at[path[i]] !== 'object') at[path[i]] = {};
    at = at[path[i]];
  }
  at[path[path.length - 1]] = value;
}

// Every row's field at its default, added to `target` (the overlay's state record).
function withSettingDefaults(target) {
  SETTINGS_SCHEMA.forEach(function (row) { writeStateField(target, row, stateValueOf(row, row.default)); });
  return target;
}
