#!/usr/bin/env node
'use strict';
// The closing table of `make bench`: every target figure of this run beside its target, read from
// what the benchmarks before it saved (bench/lib/figures.js). run-bench starts it last.
const fs = require('node:fs');
const { loadFigures } = require('./lib/figures');

const program = loadFigures('program');
const latency = loadFigures('latency');
const samplers = loadFigures('samplers');
const allDisplays = loadFigures('all_displays');

const rows = [];
function row(figure, value, unit, target, met) {
  const shown = value === undefined || value === null || Number.isNaN(value) ? 'not measured' : `${value} ${unit}`;
  const verdict = value === undefined || value === null ? '?' : met === null ? '-' : met ? 'yes' : 'NO';
  rows.push([figure, shown, target, verdict]);
}

if (program) {
  const o = program.optimised;
  const r = program.reference;
  const f = program.floor;
  const restPct = o.rest * 10;
  row('whole tree at rest, CPU', restPct.toFixed(2), '% of one core', '<= 2 %', restPct <= 2);
  row('  ... against the reference', (o.rest / r.rest).toFixed(3), 'x reference', '<= 0.03', o.rest / r.rest <= 0.03);
  row('whole tree at rest, PSS', o.steady.toFixed(0), 'MiB', '<= 250 MB', o.steady <= 250);
  row('pointer circling, CPU', (o.moving / f.moving).toFixed(3), 'x engine floor', '<= 1.1', o.moving / f.moving <= 1.1);
  row('  ... against the reference', (o.moving / r.moving).toFixed(3), 'x reference', '(figure only)', null);
} else {
  for (const f of ['whole tree at rest, CPU', 'whole tree at rest, PSS', 'pointer circling, CPU']) row(f, null, '', '', false);
}
if (latency) {
  const l = latency.optimised;
  row('click to pulse, p95', l.click.p95.toFixed(1), `ms (median ${l.click.median.toFixed(1)}, n ${l.click.n})`, '<= 40 ms', l.click.p95 <= 40);
  row('move to spotlight, p95', l.move.p95.toFixed(1), `ms (median ${l.move.median.toFixed(1)}, n ${l.move.n})`, '<= 40 ms', l.move.p95 <= 40);
  const fl = latency['engine floor'];
  if (fl) row('  engine floor, click / move p95', `${fl.click.p95.toFixed(1)} / ${fl.move.p95.toFixed(1)}`, 'ms', '(figure only)', null);
} else {
  row('click to pulse, p95', null, '', '<= 40 ms', false);
  row('move to spotlight, p95', null, '', '<= 40 ms', false);
}
if (allDisplays) {
  const two = allDisplays.two;
  const restPct = two.rest * 10;
  row('two monitors, both overlaid, at rest, CPU', restPct.toFixed(2), `% of one core (one overlay ${(allDisplays.one.rest * 10).toFixed(2)} %)`, '<= 2 %', restPct <= 2);
  row('  ... PSS', two.steady.toFixed(0), `MiB (one overlay ${allDisplays.one.steady.toFixed(0)})`, '(figure only)', null);
  row('  ... circling across both, CPU', two.across.toFixed(2), `CPU s per 10 s (one overlay ${allDisplays.one.across.toFixed(2)})`, '(figure only)', null);
}
if (samplers) {
  const over = samplers.samplersPercent - samplers.sleepingPercent;
  row('sampler threads at rest over sleeping pair', over.toFixed(3), `% of one core (${samplers.samplersPercent.toFixed(3)} vs ${samplers.sleepingPercent.toFixed(3)})`, '<= 0.2 %', over <= 0.2);
  if (samplers.roundTripPercent !== undefined)
    row('  bare round-trip pair over sleeping pair', (samplers.roundTripPercent - samplers.sleepingPercent).toFixed(3), '% of one core', '(figure only)', null);
}

const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
console.log(`targets of this run (load average now ${load}):`);
const widths = [0, 1, 2, 3].map((i) => Math.max(...rows.map((r) => r[i].length), ['figure', 'measured', 'target', 'met'][i].length));
const line = (r) => r.map((c, i) => c.padEnd(widths[i])).join('  ');
console.log(line(['figure', 'measured', 'target', 'met']));
for (const r of rows) console.log(line(r));
