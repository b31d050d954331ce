'use strict';
// Two monitors of different scales, as Qt gives them by monitor name (QT_SCREEN_SCALE_FACTORS): the
// left one (M0) at 1, the primary right one (M1) at 2. Every overlay covers exactly its monitor at
// that monitor's own scale and hears the pointer in its own logical pixels; an overlay made while F2
// is held joins the mode; a shortcut typed across the two shows once. See lib/all_displays.js for
// the rig.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { waitFor, sleep, setMonitors, GREY } = require('../lib/desktop');
const { DIM, near, line, arrowShown, darkRuns } = require('./lib/scene');
const { openPage } = require('../lib/cdp');
const { allDisplaysRig, LEFT, RIGHT, sideBySide } = require('./lib/all_displays');

let desktop;
const { start, overlays, waitForOverlaysOn, actUntil, pulseAt } = allDisplaysRig(
  { env: { QT_SCREEN_SCALE_FACTORS: 'M0=1;M1=2' } },
  (d) => (desktop = d),
);
const scaleOf = (m) => (m.x >= RIGHT.x ? 2 : 1);
const move = (x, y) => desktop.xdotool('mousemove', String(x), String(y));

// Clear at the pointer, fully dimmed just beyond the radius of 130 CSS pixels on either side: a
// page that converted with another monitor's scale would draw the hole elsewhere or of another size.
function holeAt(shot, x, y, scale) {
  const beyond = (130 + 12) * scale;
  return near(shot.mean(x, y), GREY) && near(shot.mean(x + beyond, y), DIM) && near(shot.mean(x - beyond, y), DIM);
}
const dimmedAll = (shot, m) => [[40, 40], [m.width / 2, m.height / 2], [m.width - 10, m.height / 2], [m.width - 10, m.height - 10]]
  .every(([x, y]) => near(shot.mean(m.x + x, m.y + y), DIM));

test('mixed scales: each overlay covers its own monitor, with the hole under the pointer and pulses where clicked', async () => {
  await setMonitors(desktop, sideBySide);
  await move(2160, 450);
  const app = await start({ choice: 'on\n' });
  await waitForOverlaysOn([LEFT, RIGHT], 'an overlay covering each monitor');
  await app.waitForStderr(/monitor: pos=\(1440,0\) size=\(1440x900\) scale=2\n/);
  await app.waitForStderr(/monitor \(overlay:M0\): pos=\(0,0\) size=\(1440x900\) scale=1\n/);

  for (const [m, other, [x, y]] of [[RIGHT, LEFT, [2160, 450]], [LEFT, RIGHT, [720, 450]], [RIGHT, LEFT, [1700, 200]]]) {
    await move(x, y);
    await waitFor(`the hole at (${x}, ${y}) at scale ${scaleOf(m)}, the other monitor dimmed`, async () => {
      const shot = await desktop.screenshot();
      return holeAt(shot, x, y, scaleOf(m)) && dimmedAll(shot, other);
    }, { timeout: 60000 });
  }
  for (const [x, y] of [[500, 300], [1940, 300]]) await pulseAt(x, y);
  assert.deepEqual((await overlays()).map(({ x, width }) => [x, width]), [[0, 1440], [1440, 1440]]);
  assert.ok(app.running);
});

test('mixed scales, one overlay: it covers the primary monitor at its own scale while the other has another', async () => {
  await setMonitors(desktop, sideBySide);
  await move(2160, 450);
  const app = await start();
  await waitForOverlaysOn([RIGHT], 'the one overlay covering the primary monitor');
  await waitFor('the hole under the pointer at scale 2', async () => holeAt(await desktop.screenshot(), 2160, 450, 2),
    { timeout: 60000 });
  await pulseAt(1940, 300);
  assert.ok(near((await desktop.screenshot()).mean(720, 450), GREY), 'the other monitor is not covered');
  assert.ok(app.running);
});

test('an overlay made while F2 is held takes the pointer with the others, draws, and gives it back with them', async () => {
  const narrowLeft = { x: 0, y: 0, width: 720, height: 900 };
  const middle = { x: 720, y: 0, width: 720, height: 900 };
  await setMonitors(desktop, [narrowLeft, { ...RIGHT, primary: true }]);
  await move(2160, 450);
  const app = await start({ choice: 'on\n' });
  await waitForOverlaysOn([narrowLeft, RIGHT], 'an overlay on each of two monitors');
  const underPointer = async () => /window:(\d+)/.exec(await desktop.xdotool('getmouselocation'))?.[1];
  // F2 goes down once the pages run, or they would not hear it.
  await waitFor('both pages to draw', async () => {
    const shot = await desktop.screenshot();
    return holeAt(shot, 2160, 450, 2) && dimmedAll(shot, narrowLeft);
  }, { timeout: 60000 });

  await desktop.xdotool('keydown', 'F2');
  try {
    await setMonitors(desktop, [narrowLeft, { ...RIGHT, primary: true }, middle]);
    const made = await waitForOverlaysOn([narrowLeft, middle, RIGHT], 'an overlay on the monitor plugged in');
    const ids = made.map((o) => o.id);
    await move(middle.x + 300, 300);
    await waitFor('the new overlay to take the pointer', async () => (await underPointer()) === made[1].id,
      { timeout: 30000 });
    // Its page is in the mode too: a drag across it leaves an arrow there.
    const frame = { left: middle.x, top: 0, scale: 1 };
    await actUntil('an arrow on the new overlay', async () => {
      await desktop.drag(line([middle.x + 300, 300], [middle.x + 700, 300], 20), 0.015);
      await sleep(300);
    }, (shot) => arrowShown(shot, frame));
    await desktop.xdotool('keyup', 'F2');
    await waitFor('every overlay to let the pointer through again', async () => !ids.includes(await underPointer()),
      { timeout: 30000 });
    await move(RIGHT.x + 100, 100);
    await waitFor('the arrow to stay after the mode', async () => arrowShown(await desktop.screenshot(), frame),
      { timeout: 30000 });
  } finally {
    await desktop.xdotool('keyup', 'F2');
  }
  // Every overlay still draws at its own monitor's scale after the monitors changed under it.
  await move(2160, 450);
  await waitFor('the hole on the right monitor at scale 2, the others dimmed', async () => {
    const shot = await desktop.screenshot();
    return holeAt(shot, 2160, 450, 2) && dimmedAll(shot, narrowLeft) && near(shot.mean(middle.x + 100, 100), DIM);
  }, { timeout: 30000 });
  assert.ok(app.running);
});

test('a shortcut begun on one monitor and finished on the other shows once, there, and leaves no modifier behind', async () => {
  await setMonitors(desktop, sideBySide);
  await move(720, 100);
  const app = await start({ choice: 'on\n' });
  await waitForOverlaysOn([LEFT, RIGHT], 'an overlay on each monitor');
  const settings = await openPage(app.port, 'settings.html');
  try {
    await waitFor('the settings page', () =>
      settings.evaluate(() => document.readyState === 'complete' && !!document.getElementById('keysCombine')));
    assert.equal(await settings.evaluate(() => {
      const box = document.getElementById('keysCombine');
      if (!box.checked) box.click();
      return box.checked;
    }), true);
  } finally {
    settings.close();
  }
  await waitFor('the hole on the left monitor', async () => holeAt(await desktop.screenshot(), 720, 100, 1), { timeout: 60000 });
  // Each overlay's chip row, 160 + 14 CSS pixels above its bottom edge.
  const row = (m) => m.height - (160 + 14) * scaleOf(m);
  const chipsOn = (shot, m) => darkRuns(shot, row(m), m.x, m.x + m.width);

  // Ctrl goes down over the left monitor, K over the right one.
  const shot = await actUntil('the shortcut\'s chip on the right monitor', async () => {
    await desktop.xdotool('mousemove', '720', '100', 'keydown', 'ctrl', 'sleep', '0.1', 'mousemove', '2160', '100', 'sleep', '0.1',
      'keydown', 'k', 'sleep', '0.08', 'keyup', 'k', 'sleep', '0.08', 'keyup', 'ctrl');
    await sleep(250);
  }, (s) => chipsOn(s, RIGHT).length > 0 && s);
  assert.equal(chipsOn(shot, RIGHT).length, 1, 'one chip for Ctrl and K');
  assert.deepEqual(chipsOn(shot, LEFT), [], 'no chip where Ctrl went down');

  // Back on the left, a key alone is one chip: no Ctrl was left waiting there for its release.
  await move(720, 100);
  await waitFor('the chips to fade', async () => {
    const s = await desktop.screenshot();
    return chipsOn(s, LEFT).length === 0 && chipsOn(s, RIGHT).length === 0;
  }, { timeout: 30000 });
  const typed = desktop.holdKey('a');
  const runs = await waitFor('a chip on the left monitor', async () => {
    const r = chipsOn(await desktop.screenshot(), LEFT);
    return r.length > 0 && r;
  }, { timeout: 10000, interval: 0 });
  await typed;
  assert.equal(runs.length, 1, `one chip, for A: ${JSON.stringify(runs)}`);
  assert.ok(app.running);
});
