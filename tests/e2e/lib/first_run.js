'use strict';
// The first-run window read off a screenshot: its page's own colours at two points, which the
// overlay's dimming (0.55) would darken. A window that stays above others and was shown after the
// overlay is in front of it, so neither point is dimmed, wherever the pointer is.

const { waitFor } = require('../../lib/desktop');
const { DIM, near } = require('./scene');

const BACKGROUND = [0x0e, 0x0e, 0x14]; // the page's background
const STAMP = [0xff, 0xe6, 0x29]; // the yellow stamp at the top of the page
const sameColour = (pixel, colour, tolerance = 6) => pixel.every((v, c) => Math.abs(v - colour[c]) <= tolerance);

// The stamp's yellow at any brightness, dimmed or not.
const yellowish = ([r, g, b]) => r > 90 && Math.abs(g / r - 0.9) < 0.05 && b / r < 0.25;

// The top-left pixel of the stamp (a yellow block at least 40 pixels wide and 12 high), or null.
function findStamp(shot) {
  const block = (x, y) => [[20, 0], [40, 0], [0, 12], [40, 12]].every(([dx, dy]) => yellowish(shot.pixel(x + dx, y + dy)));
  for (let y = 0; y < shot.height - 12; y++) {
    for (let x = 0; x < shot.width - 40; x++) {
      if (yellowish(shot.pixel(x, y)) && block(x, y)) return [x, y];
    }
  }
  return null;
}

// The two points: inside the stamp, and the page's background in the margin left of it.
const probes = ([x, y]) => [
  { name: 'stamp', at: [x + 4, y + 4], colour: STAMP },
  { name: 'background', at: [x - 16, y + 4], colour: BACKGROUND },
];

// The first-run window on `shot`, or null: its area (from the page's margins around the stamp and
// the window's size), whether both points show as its page paints them, and what they hold.
function readFirstRun(shot, { width = 480, height = 760 } = {}) {
  const stamp = findStamp(shot);
  if (!stamp) return null;
  const points = probes(stamp);
  return {
    area: { x: stamp[0] - 32, y: stamp[1] - 28, width, height },
    undimmed: points.every((p) => sameColour(shot.pixel(...p.at), p.colour)),
    text: points.map((p) => `${p.name} at ${p.at.join(',')} ${shot.pixel(...p.at).join('/')}`).join(', '),
  };
}

const inside = ([x, y], a) => x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;

// Waits for the overlay dimming the root at (200, 200) with the first-run window undimmed in front
// of it; a timeout says what both held.
function waitForFirstRunInFront(desktop, what, { timeout = 20000 } = {}) {
  return waitFor(what, async () => {
    const shot = await desktop.screenshot();
    return near(shot.mean(200, 200), DIM) && readFirstRun(shot)?.undimmed;
  }, { timeout }).catch(async (err) => {
    const shot = await desktop.screenshot();
    err.message += `: root ${shot.mean(200, 200)}, ${readFirstRun(shot)?.text ?? 'no first-run window'}`;
    throw err;
  });
}

module.exports = { readFirstRun, inside, waitForFirstRunInFront };
