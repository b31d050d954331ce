'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFile, spawn } = require('node:child_process');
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

// The overlay takes the keyboard while F2 or F3 is held (Escape and Backspace act on the drawing).
// No window manager runs here to hand the keyboard on once the key comes up: the program gives it
// back to the window the user was typing into, and the keys typed next reach it.
test('after F2 or F3 is released, keys reach the window that had the keyboard before (no window manager)', async () => {
  await desktop.xdotool('mousemove', '1300', '820');
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  const overlay = await waitFor('the overlay window', async () => (await desktop.windowsNamed('Oxlen Glintdeck'))[0],
    { timeout: 30000 });
  const xev = spawn('xev', ['-name', 'typing here', '-geometry', '400x200+100+100', '-event', 'keyboard'],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    let out = '';
    xev.stdout.on('data', (d) => (out += d.toString()));
    const presses = () => (out.match(/KeyPress event/g) || []).length;
    const typing = await waitFor('the window typed into', async () => (await desktop.windowsNamed('typing here'))[0],
      { timeout: 30000 });
    // xdotool fails to name the focus while it is the root or the pointer's window.
    const focus = () => desktop.x('xdotool', 'getwindowfocus').then((out) => out.trim(), () => '');
    await waitFor('the window typed into to have the keyboard', async () => {
      await desktop.xdotool('windowfocus', typing).catch(() => {});
      return (await focus()) === String(Number(typing));
    });
    for (const key of ['F2', 'F3']) {
      await desktop.xdotool('keydown', key);
      await waitFor(`the overlay to take the keyboard for ${key}`, async () => (await focus()) === String(Number(overlay)));
      await desktop.xdotool('keyup', key);
      await waitFor(`the keyboard back where it was after ${key}`, async () => (await focus()) === String(Number(typing)));
      const before = presses();
      await desktop.holdKey('a');
      await waitFor(`a key typed after ${key} to reach the window`, () => presses() > before, { timeout: 5000 });
    }
  } finally {
    xev.kill();
  }
  await app.stop();
});
