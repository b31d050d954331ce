'use strict';
// KDE Plasma on Wayland (headless KWin 5.27 with XWayland). A native Wayland window, the input
// witness, lies under the overlay's area; input comes through KWin's fake-input protocol and the
// screen through spectacle, so what is asserted is what a user at that desktop would see and do.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startKwinWayland } = require('../lib/desktops/kwin_wayland');
const { startWaylandWitness } = require('../lib/input_witness');

let desktop;
let witness;

before(async () => {
  desktop = await startKwinWayland();
  witness = await startWaylandWitness(desktop.env);
});

after(async () => {
  await witness?.stop();
  await desktop?.stop();
});

// Points well inside the witness, in the desktop's logical pixels. KWin places a new window in the
// middle of the output; the witness reports its own size when shown.
function witnessSpots() {
  const shown = witness.events.find((e) => e.kind === 'shown');
  const left = Math.round((desktop.width - shown.width) / 2);
  const top = Math.round((desktop.height - shown.height) / 2);
  return {
    left, top,
    spots: [[0.25, 0.25], [0.75, 0.75]].map(([fx, fy]) =>
      [left + Math.round(shown.width * fx), top + Math.round(shown.height * fy)]),
  };
}

test('the rig: fake input reaches a native window and spectacle sees it', async () => {
  const { left, top, spots: [[x1, y1], [x2, y2]] } = witnessSpots();
  let from = witness.events.length;
  await desktop.pointer(x1, y1);
  await desktop.pointer(x2, y2);
  await witness.waitForEvent('hover', (e) => e.kind === 'move' && e.x === x2 - left && e.y === y2 - top, { from });
  from = witness.events.length;
  await desktop.click(x1, y1);
  await witness.waitForEvent('a left press', (e) => e.kind === 'press' && e.button === 'left', { from });
  await desktop.tap('a');
  await witness.waitForEvent('the key a', (e) => e.kind === 'key-press' && e.text === 'a', { from });
  const shot = await desktop.screenshot();
  assert.deepEqual([shot.width, shot.height], [desktop.width, desktop.height]);
  assert.ok(shot.mean(x1, y1) > 250, `the white witness at ${x1},${y1} reads ${shot.mean(x1, y1)}`);
});
