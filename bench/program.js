#!/usr/bin/env node
'use strict';
// The whole program's cost on the virtual desktop at 1440×900: CPU seconds of its process tree
// (the program and the web engine's helpers) per 10 s at rest, with the pointer circling, and
// with 200 strokes on screen while it circles; peak and steady PSS of the tree. Each figure is
// measured for the optimised overlay and for the reference drawing in the same run, so the ratio
// holds on a noisy machine. A third run puts the engine floor beside them: the same program with a
// page that only moves a 2 × 2 px square with the cursor (bench/floor_program.cpp), the least any
// changed frame costs in this engine, so the circling figure says how close to the limit it is.
const fs = require('node:fs');
const path = require('node:path');
const { startDesktop, waitFor, sleep, GREY } = require('../tests/lib/desktop');
const { saveFigures } = require('./lib/figures');
const { treePssMiB, circleArgs, measure, figure, printComparison, printBusiestThreads } = require('./lib/tree_cost');

const FLOOR = path.join(__dirname, '..', 'build', 'bench_floor_program');

const WINDOW_S = Number(process.env.BENCH_WINDOW_S || 10);
async function runMode(desktop, { reference = false, floor = false } = {}) {
  await desktop.xdotool('mousemove', '720', '450');
  const app = floor
    ? desktop.launchApp({ onboarded: true, binary: FLOOR, env: { GLINTDECK_BENCH_FLOOR: '1' } })
    : desktop.launchApp({ onboarded: true, env: reference ? { GLINTDECK_REFERENCE_RENDERING: '1' } : {} });
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, treePssMiB(app.processTree()))), 500);
  try {
    await app.waitForStderr(/keyboard thread up/, 60000);
    // The floor page shows only its blue square under the cursor.
    const ready = floor
      ? async () => (await desktop.screenshot()).pixel(720, 450)[2] > 200
      : async () => Math.abs((await desktop.screenshot()).mean(100, 100) - GREY * 0.45) < 4;
    await waitFor('the overlay page', ready, { timeout: 60000 });
    await sleep(3000);

    const rest = await measure(desktop, app, () => sleep(WINDOW_S * 1000));
    const steady = treePssMiB(app.processTree());
    const moving = await measure(desktop, app, () => desktop.xdotool(...circleArgs(WINDOW_S)));
    if (floor) return { rest, moving, steady, peak: Math.max(peak, treePssMiB(app.processTree())) };

    // 200 strokes of 20 points each, drawn quickly with F3 held, spread over the screen.
    await desktop.xdotool('keydown', 'F3');
    await sleep(200);
    for (let s = 0; s < 200; s += 10) {
      const args = [];
      for (let k = s; k < s + 10; k++) {
        const y = 60 + (k % 40) * 20;
        const x0 = 80 + Math.floor(k / 40) * 260;
        args.push('mousemove', String(x0), String(y), 'mousedown', '1');
        for (let p = 1; p < 20; p++) args.push('sleep', '0.004', 'mousemove', String(x0 + p * 11), String(y + (p % 2) * 6));
        args.push('mouseup', '1');
      }
      await desktop.xdotool(...args);
    }
    await desktop.xdotool('keyup', 'F3');
    await sleep(1000);
    const strokes = await measure(desktop, app, () => desktop.xdotool(...circleArgs(WINDOW_S, 1)));
    return { rest, moving, strokes, steady, peak: Math.max(peak, treePssMiB(app.processTree())) };
  } finally {
    clearInterval(sampler);
    await app.stop();
  }
}

async function main() {
  const desktop = await startDesktop();
  try {
    const optimised = await runMode(desktop);
    const reference = await runMode(desktop, { reference: true });
    const floor = await runMode(desktop, { floor: true });
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.log(`whole program at 1440x900, ${WINDOW_S} s windows, load average ${load}`);
    // The ratio is optimised / reference.
    printComparison(['reference', reference], ['optimised', optimised], [
      ['CPU at rest', 'rest', 'CPU s per 10 s'],
      ['CPU pointer circling', 'moving', 'CPU s per 10 s'],
      ['CPU circling over 200 strokes', 'strokes', 'CPU s per 10 s'],
      ['PSS steady (at rest)', 'steady', 'MiB', 0],
      ['PSS peak', 'peak', 'MiB', 0],
    ]);
    console.log(`at rest the optimised tree uses ${(optimised.rest.total * 10).toFixed(1)} % of one core`);
    console.log(`engine floor (2 x 2 px square page): circling ${floor.moving.total.toFixed(2)} CPU s per 10 s, ` +
      `at rest ${floor.rest.total.toFixed(2)}, PSS ${floor.steady.toFixed(0)} MiB; ` +
      `optimised circling / floor ${(optimised.moving.total / floor.moving.total).toFixed(3)}`);
    for (const [tree, result] of [['optimised', optimised], ['engine floor', floor]]) {
      for (const [name, key] of [['at rest', 'rest'], ['pointer circling', 'moving']]) {
        printBusiestThreads(`of the ${tree} tree ${name}`, result[key], 10);
      }
    }
    const figures = (r) => ({ rest: figure(r.rest), moving: figure(r.moving), strokes: r.strokes && figure(r.strokes), steady: r.steady, peak: r.peak });
    saveFigures('program', { windowSeconds: WINDOW_S, optimised: figures(optimised), reference: figures(reference), floor: figures(floor) });
  } finally {
    await desktop.stop();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
