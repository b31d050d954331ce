'use strict';
// The names that cross between the pages and the native side are written once, in pages/events.js,
// and the build makes the native side's names from the JSON after `var EVENTS =`
// (cmake/page_json.cmake, which also refuses a file it cannot read that way). What the build reads
// must be what the pages see: a script whose object differs from its JSON text (a name added in
// JavaScript syntax only, a value computed at run time) would give the two sides different names.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.join(__dirname, '..', '..');
const source = fs.readFileSync(path.join(ROOT, 'pages/events.js'), 'utf8');

function pageNames() {
  const sandbox = {};
  vm.runInNewContext(`${source}\nthis.EVENTS = EVENTS;`, sandbox);
  return sandbox.EVENTS;
}

// As cmake/page_json.cmake reads it: from the line that begins `var EVENTS = ` to the first line
// that is `};`.
function buildJson() {
  const opening = '\nvar EVENTS = ';
  const start = source.indexOf(opening);
  assert.notEqual(start, -1, 'a line begins `var EVENTS = `');
  const rest = source.slice(start + opening.length);
  const end = rest.indexOf('\n};');
  assert.notEqual(end, -1, 'a line is `};`');
  return JSON.parse(rest.slice(0, end + 2));
}

test('the pages see exactly the names the build reads', () => {
  const seen = JSON.parse(JSON.stringify(pageNames()));
  assert.deepEqual(seen, buildJson());
  for (const group of ['native', 'channel', 'commands']) assert.ok(Object.keys(seen[group]).length > 0, group);
});

test('the names are frozen, so no page can rename one for the others', () => {
  const names = pageNames();
  assert.ok(Object.isFrozen(names));
  for (const group of Object.values(names)) assert.ok(Object.isFrozen(group));
});

test('every name is a plain word the native side can spell as it stands, and each is sent once', () => {
  const { texts, ...groups } = buildJson();
  for (const [key, text] of Object.entries(texts)) {
    assert.match(key, /^[A-Za-z][A-Za-z0-9]*$/, `texts.${key}`);
    assert.doesNotMatch(text, /["\\\n\r\t]|^$/, `texts.${key} is no text a C++ literal takes as it stands`);
  }
  for (const [group, names] of Object.entries(groups)) {
    const sent = Object.values(names);
    for (const [key, value] of Object.entries(names)) {
      assert.match(key, /^[A-Za-z][A-Za-z0-9]*$/, `${group}.${key}`);
      assert.match(value, /^[A-Za-z0-9_.:+-]+$/, `${group}.${key}`);
    }
    assert.equal(new Set(sent).size, sent.length, `${group}: a name sent twice`);
  }
});
