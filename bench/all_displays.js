#!/usr/bin/env node
'use strict';
// What an overlay on every monitor costs: on a desktop of two monitors of 1440 × 900 side by side
// (Xorg's dummy driver, the primary one on the right), the whole process tree at rest, with the
// pointer circling on the primary monitor, circling across both, clicking on the primary, and its
// PSS; once with the overlay on the primary monitor only (the default) and once on both, in the
// same run.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startDesktop, sleep } = require('../tests/lib/desktop');
const { saveFigures } = require('./lib/figures');
const { treePssMiB, circleArgs, measure, figure, printComparison, printBusiestThreads } = require('./lib/tree_cost');

const WINDOW_S = Number(process.env.BENCH_WINDOW_S || 10);
const LEFT = { x: 0, y: 0, width: 1440, height: 900 };
const RIGHT = { x: 1440, y: 0, width: 1440, height: 900, primary: true };

// Two clicks a second near a point, on the desktop's root window (nothing there takes them), each
// held for 60 ms as a hand does, so that the sampler's 16 ms pace sees every one.
function clickArgs(seconds, [cx, cy]) {
  const args = [];
  for (let i = 0; i < seconds * 2; i++) {
    args.push('mousemove', String(cx + ((i * 37) % 200) - 100), String(cy + ((i * 53) % 160) - 80),
      'mousedown', '1', 'sleep', '0.06', 'mouseup', '1', 'sleep', '0.44');
  }
  return args;
}

async function runMode(desktop, allDisplays) {
  await desktop.xdotool('mousemove', '2160', '450');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  const dir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dir, 'all-displays'), allDisplays ? 'on\n' : 'off\n');
  const app = desktop.launchApp({ home, onboarded: true });
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, treePssMiB(app.processTree()))), 500);
  try {
    await app.waitForStderr(/keyboard thread up/, 60000);
    if (allDisplays) await app.waitForStderr(/monitor \(overlay:M0\)/, 60000);
    // Both pages loaded and painted their first frames well within this.
    await sleep(5000);
    const rest = await measure(desktop, app, () => sleep(WINDOW_S * 1000));
    const steady = treePssMiB(app.processTree());
    const primary = await measure(desktop, app, () => desktop.xdotool(...circleArgs(WINDOW_S, 0, [2160, 450])));
    const across = await measure(desktop, app, () => desktop.xdotool(...circleArgs(WINDOW_S, 0, [1440, 450])));
    const clicking = await measure(desktop, app, () => desktop.xdotool(...clickArgs(WINDOW_S, [2160, 450])));
    return { rest, primary, across, clicking, steady, peak: Math.max(peak, treePssMiB(app.processTree())) };
  } finally {
    clearInterval(sampler);
    await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function main() {
  const desktop = await startDesktop({ server: 'xorg-dummy', size: [2880, 900], monitors: [LEFT, RIGHT] });
  try {
    const one = await runMode(desktop, false);
    const two = await runMode(desktop, true);
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.log(`two monitors of 1440x900, ${WINDOW_S} s windows, load average ${load}`);
    printComparison(['one overlay', one], ['two overlays', two], [
      ['CPU at rest', 'rest', 'CPU s per 10 s'],
      ['CPU circling on the primary', 'primary', 'CPU s per 10 s'],
      ['CPU circling across both', 'across', 'CPU s per 10 s'],
      ['CPU clicking on the primary', 'clicking', 'CPU s per 10 s'],
      ['PSS steady (at rest)', 'steady', 'MiB', 0],
      ['PSS peak', 'peak', 'MiB', 0],
    ]);
    console.log(`at rest the tree with two overlays uses ${(two.rest.total * 10).toFixed(2)} % of one core`);
    // Circling on the primary side by side: what the overlay away from the pointer adds.
    const breakdowns = [['two overlays at rest', two, 'rest'], ['one overlay circling on the primary', one, 'primary'],
      ['two overlays circling on the primary', two, 'primary'], ['two overlays circling across both', two, 'across'],
      ['two overlays clicking on the primary', two, 'clicking']];
    for (const [name, result, key] of breakdowns) printBusiestThreads(`with ${name}`, result[key], 8);
    // Per process: with the pointer on the primary, the second renderer is the overlay away from it.
    const byProcess = (threads) => {
      const sums = new Map();
      for (const [thread, v] of threads) {
        const proc = thread.slice(0, thread.indexOf(':'));
        sums.set(proc, (sums.get(proc) || 0) + v);
      }
      return [...sums].sort((a, b) => b[1] - a[1]).map(([proc, v]) => `${proc} ${v.toFixed(2)}`).join(', ');
    };
    console.log(`processes with two overlays circling on the primary (CPU s per 10 s): ${byProcess(two.primary.threads)}`);
    console.log(`processes with two overlays clicking on the primary (CPU s per 10 s): ${byProcess(two.clicking.threads)}`);
    const figures = (r) => ({ rest: figure(r.rest), primary: figure(r.primary), across: figure(r.across), clicking: figure(r.clicking), steady: r.steady, peak: r.peak });
    saveFigures('all_displays', { windowSeconds: WINDOW_S, one: figures(one), two: figures(two) });
  } finally {
    await desktop.stop();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
