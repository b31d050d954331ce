'use strict';
// The settings schema as any reader outside the pages takes it: the JSON after
// `var SETTINGS_SCHEMA =` in pages/settings_schema.js, up to its closing semicolon. Parsing it
// with JSON.parse (not running it) is itself the check that it stays plain JSON.
const fs = require('node:fs');
const path = require('node:path');

const SCHEMA_FILE = path.join(__dirname, '..', '..', 'pages', 'settings_schema.js');

function readSettingsSchema() {
  const text = fs.readFileSync(SCHEMA_FILE, 'utf8');
  const start = text.search(/^var SETTINGS_SCHEMA = /m);
  if (start < 0) throw new Error('no "var SETTINGS_SCHEMA = " line in ' + SCHEMA_FILE);
  const body = text.slice(start).replace(/^var SETTINGS_SCHEMA = /, '').trim();
  if (!body.endsWith(';')) throw new Error('the schema must end with a semicolon');
  return JSON.parse(body.slice(0, -1));
}

// The overlay state's settings fields at their defaults, as createState makes them.
function stateDefaults(schema = readSettingsSchema()) {
  const state = {};
  for (const row of schema) {
    const value = row.type === 'range' && row.state.divisor ? row.default / row.state.divisor
      : row.state.asNumber ? Number(row.default) : row.default;
    const names = row.state.field.split('.');
    let at = state;
    for (const name of names.slice(0, -1)) at = at[name] ??= {};
    at[names.at(-1)] = value;
  }
  return state;
}

module.exports = { readSettingsSchema, stateDefaults };
