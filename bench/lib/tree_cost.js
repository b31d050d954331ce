'use strict';
// What the program's whole process tree (the program and the web engine's helpers) costs: PSS,
// CPU seconds by thread over a window, and the pointer's circling path that the benchmarks drive.
const fs = require('node:fs');

const TICK = 100; // clock ticks per second on Linux

function treePssMiB(pids) {
  let kb = 0;
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb / 1024;
}

// Circles of radius 250 around the centre (by default the middle of a 1440 × 900 screen), one move
// per 16 ms, for the given time, in one xdotool run.
function circleArgs(seconds, phase = 0, [cx, cy] = [720, 450]) {
  const args = [];
  const steps = Math.round((seconds * 1000) / 16);
  for (let i = 0; i < steps; i++) {
    const a = phase + (i / 60) * 2 * Math.PI;
    args.push('mousemove', String(Math.round(cx + 250 * Math.cos(a))), String(Math.round(cy + 250 * Math.sin(a))), 'sleep', '0.016');
  }
  return args;
}

// CPU seconds of the tree's threads, summed by process and thread name, so that a window's cost
// can be laid out by where it went (the engine's threads and ours are named after their jobs).
function threadCpuSeconds(pids) {
  const out = new Map();
  for (const pid of pids) {
    try {
      // The engine's helpers are forked from its zygote and keep its command line, so they are
      // told apart by process id.
      const proc = pid === pids[0] ? 'program' : `helper ${pid}`;
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${proc}: ${name}`;
        out.set(key, (out.get(key) || 0) + (Number(fields[11]) + Number(fields[12])) / TICK);
      }
    } catch {}
  }
  return out;
}

// CPU seconds per 10 s of the whole tree while `during` runs, and of its busiest threads.
async function measure(desktop, app, during) {
  const pids = app.processTree();
  const before = threadCpuSeconds(pids);
  const started = Date.now();
  await during();
  const elapsed = (Date.now() - started) / 1000;
  const threads = [];
  for (const [key, seconds] of threadCpuSeconds(app.processTree())) {
    threads.push([key, ((seconds - (before.get(key) || 0)) * 10) / elapsed]);
  }
  threads.sort((a, b) => b[1] - a[1]);
  const total = threads.reduce((sum, [, v]) => sum + v, 0);
  return { total, threads };
}

// A measured window or a plain number, as a number.
const figure = (v) => (typeof v === 'number' ? v : v.total);

// Prints figures of two runs side by side with their ratio (second / first against the
// benchmark's baseline); rows: [name, key, unit, digits], read from each run's results.
function printComparison([nameA, a], [nameB, b], rows) {
  const widthA = Math.max(9, nameA.length);
  const widthB = Math.max(10, nameB.length);
  console.log(`${'figure'.padEnd(34)} ${nameA.padStart(widthA)} ${nameB.padStart(widthB)} ${'ratio'.padStart(7)}`);
  for (const [name, key, unit, digits = 2] of rows) {
    const x = figure(a[key]);
    const y = figure(b[key]);
    console.log(`${name.padEnd(34)} ${x.toFixed(digits).padStart(widthA)} ${y.toFixed(digits).padStart(widthB)} ` +
      `${(y / x).toFixed(3).padStart(7)}  ${unit}`);
  }
}

// The threads that cost at least 0.01 CPU s per 10 s in a measured window, busiest first.
function printBusiestThreads(title, measured, limit) {
  console.log(`busiest threads ${title} (CPU s per 10 s):`);
  for (const [thread, v] of measured.threads.filter(([, v]) => v >= 0.01).slice(0, limit)) {
    console.log(`  ${v.toFixed(2).padStart(6)}  ${thread}`);
  }
}

module.exports = { treePssMiB, circleArgs, threadCpuSeconds, measure, figure, printComparison, printBusiestThreads };
