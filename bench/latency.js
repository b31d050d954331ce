#!/usr/bin/env node
'use strict';
// Input-to-screen latency of the real program on the virtual desktop (Xvfb + xcompmgr, 1440×900),
// measured from outside by build/bench_latency_probe: XTest input, then the root pixel at the input
// point read back without sleeping until the picture changes there.
//   click → pulse: 50 left presses at spread-out points, each released after 60 ms, 700 ms apart;
//   move → spotlight: the pointer parked far away, then moved onto a dimmed point, 50 jumps.
// For the optimised drawing, the reference drawing and the engine floor (the program with a page
// that only moves a 2 × 2 px square, bench/floor_program.cpp), in one run. The floor is the time
// the sampler, the delivery and the engine take for the least changed frame; what the overlay adds
// on top of it is the page's own.
const fs = require('node:fs');
const path = require('node:path');
const { startDesktop, waitFor, sleep, GREY } = require('../tests/lib/desktop');
const { saveFigures } = require('./lib/figures');

const ROOT = path.join(__dirname, '..');
const PROBE = path.join(ROOT, 'build', 'bench_latency_probe');
const FLOOR = path.join(ROOT, 'build', 'bench_floor_program');
const SAMPLES = Number(process.env.BENCH_LATENCY_SAMPLES || 50);

function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
  return { n: s.length, median: at(0.5), p95: at(0.95), max: s[s.length - 1] };
}

async function probe(desktop, kind) {
  const out = await desktop.x(PROBE, kind, String(SAMPLES));
  const result = JSON.parse(out.trim().split('\n').pop());
  return { ...stats(result.ms), missed: result.missed };
}

const MODES = [
  { name: 'optimised', env: {} },
  { name: 'reference', env: { GLINTDECK_REFERENCE_RENDERING: '1' } },
  { name: 'engine floor', env: { GLINTDECK_BENCH_FLOOR: '1' }, binary: FLOOR },
];

async function runMode(desktop, mode) {
  await desktop.xdotool('mousemove', '720', '450');
  const app = desktop.launchApp({ onboarded: true, env: mode.env, binary: mode.binary });
  try {
    await app.waitForStderr(/keyboard thread up/, 60000);
    const ready = mode.binary
      ? async () => (await desktop.screenshot()).pixel(720, 450)[2] > 200
      : async () => Math.abs((await desktop.screenshot()).mean(100, 100) - GREY * 0.45) < 4;
    await waitFor(`the ${mode.name} page`, ready, { timeout: 60000 });
    await sleep(2000);
    return { click: await probe(desktop, 'click'), move: await probe(desktop, 'move') };
  } finally {
    await app.stop();
  }
}

async function main() {
  for (const file of [PROBE, FLOOR]) if (!fs.existsSync(file)) throw new Error(`${file} is missing: run make build`);
  const desktop = await startDesktop();
  const results = {};
  try {
    for (const mode of MODES) results[mode.name] = await runMode(desktop, mode);
  } finally {
    await desktop.stop();
  }
  const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`input to screen at 1440x900 under Xvfb + xcompmgr, ${SAMPLES} samples each, load average ${load}`);
  console.log(`${'figure'.padEnd(34)} ${'n'.padStart(3)} ${'median'.padStart(7)} ${'p95'.padStart(7)} ${'max'.padStart(7)}  missed`);
  for (const [mode, r] of Object.entries(results)) {
    for (const [kind, label] of [['click', 'click to pulse'], ['move', 'move to spotlight']]) {
      const s = r[kind];
      const what = mode === 'engine floor' ? (kind === 'click' ? 'click to square' : 'move to square') : label;
      console.log(`${`${what} (${mode})`.padEnd(34)} ${String(s.n).padStart(3)} ${s.median.toFixed(1).padStart(7)} ${s.p95.toFixed(1).padStart(7)} ${s.max.toFixed(1).padStart(7)}  ${s.missed}   ms`);
    }
  }
  saveFigures('latency', results);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
