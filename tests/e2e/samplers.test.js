'use strict';
// The two input samplers as the real program starts them: each says so once, after the overlay is
// placed, the mouse sampler first.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop } = require('../lib/desktop');

let desktop;
useDesktop({}, (started) => (desktop = started));

test('the mouse and keyboard start lines come once each, in order, after the monitor line', async () => {
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up\n/, 30000);
  const lines = app.stderr.split('\n').filter((line) => line.startsWith('[oxlen-glintdeck] '));
  const at = (text) => lines.indexOf(`[oxlen-glintdeck] ${text}`);
  const count = (text) => lines.filter((line) => line === `[oxlen-glintdeck] ${text}`).length;

  const monitor = lines.findIndex((line) => line.startsWith('[oxlen-glintdeck] monitor: '));
  assert.ok(monitor >= 0, `a monitor line in:\n${app.stderr}`);
  assert.equal(count('mouse thread up, scale=1'), 1, app.stderr);
  assert.equal(count('keyboard thread up'), 1, app.stderr);
  assert.ok(monitor < at('mouse thread up, scale=1'), app.stderr);
  assert.ok(at('mouse thread up, scale=1') < at('keyboard thread up'), app.stderr);
  assert.ok(app.running, 'the program keeps running');
  await app.stop();
});
