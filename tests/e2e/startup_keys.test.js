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

// Taps F2, F3, F5, F5, F6 in a loop until the stop file appears; F5 twice per round, so that when
// the loop ends after a whole round the overlay is meant to be shown again.
function hammer(stopFile) {
  const script = `while [ ! -e "$1" ]; do xdotool key F2 F3 F5 F5 F6; done`;
  const child = spawn('sh', ['-c', script, 'hammer', stopFile], { env: desktop.env, stdio: 'ignore' });
  child.ended = new Promise((resolve) => child.on('exit', resolve));
  return child;
}

const dimmed = async () => near((await desktop.screenshot()).mean(200, 200), DIM);
const clear = async () => near((await desktop.screenshot()).mean(200, 200), GREY);

test(`${STARTS} starts with F2, F3, F5 and F6 tapped throughout: each comes up and F1 still toggles the dimming`, async () => {
  await desktop.xdotool('mousemove', '1300', '820');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-hammer-'));
  for (let start = 1; start <= STARTS; start++) {
    const stopFile = path.join(dir, `stop-${start}`);
    const keys = hammer(stopFile);
    const app = desktop.launchApp({ onboarded: true });
    try {
      await app.waitForStderr(/mouse thread up[\s\S]*keyboard thread up/, 30000);
      assert.ok(app.running, `start ${start} is still running`);
      fs.writeFileSync(stopFile, '');
      await keys.ended;
      await waitFor(`the overlay of start ${start} to dim the screen`, dimmed, { timeout: 30000 });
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
