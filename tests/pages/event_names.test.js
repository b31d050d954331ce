'use strict';
// The pages and the native side spell the names that cross between them each in one table of
// their own: pages/events.js, and the native event table and window table. A name changed on one
// side only would leave a listener that never hears or a command the shell refuses, and every
// test on one side would still pass.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.join(__dirname, '..', '..');
const read = (file) => fs.readFileSync(path.join(ROOT, file), 'utf8');

function pageNames() {
  const sandbox = {};
  vm.runInNewContext(`${read('pages/events.js')}\nthis.EVENTS = EVENTS;`, sandbox);
  return sandbox.EVENTS;
}

test('the pages listen for exactly the events the native side emits', () => {
  const native = [...read('src/overlays/page_events.h').matchAll(/PageEvent k\w+\{"([^"]+)"/g)].map((m) => m[1]);
  assert.ok(native.length > 0, 'the native table is read');
  assert.deepEqual(Object.values(pageNames().native).sort(), [...native].sort());
});

test('every command a page sends is one some window of the native table may call', () => {
  const table = read('src/app_config.h').slice(read('src/app_config.h').indexOf('kWindows'));
  const allowed = new Set([...table.matchAll(/"([a-z_ ]+)"(?=[,}])/g)].flatMap((m) => m[1].split(' ')));
  for (const command of Object.values(pageNames().commands)) assert.ok(allowed.has(command), command);
});
