'use strict';
// Start-up with the hotkeys hammered from the first moment: presses that arrive while the keys are
// being registered must neither stall the start nor leave the keys dead afterwards.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, GREY } = require('../lib/desktop');
const { DIM, near } = require('./lib/scene');

let desktop;
useDesktop({ wm: true }, (started) => (desktop = started));

const STARTS = 20;
// Reaching the start lines proves a start did not hang; the dimming is checked on every fifth,
// which keeps the file to a couple of minutes.
const CHECK_EVERY = 5;

// Taps F2, F3, F5 and F6 in a loop until the stop file appears.
function hammer(stopFile) {
  const script = `while [ ! -e "$1" ]; do xdotool key F2 F3 F5 F6; done`;
  const child = spawn('sh', ['-c', script, 'hammer', stopFile], { env: desktop.env, stdio: 'ignore' });
  child.ended = new Promise((resolve) => child.on('exit', resolve));
  return child;
}

const dimmed = async () => near((await desktop.screenshot()).mean(200, 200), DIM);
const overlayMapped = async () => (await desktop.windowsNamed('Oxlen Glintdeck')).length > 0;

// F5 was tapped an unknown number of times while it was grabbed: show the overlay again if the
// taps left it hidden, then wait for its page to dim the screen.
async function overlayShown(start) {
  await waitFor(`the overlay of start ${start} to dim the screen`, async () => {
    if (await dimmed()) return true;
    if (!(await overlayMapped())) {
      await desktop.holdKey('F5');
      await waitFor('F5 to map the overlay', overlayMapped).catch(() => {});
    }
    return false;
  }, { timeout: 30000, interval: 200 });
}
const clear = async () => near((await desktop.screenshot()).mean(200, 200), GREY);

test(`${STARTS} starts with F2, F3, F5 and F6 tapped throughout: each comes up, and F1 still toggles the dimming`, async () => {
  await desktop.xdotool('mousemove', '1300', '820');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-hammer-'));
  for (let start = 1; start <= STARTS; start++) {
    const stopFile = path.join(dir, `stop-${start}`);
    const keys = hammer(stopFile);
    const app = desktop.launchApp({ onboarded: true });
    try {
      await app.waitForStderr(/mouse thread up[\s\S]*keyboard thread up/, 60000);
      assert.ok(app.running, `start ${start} is still running`);
      fs.writeFileSync(stopFile, '');
      await keys.ended;
      if (start % CHECK_EVERY !== 0) continue;
      await overlayShown(start);
      await desktop.holdKey('F1');
      await waitFor(`F1 to lift the dimming in start ${start}`, clear);
      await desktop.holdKey('F1');
      await waitFor(`F1 to bring the dimming back in start ${start}`, dimmed);
    } finally {
      if (!fs.existsSync(stopFile)) fs.writeFileSync(stopFile, '');
      await keys.ended;
      await desktop.stopApps();
    }
  }
});
