'use strict';
// Shapes as a presenter makes them: the paint or arrow key held on the real keyboard path, Ctrl or
// Shift held on the real keyboard too, a real drag that wanders off the shape, and the screen read
// back: the ink lies on the shape, not along the path the hand took.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { waitFor, sleep } = require('../lib/desktop');
const { DIM, near, line, arrowShown, overlayStage } = require('./lib/scene');

let desktop;
const { start } = overlayStage({ wm: true }, (started) => (desktop = started));

const pink = ([r, g]) => r - g > 120;

// Holds `mode` (F2 or F3), then the modifiers, drags through the points and lets go of all.
async function dragHolding(mode, modifiers, points) {
  await desktop.xdotool('keydown', mode);
  await sleep(150);
  for (const key of modifiers) await desktop.xdotool('keydown', key);
  await desktop.drag(points, 0.015);
  for (const key of modifiers) await desktop.xdotool('keyup', key);
  await desktop.xdotool('keyup', mode);
  await desktop.xdotool('mousemove', '1300', '820');
}

test('F3 with Ctrl held draws a rectangle on the dragged box: its edges painted, its inside and the path of the hand not; F4 erases it', async () => {
  await start();
  // From one corner down past the box and back up to the other.
  const path = [...line([300, 250], [550, 700], 15), ...line([550, 700], [800, 550], 15).slice(1)];
  await dragHolding('F3', ['ctrl'], path);
  const edges = [[550, 250], [550, 550], [300, 400], [800, 400]];
  const off = [[550, 400], [420, 470], [425, 475], [550, 680], [680, 620]];
  let shot = null;
  await waitFor('the rectangle', async () => {
    shot = await desktop.screenshot();
    return edges.every(([x, y]) => pink(shot.pixel(x, y)));
  });
  for (const [x, y] of off) assert.ok(!pink(shot.pixel(x, y)), `nothing painted at ${x},${y}: ${shot.pixel(x, y)}`);
  assert.ok(near(shot.mean(550, 400, 2), DIM), 'the inside is only dimmed');

  await desktop.holdKey('F4');
  await waitFor('the rectangle erased', async () => {
    const s = await desktop.screenshot();
    return edges.every(([x, y]) => near(s.mean(x, y, 1), DIM));
  });
});

test('F2 with Shift held draws a straight arrow where F2 alone bows it', async () => {
  await start();
  await dragHolding('F2', ['shift'], [...line([300, 300], [500, 200], 10), ...line([500, 200], [700, 300], 10).slice(1)]);
  await waitFor('the straight arrow', async () => {
    const s = await desktop.screenshot();
    return pink(s.pixel(500, 300)) && pink(s.pixel(400, 300)) && pink(s.pixel(600, 300));
  });
  const shot = await desktop.screenshot();
  assert.ok(!arrowShown(shot), 'not bowed');
  assert.ok(!pink(shot.pixel(500, 210)), 'not along the path of the hand');
});
