'use strict';
// What the end-to-end scenarios share: the colours the overlay leaves on the grey desktop, a
// running overlay to act on, and a window below it that reports the clicks it receives.
const { spawn } = require('node:child_process');
const { afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop, waitFor, sleep, GREY } = require('../../lib/desktop');

const DIM = GREY * 0.45; // the grey root under the default dimming of 0.55
const near = (value, expected, tolerance = 4) => Math.abs(value - expected) <= tolerance;
const pink = ([r, g]) => r - g > 120; // the left-click colour #ff3da7, nearly opaque

// The points of a straight drag, both ends included.
const line = (from, to, steps) =>
  Array.from({ length: steps + 1 }, (_, i) => [
    Math.round(from[0] + ((to[0] - from[0]) * i) / steps),
    Math.round(from[1] + ((to[1] - from[1]) * i) / steps),
  ]);

// The curve of a 400 px arrow drawn left to right from (300, 300) sags 40 px below its chord; on an
// overlay at (left, top) with `scale` device pixels per CSS pixel, all of it moves and grows alike.
const arrowShown = (shot, { scale = 1, left = 0, top = 0 } = {}) =>
  pink(shot.pixel(left + 500 * scale, top + 340 * scale)) && !pink(shot.pixel(left + 500 * scale, top + 300 * scale));

// A fresh, onboarded program with the pointer parked in a corner, once its page paints.
// `dimmed` is a root point the overlay covers far from the pointer.
async function startOverlay(desktop, { pointer = [1300, 820], env, dimmed = [200, 200] } = {}) {
  await desktop.xdotool('mousemove', String(pointer[0]), String(pointer[1]));
  const app = desktop.launchApp({ onboarded: true, env });
  await app.waitForStderr(/keyboard thread up/);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(...dimmed), DIM), { timeout: 30000 });
  return app;
}

// A plain X client under the overlay that counts the button presses it receives.
async function startWitness(desktop, geometry, { border } = {}) {
  const args = ['-geometry', geometry, '-event', 'button', ...(border === undefined ? [] : ['-bw', String(border)])];
  const witness = spawn('xev', args, { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  witness.presses = 0;
  witness.stdout.on('data', (d) => (witness.presses += (d.toString().match(/ButtonPress event/g) || []).length));
  // A fresh root's first X client can take a while on a loaded machine: wait as long as for the page.
  await waitFor('the witness window', async () => (await desktop.windowsNamed('Event Tester')).length > 0, { timeout: 30000 });
  await sleep(300);
  return witness;
}

// A desktop for the file (see useDesktop), with a fresh overlay and a witness window on demand;
// the witness goes after each test like the programs do.
function overlayStage(desktopOptions, started) {
  let desktop = null;
  let witness = null;
  useDesktop(desktopOptions, (d) => started((desktop = d)));
  afterEach(() => {
    witness?.kill();
    witness = null;
  });
  return {
    start: (options) => startOverlay(desktop, options),
    async startWitness(geometry) {
      witness = await startWitness(desktop, geometry);
      return witness;
    },
  };
}

// Runs of dark chip pixels along one row, between `from` and `to`: [start, length] pairs.
function darkRuns(shot, y, from = 0, to = shot.width) {
  const runs = [];
  let start = -1;
  for (let x = from; x < to; x++) {
    const dark = shot.pixel(x, y)[0] < 45;
    if (dark && start < 0) start = x;
    if (!dark && start >= 0) {
      runs.push([start, x - start]);
      start = -1;
    }
  }
  if (start >= 0) runs.push([start, to - start]);
  return runs.filter(([, len]) => len >= 8);
}

// Chips sit in a row 160 px above the bottom of an overlay on the whole screen; each is a run of
// dark pixels along that row.
function chipCount(shot) {
  return darkRuns(shot, shot.height - 160).length;
}

// What the user sees of an overlay that covers `frame` ({left, top, width, height} in root pixels,
// `scale` device pixels per CSS pixel): the window covers it exactly, the spotlight's hole is
// centred on the pointer, a click pulses at the click, typed keys sit on the chip row 160 CSS px
// above the bottom edge, and an F2 drag draws its arrow under the drag. Points are given in CSS
// pixels of the overlay and turned into root pixels here.
async function checkOverlayCovers(desktop, frame) {
  const { left, top, width, height, scale } = frame;
  const at = (x, y) => [Math.round(left + x * scale), Math.round(top + y * scale)];
  const move = ([x, y]) => desktop.xdotool('mousemove', String(x), String(y));

  const [overlay] = await desktop.windowsNamed('Oxlen Glintdeck');
  assert.ok(overlay, 'the overlay window exists');
  await waitFor(`the overlay to cover ${width}x${height}+${left}+${top}`, async () => {
    const g = await desktop.geometry(overlay);
    return g.x === left && g.y === top && g.width === width && g.height === height && g.mapped;
  }, { timeout: 30000 });

  // The hole: clear at the pointer and within 0.6 of the 130 px radius on all four sides, fully
  // dimmed 12 px beyond it; a hole drawn anywhere else fails one of these.
  const pointer = [400, 250];
  await move(at(...pointer));
  const R = 130;
  const probes = [[0, 0, GREY], [0.6 * R, 0, GREY], [-0.6 * R, 0, GREY], [0, 0.6 * R, GREY], [0, -0.6 * R, GREY],
    [R + 12, 0, DIM], [-(R + 12), 0, DIM], [0, R + 12, DIM], [0, -(R + 12), DIM]];
  await waitFor('the hole centred on the pointer', async () => {
    const shot = await desktop.screenshot();
    return probes.every(([dx, dy, want]) => near(shot.mean(...at(pointer[0] + dx, pointer[1] + dy)), want));
  }, { timeout: 30000 });

  // A pulse lives half a second, less than a loaded machine may take to capture a large screen (ten
  // seconds for 2880 x 1800 has been seen), so the clicks go on until a capture holds a pulse.
  const [cx, cy] = at(600, 300);
  let clicking = true;
  const clicker = (async () => {
    while (clicking) {
      await desktop.click(cx, cy, 1, 60);
      await sleep(100);
    }
  })();
  await waitFor('a pulse at the click', async () => {
    const [r, g] = (await desktop.screenshot()).pixel(cx, cy);
    return r - g > 12;
  }, { timeout: 120000, interval: 0 }).finally(() => {
    clicking = false;
  });
  await clicker;
  await sleep(700); // past the last pulse

  // The chip row: 44 CSS px chips centred 160 CSS px above the bottom edge, in the middle of the
  // overlay. A chip lives two seconds, less than a loaded machine may take to capture a large
  // screen, so the key is typed again and again until a capture holds chips.
  await move(at(100, 100));
  const rowY = Math.round(top + height - 160 * scale);
  let typing = true;
  const typist = (async () => {
    while (typing) {
      await desktop.holdKey('a', 80);
      await sleep(250);
    }
  })();
  const chips = await waitFor('chips on their row', async () => {
    const shot = await desktop.screenshot();
    const runs = darkRuns(shot, rowY - Math.round(14 * scale), left, left + width);
    return runs.length ? { shot, runs } : null;
  }, { timeout: 120000, interval: 0 }).finally(() => {
    typing = false;
  });
  await typist;
  // Older chips of the row may have faded past dark already, so only the span of the row is known:
  // six chips of one letter stay within 150 CSS px of the middle.
  const middle = left + width / 2;
  for (const [start, length] of chips.runs)
    assert.ok(start >= middle - 150 * scale && start + length <= middle + 150 * scale,
      `chips in the middle of the row, runs ${JSON.stringify(chips.runs)}`);
  assert.deepEqual(darkRuns(chips.shot, rowY - Math.round(30 * scale), left, left + width), [], 'nothing above the chips');
  assert.deepEqual(darkRuns(chips.shot, rowY + Math.round(30 * scale), left, left + width), [], 'nothing below the chips');

  // The drag starts once F2 has made the overlay take the pointer (the window under it is the overlay).
  await move(at(300, 300));
  await desktop.xdotool('keydown', 'F2');
  await waitFor('the overlay to take the pointer', async () =>
    new RegExp(`window:${overlay}\\b`).test(await desktop.xdotool('getmouselocation')), { timeout: 30000 });
  await desktop.drag(line(at(300, 300), at(700, 300), 20), 0.015);
  await desktop.xdotool('keyup', 'F2');
  await move(at(100, 100));
  await waitFor('the arrow under the drag', async () => arrowShown(await desktop.screenshot(), { scale, left, top }),
    { timeout: 30000 });
  await desktop.holdKey('F4');
  await waitFor('the arrow to be cleared', async () => !arrowShown(await desktop.screenshot(), { scale, left, top }),
    { timeout: 30000 });
}

module.exports = {
  DIM, near, pink, line, arrowShown, darkRuns, chipCount, startOverlay, startWitness, overlayStage, checkOverlayCovers,
};
