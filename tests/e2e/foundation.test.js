'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const { useDesktop, waitFor, sleep, BINARY, GREY } = require('../lib/desktop');

let desktop;
useDesktop({}, (started) => (desktop = started));

test('the overlay covers the screen exactly, lets the desktop show through and keeps running', async () => {
  await desktop.xdotool('mousemove', '0', '0');
  // Onboarded: under xcompmgr any window above the full-screen overlay blacks it out, and the
  // first-run window would be one.
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/\[oxlen-glintdeck\] monitor: pos=\(0,0\) size=\(1440x900\) scale=1\n/);

  const [overlay] = await waitFor('the overlay window', () => desktop.windowsNamed('Oxlen Glintdeck'));
  assert.deepEqual(await desktop.geometry(overlay), { x: 0, y: 0, width: 1440, height: 900, mapped: true });

  // The page dims everything but the spotlight at the pointer: the grey root must come through
  // untouched in the hole and darkened, not hidden, elsewhere.
  const shot = await waitFor('the overlay page to paint', async () => {
    const s = await desktop.screenshot();
    return Math.abs(s.mean(1400, 880) - GREY * 0.45) <= 3 ? s : null;
  }, { timeout: 30000 });
  assert.ok(Math.abs(shot.mean(8, 8) - GREY) <= 2, `grey at the pointer, got ${shot.mean(8, 8)}`);

  await sleep(500);
  assert.ok(app.running, 'the program keeps running');
  await app.stop();
});

test('without a reachable display the program says so in one line and fails', async () => {
  for (const env of [{ DISPLAY: ':4242' }, { DISPLAY: '' }]) {
    const result = await new Promise((resolve) => {
      execFile(BINARY, [], { env: { ...process.env, ...env } }, (err, stdout, stderr) =>
        resolve({ code: err ? err.code : 0, signal: err ? err.signal : null, stdout, stderr }),
      );
    });
    assert.equal(result.signal, null, 'no crash');
    assert.notEqual(result.code, 0);
    assert.equal(result.stdout, '');
    assert.match(result.stderr, /^Oxlen Glintdeck cannot run: .*display.*\n$/);
  }
});
