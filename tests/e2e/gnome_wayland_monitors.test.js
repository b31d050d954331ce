'use strict';
// The program on GNOME Shell 43 (Wayland, headless) with two monitors side by side and the overlay
// on every monitor: both overlays are click-through, and the spotlight's hole follows the pointer
// from one monitor to the other; and on one monitor at scale 2.
const { before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('gnome');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { waitFor, run } = require('../lib/processes');
const { startGnome, WITNESS_TITLE } = require('../lib/desktops/gnome_wayland');

const MONITORS = [[1440, 900], [1024, 768]];
const CONNECTED = /^\[oxlen-glintdeck\] the GNOME Shell extension is connected$/m;
// Dimmed to 0.45 of what is below (the default dimming of 0.55), within a step of rounding.
const dimmedOver = (shown, below) => shown.every((c, i) => Math.abs(c - below[i] * 0.45) <= 3);
const same = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 3);

let desktop;
let witness;
let home;

before(async () => {
  desktop = await startGnome({ monitors: MONITORS });
  witness = await desktop.startWitness();
});

after(async () => {
  await desktop?.stopApps();
  await witness?.stop();
  await desktop?.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test('an overlay on each monitor, both letting clicks through, and the hole following the pointer across them', async () => {
  const monitors = await desktop.shellEval('Main.layoutManager.monitors.map((m) => [m.x, m.y, m.width, m.height])');
  assert.deepEqual(monitors, [[0, 0, 1440, 900], [1440, 0, 1024, 768]]);
  // The Shell's background on the second monitor, point by point, before anything covers it (from
  // GNOME 48 on it is a gradient).
  const bare = await desktop.screenshot();
  const background = (x, y) => bare.pixel(x, y);

  home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  const dataDir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dataDir, 'all-displays'), 'on\n');
  await desktop.pointer(1700, 400);
  const app = desktop.launchApp({ home, onboarded: true });
  await app.waitForStderr(CONNECTED, 30000);

  await waitFor('both overlays, click-through', async () => {
    const overlays = (await desktop.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck');
    return overlays.length === 2 && overlays.every((w) => !w.takesPointer) &&
      JSON.stringify(overlays.map((w) => w.rect).sort((a, b) => a.x - b.x)) ===
        JSON.stringify(monitors.map(([x, y, width, height]) => ({ x, y, width, height })));
  }, { timeout: 30000, interval: 200 });
  await waitFor('the hole on the second monitor, the rest dimmed', async () => {
    const shot = await desktop.screenshot();
    return same(shot.pixel(1700, 400), background(1700, 400)) && dimmedOver(shot.pixel(2200, 600), background(2200, 600)) &&
      dimmedOver(shot.pixel(300, 300), [255, 255, 255]);
  }, { timeout: 30000, interval: 200 });

  await desktop.pointer(400, 500);
  await waitFor('the hole to follow onto the first monitor', async () => {
    const shot = await desktop.screenshot();
    return same(shot.pixel(400, 500), [255, 255, 255]) && dimmedOver(shot.pixel(1700, 400), background(1700, 400));
  }, { timeout: 10000, interval: 100 });

  // A click on the witness under the first monitor's overlay reaches it.
  await desktop.focus(WITNESS_TITLE);
  const from = witness.events.length;
  await desktop.click(420, 520);
  await witness.waitForEvent('the click', (e) => e.kind === 'release' && e.button === 'left', { from });
  assert.ok(app.running);
  assert.deepEqual(desktop.shellErrors(), []);
});

// GNOME's settings daemon gives X11 programs on a scale-2 monitor Xft.dpi 192; the program then
// draws at scale 2 and still puts the hole where the Shell has the pointer.
test('at scale 2 the hole lies under the pointer', async () => {
  const hidpi = await startGnome({ size: [2880, 1800] });
  try {
    await hidpi.setScale(2);
    await run('xrdb', ['-nocpp', '-merge'], hidpi.env, { input: 'Xft.dpi: 192\n' });
    // The points below are the screen's pixels, as the screenshots count them. The Shell's own
    // coordinates are those pixels up to 47, and half of them from 48 on, where mutter lays
    // monitors out in logical pixels (scale-monitor-framebuffer, as the release ships it).
    const perPixel = (await hidpi.shellEval('Main.layoutManager.monitors[0].width')) === 2880 ? 1 : 2;
    const pointAt = (x, y) => hidpi.pointer(x / perPixel, y / perPixel);
    await pointAt(1400, 1000);
    // The Shell's background as it is before anything covers it, point by point.
    const bare = await hidpi.screenshot();
    const clearAt = (shot, x, y) => same(shot.pixel(x, y), bare.pixel(x, y));
    const dimAt = (shot, x, y) => dimmedOver(shot.pixel(x, y), bare.pixel(x, y));
    const app = hidpi.launchApp({ onboarded: true });
    await app.waitForStderr(CONNECTED, 30000);
    assert.match(app.stderr, /mouse thread up, scale=2/);
    // The hole's radius is 130 CSS pixels, 260 device pixels: clear within 0.7 of it, dimmed beyond it.
    await waitFor('the hole at the pointer, the rest dimmed', async () => {
      const shot = await hidpi.screenshot();
      return clearAt(shot, 1400, 1000) && clearAt(shot, 1400 + 160, 1000) && dimAt(shot, 1400 + 280, 1000) &&
        dimAt(shot, 300, 300);
    }, { timeout: 30000, interval: 200 });
    await pointAt(2400, 400);
    await waitFor('the hole to follow', async () => {
      const shot = await hidpi.screenshot();
      return clearAt(shot, 2400, 400) && clearAt(shot, 2400, 400 + 160) && dimAt(shot, 1400, 1000);
    }, { timeout: 10000, interval: 200 });
    assert.deepEqual(hidpi.shellErrors(), []);
  } finally {
    await hidpi.stop();
  }
});
