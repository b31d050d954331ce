'use strict';
// The overlay on a desktop of two real monitors (Xorg's dummy driver; see tests/lib/desktops), as
// when a projector sits left of the laptop: it covers exactly the primary monitor and follows it
// when the layout changes while it runs, and what it draws lands under the pointer there.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop, waitFor, sleep, setMonitors, GREY } = require('../lib/desktop');
const { DIM, near, checkOverlayCovers } = require('./lib/scene');

const LEFT = { x: 0, y: 0, width: 1440, height: 900 };
const RIGHT = { x: 1440, y: 0, width: 1440, height: 900 };
const sideBySide = [LEFT, { ...RIGHT, primary: true }];

// The desktop of the describe block running now; each block starts its own.
let desktop;

const monitorLines = (app) => app.stderr.match(/monitor: pos=\(-?\d+,-?\d+\) size=\(\d+x\d+\) scale=[\d.]+\n/g) || [];
const lineFor = (m) => `monitor: pos=(${m.x},${m.y}) size=(${m.width}x${m.height}) scale=1\n`;

async function overlayGeometry() {
  const [overlay] = await desktop.windowsNamed('Oxlen Glintdeck');
  return desktop.geometry(overlay);
}

async function waitForPlacementOn(app, m) {
  await waitFor(`the monitor line for ${m.width}x${m.height}+${m.x}+${m.y}`, () => monitorLines(app).at(-1) === lineFor(m));
  await waitFor('the overlay to cover it', async () => {
    const g = await overlayGeometry();
    return g.x === m.x && g.y === m.y && g.width === m.width && g.height === m.height;
  });
}

async function start() {
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  return app;
}

// The overlay's picture lies on `m` and nowhere else: dimmed inside, far from the pointer (parked
// in m's top-left corner), the desktop's own grey just outside each edge that has root beyond it.
async function waitForPictureOn(m) {
  await desktop.xdotool('mousemove', String(m.x + 5), String(m.y + 5));
  const inside = [[m.x + m.width - 60, m.y + m.height - 60], [m.x + m.width / 2, m.y + m.height - 60]];
  const outside = [[m.x - 10, m.y + m.height / 2], [m.x + m.width + 10, m.y + m.height / 2],
    [m.x + m.width / 2, m.y - 10], [m.x + m.width / 2, m.y + m.height + 10]]
    .filter(([x, y]) => x >= 0 && y >= 0 && x < desktop.width && y < desktop.height);
  await waitFor(`the overlay's picture on ${m.width}x${m.height}+${m.x}+${m.y} only`, async () => {
    const shot = await desktop.screenshot();
    return inside.every((p) => near(shot.mean(...p), DIM)) && outside.every((p) => near(shot.mean(...p, 1), GREY));
  }, { timeout: 30000 });
}

async function coversOnlyThePrimaryMonitor() {
  await setMonitors(desktop, sideBySide);
  const app = await start();
  await waitForPlacementOn(app, RIGHT);
  assert.deepEqual(monitorLines(app), [lineFor(RIGHT)]);
  assert.match(app.stderr, /mouse thread up, scale=1\n/);
  await waitForPictureOn(RIGHT);
  await checkOverlayCovers(desktop,
    { left: RIGHT.x, top: RIGHT.y, width: RIGHT.width, height: RIGHT.height, scale: 1 });
  assert.ok(app.running);
}

describe('under xcompmgr', () => {
  useDesktop({ server: 'xorg-dummy', size: [2880, 900], monitors: sideBySide }, (started) => (desktop = started));

  test('the overlay covers only the primary monitor right of another', coversOnlyThePrimaryMonitor);

  test('what the overlay draws follows the primary monitor to its new place', async () => {
    await setMonitors(desktop, sideBySide);
    const app = await start();
    await waitForPlacementOn(app, RIGHT);
    await waitForPictureOn(RIGHT);
    const moved = { x: 1600, y: 100, width: 1200, height: 700 };
    await setMonitors(desktop, [LEFT, { ...moved, primary: true }]);
    await waitForPlacementOn(app, moved);
    await waitForPictureOn(moved);
    await checkOverlayCovers(desktop,
      { left: moved.x, top: moved.y, width: moved.width, height: moved.height, scale: 1 });
    assert.ok(app.running);
  });

  // A program too busy to hear each step (here: stopped while the layout changes) finds the
  // primary monitor already changed in place, under the same name, when it wakes; the toolkit's
  // copy of that monitor then never learns its new size or place.
  test('the overlay follows a primary monitor resized and moved while the program was busy', async () => {
    await setMonitors(desktop, sideBySide);
    const app = await start();
    await waitForPlacementOn(app, RIGHT);
    for (const m of [{ x: 1440, y: 0, width: 1200, height: 700 }, { x: 1600, y: 100, width: 1200, height: 700 }]) {
      process.kill(app.pid, 'SIGSTOP');
      try {
        await setMonitors(desktop, [LEFT, { ...m, primary: true }]);
      } finally {
        process.kill(app.pid, 'SIGCONT');
      }
      await waitForPlacementOn(app, m);
    }
    await waitForPictureOn({ x: 1600, y: 100, width: 1200, height: 700 });
    assert.ok(app.running);
  });

  test('the overlay follows the primary monitor when it is resized, moved, replaced, and through a storm', async () => {
    await setMonitors(desktop, sideBySide);
    const app = await start();
    await waitForPlacementOn(app, RIGHT);

    const smaller = { x: 1440, y: 0, width: 1200, height: 700 };
    await setMonitors(desktop, [LEFT, { ...smaller, primary: true }]);
    await waitForPlacementOn(app, smaller);

    const moved = { x: 1600, y: 100, width: 1200, height: 700 };
    await setMonitors(desktop, [LEFT, { ...moved, primary: true }]);
    await waitForPlacementOn(app, moved);

    // The left monitor becomes the primary one.
    await setMonitors(desktop, [{ ...LEFT, primary: true }, RIGHT]);
    await waitForPlacementOn(app, LEFT);

    // The right monitor goes away and comes back as the primary one.
    await setMonitors(desktop, [{ ...LEFT, primary: true }]);
    await waitForPlacementOn(app, LEFT);
    await setMonitors(desktop, sideBySide);
    await waitForPlacementOn(app, RIGHT);

    // Ten layouts as fast as xrandr makes them, the primary monitor swapping sides and shrinking:
    // they end in few placements, on the last layout, and then nothing more happens; the next
    // layout is followed as before. How a burst of changes settles on its last is proven against
    // the fake shell.
    const before = monitorLines(app).length;
    const storm = Array.from({ length: 10 }, (_, i) => [
      { ...LEFT, primary: i % 2 === 0 },
      { x: 1440, y: 0, width: 1440 - 20 * i, height: 900, primary: i % 2 === 1 },
    ]);
    const started = Date.now();
    await setMonitors(desktop, ...storm);
    const stormMs = Date.now() - started;
    let settled = monitorLines(app).length;
    await waitFor('the placements to stop', async () => {
      await sleep(1000);
      const now = monitorLines(app).length;
      const still = now === settled;
      settled = now;
      return still;
    }, { timeout: 15000 });
    const placements = monitorLines(app).length - before;
    // One placement per burst; a storm that took the machine longer than the longest wait gets one more.
    assert.ok(placements >= 1 && placements <= 1 + Math.floor(stormMs / 600), `${placements} placements in ${stormMs} ms`);
    assert.equal(monitorLines(app).at(-1), lineFor({ x: 1440, y: 0, width: 1440 - 20 * 9, height: 900 }));
    const last = { x: 1440, y: 0, width: 1400, height: 900 };
    await setMonitors(desktop, [LEFT, { ...last, primary: true }]);
    await waitForPlacementOn(app, last);
    await sleep(1500);
    assert.equal(monitorLines(app).at(-1), lineFor(last), 'nothing moved it after it settled');
    assert.deepEqual(await overlayGeometry(), { x: 1440, y: 0, width: last.width, height: 900, mapped: true });
    assert.ok(app.running);
  });
});
