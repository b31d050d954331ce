'use strict';
// What the end-to-end scenarios share: the colours the overlay leaves on the grey desktop, a
// running overlay to act on, and a window below it that reports the clicks it receives.
const { spawn } = require('node:child_process');
const { afterEach } = require('node:test');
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

// The curve of a 400 px arrow drawn left to right from (300, 300) sags 40 px below its chord.
const arrowShown = (shot) => pink(shot.pixel(500, 340)) && !pink(shot.pixel(500, 300));

// A fresh, onboarded program with the pointer parked in a corner, once its page paints.
async function startOverlay(desktop, { pointer = [1300, 820], env } = {}) {
  await desktop.xdotool('mousemove', String(pointer[0]), String(pointer[1]));
  const app = desktop.launchApp({ onboarded: true, env });
  await app.waitForStderr(/keyboard thread up/);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(200, 200), DIM), { timeout: 30000 });
  return app;
}

// A plain X client under the overlay that counts the button presses it receives.
async function startWitness(desktop, geometry, { border } = {}) {
  const args = ['-geometry', geometry, '-event', 'button', ...(border === undefined ? [] : ['-bw', String(border)])];
  const witness = spawn('xev', args, { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  witness.presses = 0;
  witness.stdout.on('data', (d) => (witness.presses += (d.toString().match(/ButtonPress event/g) || []).length));
  await waitFor('the witness window', async () => (await desktop.windowsNamed('Event Tester')).length > 0);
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

module.exports = { DIM, near, pink, line, arrowShown, startOverlay, startWitness, overlayStage };
