'use strict';
// Times drawFrame() of the overlay page in headless Chromium at 1440 x 900, device pixel ratio 2,
// for four loads, in the default (optimised) way and in the reference way (index.html?reference)
// in the same run, and prints the median and 95th percentile of each with the ratio between them.
//
// Each load is timed in two conditions:
//   still:  nothing changes between frames (the optimised frame draws nothing when it can);
//   moving: the cursor moves along a circle every frame, so the spotlight moves.
// The page clock is frozen (fake clock) so pulses and chips stay alive while frames are timed
// with the real clock. Two figures per row:
//   call:  drawFrame() alone. Chromium records canvas commands and may rasterise them later, so
//          this is mostly the cost of issuing the commands.
//   flush: drawFrame() followed by a one-pixel getImageData, which forces the recorded commands
//          to be rasterised; closer to what a displayed frame costs.
// The page's real clock ticks in steps of 0.1 ms (the browser coarsens it), so figures below
// that are 0.00 or 0.10. The optimised page's first frame of a load builds its cache of finished
// drawings; that one-time cost is printed separately and kept out of the timed frames.
// The machine is shared: the load average is printed before and after.
//
// Usage: node bench/overlay_frames.js [frames]
// Without an argument each row times its own default number of frames (the reference drawing of
// the heavy load takes seconds per frame here, so it gets fewer); an argument sets all of them.
const os = require('node:os');
const { startStaticServer } = require('../tests/lib/static_server');
const { launchBrowser } = require('../tests/lib/browser');
const { FakeClock } = require('../tests/lib/fake_clock');
const { FakeBridge } = require('../tests/lib/fake_bridge');

const FRAMES_ARG = Number(process.argv[2]) || 0;

// Each load fills the page's state through its test hook inside the page; it runs there, so it
// gets only its own arguments.
// [name, fill, timed frames for the reference way, warm-up frames]
// Runs inside the page (handed to page.evaluate): finished strokes and arrows from a fixed
// pseudo-random sequence, so every run draws the same picture.
function fillAnnotations({ seed, strokes, points: perStroke, arrows }) {
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const colors = glintdeckTest.read().clickColors;
  glintdeckTest.set('mouse', { x: 720, y: 450, left: false, right: false, middle: false });
  for (let s = 0; s < strokes; s++) {
    let x = 100 + random() * 1240;
    let y = 100 + random() * 700;
    let t = 0;
    const points = [];
    for (let p = 0; p < perStroke; p++) {
      // Step sizes from 0.2 to 12 px per 8 ms cover slow to fast strokes.
      const step = 0.2 + random() * 12;
      const angle = random() * Math.PI * 2;
      x = Math.min(1430, Math.max(10, x + Math.cos(angle) * step));
      y = Math.min(890, Math.max(10, y + Math.sin(angle) * step));
      t += 8;
      points.push({ x, y, t });
    }
    glintdeckTest.addDrawing('strokes', { points, color: s % 2 ? colors.right : colors.left });
  }
  // Arrows of 40 to 400 px in any direction, as pointed at things on a screen.
  for (let a = 0; a < arrows; a++) {
    const x1 = 50 + random() * 1340;
    const y1 = 50 + random() * 800;
    const length = 40 + random() * 360;
    const angle = random() * Math.PI * 2;
    glintdeckTest.addDrawing('arrows', {
      x1, y1, x2: x1 + Math.cos(angle) * length, y2: y1 + Math.sin(angle) * length,
      color: a % 2 ? colors.right : colors.left, bornAt: 1,
    });
  }
}

const LOADS = [
  ['spotlight only', () => {
    glintdeckTest.set('mouse', { x: 720, y: 450, left: false, right: false, middle: false });
  }, 120, 20],
  ['20 live pulses + 6 chips', () => {
    const now = performance.now();
    const colors = glintdeckTest.read().clickColors;
    glintdeckTest.set('mouse', { x: 720, y: 450, left: false, right: false, middle: false });
    for (let i = 0; i < 20; i++) {
      glintdeckTest.addPulse({
        x: 120 + (i % 10) * 130,
        y: 250 + Math.floor(i / 10) * 300,
        bornAt: now - i * 20,
        color: i % 2 ? colors.right : colors.left,
      });
    }
    for (const label of ['\u2318', 'Shift', 'A', 'Key1', 'Esc', 'Space']) glintdeckTest.addChip({ label, bornAt: now - 100 });
  }, 120, 20],
  // A slide annotated by hand: what a presenter draws in a few minutes.
  ['20 strokes x 100 points + 20 arrows', fillAnnotations, 30, 5, { seed: 777, strokes: 20, points: 100, arrows: 20 }],
  ['200 strokes x 200 points + 200 arrows', fillAnnotations, 10, 2, { seed: 12345, strokes: 200, points: 200, arrows: 200 }],
];

const MODES = [
  ['optimised', 'index.html'],
  ['reference', 'index.html?reference'],
];

// Runs inside the page (handed to page.evaluate), so it reaches only page globals and its argument.
// A moving cursor goes round a circle of 200 px about the centre, 6 degrees a frame, as a hand does.
function timeFrames({ frames, warmup, flush, moving }) {
  const now = window.__fakeClock.realNow;
  const probe = flush ? () => ctx.getImageData(0, 0, 1, 1) : () => {};
  let step = 0;
  const move = moving
    ? () => {
      step++;
      glintdeckTest.set('mouse', { x: 720 + 200 * Math.cos(step / 10), y: 450 + 200 * Math.sin(step / 10), left: false, right: false, middle: false });
    }
    : () => {};
  for (let i = 0; i < warmup; i++) {
    move();
    drawFrame();
    probe();
  }
  const times = [];
  for (let i = 0; i < frames; i++) {
    move();
    const t0 = now();
    drawFrame();
    probe();
    times.push(now() - t0);
  }
  return times;
}

// The first frame after a load is filled in, rasterised: for the optimised page it builds the
// cache of finished drawings.
function timeFirstFrame() {
  const now = window.__fakeClock.realNow;
  const t0 = now();
  drawFrame();
  ctx.getImageData(0, 0, 1, 1);
  return now() - t0;
}

function percentile(sorted, p) {
  const at = Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1);
  return sorted[Math.max(0, at)];
}

const loadAverage = () => os.loadavg().map((v) => v.toFixed(2)).join(' ');
const cell = (v, width = 8) => v.toFixed(2).padStart(width);
// The optimised figure over the reference one; '-' when the reference figure is below the clock's
// resolution.
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(4) : '-').padStart(8);

async function main() {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    await FakeClock.install(page);
    await FakeBridge.install(page);
    console.log(`overlay drawFrame() at 1440x900, ratio 2 (backing 2880x1800), times in ms; ${os.cpus().length} cores`);
    console.log(`load average at start: ${loadAverage()}`);
    console.log('load                                   condition mode       frames | call median     p95 | flush median     p95');
    const results = [];
    for (const [name, fill, referenceFrames, warmup, fillArg] of LOADS) {
      for (const moving of [false, true]) {
        const rows = {};
        for (const [mode, address] of MODES) {
          // The optimised frames are cheap enough to time many of them.
          const frames = FRAMES_ARG || (mode === 'optimised' ? Math.max(referenceFrames, 60) : referenceFrames);
          await page.goto(`${server.origin}/${address}`);
          await page.evaluate(fill, fillArg);
          const first = await page.evaluate(timeFirstFrame);
          const row = [];
          for (const flush of [false, true]) {
            const times = (await page.evaluate(timeFrames, { frames, warmup, flush, moving })).sort((a, b) => a - b);
            row.push(percentile(times, 50), percentile(times, 95));
          }
          rows[mode] = { frames, row, first };
          const condition = moving ? 'moving' : 'still';
          console.log(`${name.padEnd(38)} ${condition.padEnd(9)} ${mode.padEnd(10)} ${String(frames).padStart(6)} | ` +
            `${cell(row[0])} ${cell(row[1])} | ${cell(row[2], 12)} ${cell(row[3])}`);
        }
        results.push([name, moving, rows]);
      }
    }
    console.log('\noptimised / reference (lower is better)');
    console.log('load                                   condition | call median     p95 | flush median     p95 | first frame ms (optimised, reference)');
    for (const [name, moving, rows] of results) {
      const o = rows.optimised.row;
      const r = rows.reference.row;
      console.log(`${name.padEnd(38)} ${(moving ? 'moving' : 'still').padEnd(9)} | ${ratio(o[0], r[0])} ${ratio(o[1], r[1])} | ` +
        `${ratio(o[2], r[2]).padStart(12)} ${ratio(o[3], r[3])} | ${cell(rows.optimised.first)} ${cell(rows.reference.first)}`);
    }
    console.log(`load average at end: ${loadAverage()}`);
    await context.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
