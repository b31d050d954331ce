#!/usr/bin/env node
'use strict';
// A short scripted tour of the program on a virtual desktop, for machines without one: it plays
// what a presenter would do and writes what the screen showed to build/tour/.
const fs = require('node:fs');
const path = require('node:path');
const { startDesktop, waitFor, sleep } = require('../tests/lib/desktop');

const OUT = path.join(__dirname, '..', 'build', 'tour');

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  for (const f of fs.readdirSync(OUT)) if (f.endsWith('.png')) fs.rmSync(path.join(OUT, f));

  const desktop = await startDesktop({ wm: true, tray: true });
  const shots = [];
  const snap = async (name, caption) => {
    const file = path.join(OUT, `${String(shots.length + 1).padStart(2, '0')}-${name}.png`);
    (await desktop.screenshot()).save(file);
    shots.push([file, caption]);
  };
  const x = (...args) => desktop.xdotool(...args);
  const hold = (key, ms) => desktop.holdKey(key, ms);
  const drag = (points, step) => desktop.drag(points, step);

  try {
    await x('mousemove', '720', '450');
    const app = desktop.launchApp();
    await app.waitForStderr(/keyboard thread up/, 30000);
    await waitFor('the first-run window', async () => (await desktop.windowsNamed('Welcome to Oxlen Glintdeck')).length > 0, { timeout: 20000 });
    await sleep(1500);
    await snap('first-run', 'First start: the first-run window over the dimmed desktop');
    const [welcome] = await desktop.windowsNamed('Welcome to Oxlen Glintdeck');
    await x('windowactivate', '--sync', welcome);
    await x('key', '--delay', '80', 'Tab', 'Tab', 'Tab', 'space');
    await sleep(800);

    for (let i = 0; i <= 12; i++) {
      const a = (i / 12) * Math.PI;
      await x('mousemove', String(Math.round(720 + 300 * Math.cos(a))), String(Math.round(450 + 150 * Math.sin(a))));
      await sleep(30);
    }
    await snap('spotlight', 'The spotlight follows the cursor');

    await desktop.click(500, 380);
    await sleep(60);
    await snap('click-pulse', 'A left click pulses in the left-click colour');

    await x('mousemove', '1100', '300');
    for (const key of ['h', 'e', 'l', 'l', 'o']) {
      await hold(key, 70);
      await sleep(40);
    }
    await sleep(150);
    await snap('keystrokes', 'Keys just pressed appear as fading chips');

    await x('keydown', 'F2');
    await sleep(200);
    const arrow = [];
    for (let i = 0; i <= 20; i++) arrow.push([300 + i * 20, 620 - i * 8]);
    await drag(arrow, 0.02);
    await x('keyup', 'F2');
    await x('keydown', 'F3');
    await sleep(200);
    const stroke = [];
    for (let i = 0; i <= 60; i++) stroke.push([820 + i * 8, 640 + Math.round(60 * Math.sin(i / 6))]);
    await drag(stroke, 0.03);
    await x('keyup', 'F3');
    await x('mousemove', '1200', '200');
    await sleep(2500);
    await snap('drawing', 'Hold F2 and drag for arrows, F3 for freehand paint');

    await hold('F6');
    await sleep(1500);
    await snap('settings', 'F6 opens the settings window');
  } finally {
    await desktop.stop();
  }

  console.log('Tour screenshots:');
  for (const [file, caption] of shots) console.log(`  ${path.relative(process.cwd(), file)}  ${caption}`);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
