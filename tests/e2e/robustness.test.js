'use strict';
// A minute of what a careless hand does, in random order (a warm-up, then the part measured), then
// the checks that matter: still running, click-through with no F key held, and memory back where
// it was after a clear.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');
const { startOverlay, startWitness } = require('./lib/scene');

const SECONDS = 45;
const WARM_UP_SECONDS = 20;

let desktop;
useDesktop({}, (started) => (desktop = started));

// Seeded, so a failing run can be played again.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function treePssKiB(app) {
  let kb = 0;
  for (const pid of app.processTree()) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb;
}

// The settled footprint after a clear: the least of several readings over a few seconds, since
// the engine frees garbage and caches on its own schedule and one reading can catch it mid-way.
async function clearedPss(app) {
  await desktop.holdKey('F4');
  await sleep(2000);
  let least = Infinity;
  for (let i = 0; i < 10; i++) {
    least = Math.min(least, treePssKiB(app));
    await sleep(500);
  }
  return least;
}

test(`${SECONDS} s of random input leave the program running, click-through and no larger`, async () => {
  const seed = Number(process.env.ROBUSTNESS_SEED || 20261215);
  const rnd = random(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const app = await startOverlay(desktop);
  // Every feature used once first, so the baseline includes what first use loads for good (the
  // settings page's renderer, fonts, caches) and the comparison sees only growth with use.
  for (const key of ['F6', 'F1', 'F1', 'F5', 'F5', 'a']) await desktop.holdKey(key);
  for (const mode of ['F2', 'F3']) {
    await desktop.xdotool('keydown', mode);
    await sleep(150);
    await desktop.drag([[300, 300], [400, 350], [500, 320]], 0.02);
    await desktop.xdotool('keyup', mode);
  }
  // Random input for a while; F keys it leaves held stay in `held`.
  const held = new Set();
  const play = async (seconds) => {
    const until = Date.now() + seconds * 1000;
    while (Date.now() < until) {
      const args = [];
      for (let i = 0; i < 12; i++) {
        const x = String(Math.floor(rnd() * 1440));
        const y = String(Math.floor(rnd() * 900));
        const pause = (rnd() * 0.08 + 0.01).toFixed(3);
        const kind = rnd();
        if (kind < 0.35) args.push('mousemove', x, y);
        else if (kind < 0.5) args.push('mousemove', x, y, 'mousedown', pick(['1', '3', '2']), 'sleep', pause, 'mouseup', '1', 'mouseup', '2', 'mouseup', '3');
        else if (kind < 0.62) {
          args.push('mousemove', x, y, 'mousedown', '1');
          for (let k = 0; k < 6; k++) args.push('sleep', '0.01', 'mousemove_relative', '--', String(Math.floor(rnd() * 60 - 30)), String(Math.floor(rnd() * 60 - 30)));
          args.push('mouseup', '1');
        } else if (kind < 0.8) {
          const key = pick(['a', 'b', 'x', 'Escape', 'space', 'shift', 'ctrl', 'Return', 'BackSpace', 'Up', 'Tab']);
          args.push('keydown', key, 'sleep', pause, 'keyup', key);
        } else {
          const f = pick(['F1', 'F2', 'F3', 'F4', 'F5', 'F6']);
          if (held.has(f)) {
            args.push('keyup', f);
            held.delete(f);
          } else if (rnd() < 0.5) {
            args.push('keydown', f);
            held.add(f);
          } else args.push('keydown', f, 'sleep', pause, 'keyup', f);
        }
        args.push('sleep', pause);
      }
      await desktop.xdotool(...args);
    }
  };
  // A while of the same input before the baseline too: the engine's heaps and caches grow to a
  // working size with use and keep it, which is not a leak; a leak keeps growing after that.
  const release = async () => {
    for (const f of held) await desktop.xdotool('keyup', f);
    held.clear();
    await desktop.xdotool('mouseup', '1', 'mouseup', '2', 'mouseup', '3');
  };
  await play(WARM_UP_SECONDS);
  await release();
  const baseline = await clearedPss(app);

  await play(SECONDS);
  await release();
  await sleep(500);
  assert.ok(app.running, `still running (seed ${seed})`);

  // Whatever the overlay shows now, with no F key held it must let a click through.
  const witness = await startWitness(desktop, '300x200+600+350');
  try {
    const before = witness.presses;
    await desktop.click(750, 450);
    await waitFor('the click to reach the window below', () => witness.presses > before);
  } finally {
    witness.kill();
  }

  // A leak never comes back down; what the engine frees on its own schedule does, later on a
  // loaded machine, so the footprint gets a while to return rather than one look.
  let now = await clearedPss(app);
  const settleUntil = Date.now() + 30000;
  while (now > baseline * 1.1 && Date.now() < settleUntil) {
    await sleep(1000);
    now = Math.min(now, treePssKiB(app));
  }
  assert.ok(now <= baseline * 1.1, `PSS of the process tree ${Math.round(now / 1024)} MiB, was ${Math.round(baseline / 1024)} MiB (seed ${seed})`);
  await app.stop();
});
