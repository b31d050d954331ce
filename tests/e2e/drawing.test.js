'use strict';
// Arrows and paint as a presenter makes them: F2 or F3 held on the real keyboard path, a real
// drag, and a window below the overlay that reports whether the click reached it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { waitFor, sleep } = require('../lib/desktop');
const { DIM, near, line, arrowShown, overlayStage } = require('./lib/scene');

let desktop;
const { start, startWitness } = overlayStage({ wm: true }, (started) => (desktop = started));

async function drawArrowWithF2(release = true) {
  await desktop.xdotool('keydown', 'F2');
  await sleep(150);
  await desktop.drag(line([300, 300], [700, 300], 20), 0.015);
  if (release) await desktop.xdotool('keyup', 'F2');
  await desktop.xdotool('mousemove', '1300', '820');
}

test('a drag draws an arrow only while F2 is held, and the overlay takes the click only then', async () => {
  await start();
  const xev = await startWitness('600x200+200+220');

  await desktop.drag(line([300, 300], [700, 300], 20), 0.015);
  await desktop.xdotool('mousemove', '1300', '820');
  await sleep(700);
  assert.ok(!arrowShown(await desktop.screenshot()), 'without F2 a drag leaves nothing');
  await waitFor('the click to reach the window below', () => xev.presses >= 1);

  const before = xev.presses;
  await drawArrowWithF2();
  await sleep(700); // past any click pulse
  // Bowed to the right of its direction; waited for, as a loaded compositor may show it late.
  await waitFor('the arrow, after the pulse', async () => arrowShown(await desktop.screenshot()));
  assert.equal(xev.presses, before, 'the window below got no click while F2 was held');

  await desktop.click(450, 320);
  await waitFor('click-through again after F2 is released', () => xev.presses > before);
});

test('F3 paints thick where the hand is slow and thin where it is fast; F4 clears arrows and paint', async () => {
  await start();
  await desktop.xdotool('keydown', 'F3');
  await sleep(150);
  const slow = line([200, 600], [260, 600], 30);        // 2 px per 40 ms: 0.05 px/ms, the widest line
  const fast = line([260, 600], [860, 600], 10).slice(1); // 60 px per 10 ms: the thinnest line
  const args = ['mousemove', '200', '600', 'mousedown', '1'];
  for (const [x, y] of slow.slice(1)) args.push('sleep', '0.04', 'mousemove', String(x), String(y));
  for (const [x, y] of fast) args.push('sleep', '0.01', 'mousemove', String(x), String(y));
  args.push('sleep', '0.05', 'mouseup', '1');
  await desktop.xdotool(...args);
  await desktop.xdotool('keyup', 'F3');
  await drawArrowWithF2();
  await sleep(700);

  const shot = await desktop.screenshot();
  const thickness = (x) => {
    let n = 0;
    for (let y = 585; y <= 615; y++) if (shot.pixel(x, y)[0] - shot.pixel(x, y)[1] > 150) n++;
    return n;
  };
  assert.ok(thickness(235) >= 6, `slow part thick, got ${thickness(235)}`);
  assert.ok(thickness(600) >= 1 && thickness(600) <= 3, `fast part thin, got ${thickness(600)}`);
  assert.ok(arrowShown(shot));

  await desktop.holdKey('F4');
  await waitFor('everything cleared', async () => {
    const s = await desktop.screenshot();
    return !arrowShown(s) && near(s.mean(600, 600, 1), DIM) && near(s.mean(235, 600, 1), DIM);
  });
});

test('Escape while F2 is held clears the drawings', async () => {
  await start();
  await drawArrowWithF2(false);
  await waitFor('the arrow', async () => arrowShown(await desktop.screenshot()));
  await desktop.holdKey('Escape', 60);
  await waitFor('Escape to clear', async () => !arrowShown(await desktop.screenshot()));
  await desktop.xdotool('keyup', 'F2');
});
