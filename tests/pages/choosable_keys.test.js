'use strict';
// The table of choosable keys (pages/keys.js) is read by the settings page as a script, by the
// build as JSON (cmake/page_json.cmake) and by the GNOME Shell extension as the module that
// gnome-shell-extension/assemble writes of it. Each reader must get the same rows, and the
// extension must take and spell the keys by them.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const vm = require('node:vm');

const ROOT = path.join(__dirname, '..', '..');
const source = fs.readFileSync(path.join(ROOT, 'pages/keys.js'), 'utf8');
const pageKeys = vm.runInNewContext(`${source}; KEYS`);

// As cmake/page_json.cmake reads it.
function buildJson() {
  const opening = '\nvar KEYS = ';
  const rest = source.slice(source.indexOf(opening) + opening.length);
  return JSON.parse(rest.slice(0, rest.indexOf('\n};') + 2));
}

async function assembledExtension() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-extension-'));
  execFileSync(path.join(ROOT, 'gnome-shell-extension', 'assemble'), [dir, '45']);
  // Node takes a .js file for a CommonJS script unless told; the Shell loads these as modules.
  fs.writeFileSync(path.join(dir, 'package.json'), '{"type":"module"}');
  const body = await import(pathToFileURL(path.join(dir, 'glintdeck.js')));
  const { KEYS } = await import(pathToFileURL(path.join(dir, 'keys.js')));
  fs.rmSync(dir, { recursive: true });
  return { body, KEYS };
}

test('the page, the build and the extension read the same rows, each key once', async () => {
  const rows = JSON.parse(JSON.stringify(pageKeys));
  assert.deepEqual(rows, buildJson());
  assert.deepEqual((await assembledExtension()).KEYS, rows);
  for (const field of ['name', 'keysym', 'dom', 'qt', 'evdev']) {
    const values = rows.choosable.map((key) => key[field]);
    assert.equal(new Set(values).size, values.length, `a ${field} given twice`);
  }
  const names = rows.modifiers.map((m) => m.name);
  assert.deepEqual(names, ['Ctrl', 'Alt', 'Shift', 'Super'], 'the order combinations are written in');
  for (const field of ['name', 'cpp', 'x11', 'qt', 'gnome', 'dom']) {
    const values = rows.modifiers.map((m) => m[field]);
    assert.equal(new Set(values).size, values.length, `a modifier's ${field} given twice`);
  }
  assert.ok(Object.isFrozen(pageKeys.choosable[0]));
  assert.ok(Object.isFrozen(pageKeys.modifiers[0]));
});

test('the extension takes and spells a combination by the table', async () => {
  const { body } = await assembledExtension();
  // [combination, accelerator or null for one the program could never choose]
  const cases = [
    ['F1', 'F1'], ['F12', 'F12'], ['Ctrl+Alt+S', '<Control><Alt>s'], ['Super+7', '<Super>7'],
    ['Ctrl+PageUp', '<Control>Page_Up'], ['Alt+Enter', '<Alt>Return'], ['Ctrl+Space', '<Control>space'],
    ['Shift+Super+Period', '<Shift><Super>period'], ['Ctrl+ScrollLock', '<Control>Scroll_Lock'],
    ['S', null], ['Shift+S', null], ['Enter', null], ['F13', null], ['Ctrl+Escape', null],
    ['Ctrl+Ctrl+S', null], ['Meta+S', null], ['Ctrl+s', null], ['', null],
    // Names every plain object answers to are no modifiers and no keys.
    ['constructor+F1', null], ['toString+Ctrl+S', null], ['__proto__+F1', null], ['hasOwnProperty+F2', null],
    ['Ctrl+constructor', null], ['Alt+__proto__', null],
  ];
  for (const [combination, accelerator] of cases) {
    assert.equal(body.isChoosable(combination), accelerator !== null, combination);
    if (accelerator) assert.equal(body.acceleratorOf(combination).accelerator, accelerator, combination);
  }
  // Nor does the extension spell one: it would grab whatever the prototype's member reads as.
  for (const combination of ['constructor+F1', 'toString+Ctrl+S', '__proto__+F1', 'Ctrl+constructor', 'Meta+S']) {
    assert.equal(body.acceleratorOf(combination), null, combination);
  }
  for (const key of pageKeys.choosable) {
    assert.ok(body.isChoosable(`Ctrl+${key.name}`), key.name);
    assert.equal(body.isChoosable(key.name), key.alone === true, `${key.name} alone`);
    assert.deepEqual(body.acceleratorOf(`Alt+${key.name}`), { accelerator: `<Alt>${key.keysym}`, keysym: key.keysym });
  }
});
