'use strict';
// Times drawFrame() of the overlay page in headless Chromium at 1440 x 900, device pixel ratio 2,
// for three loads, and prints the median and 95th percentile of each.
//
// The page clock is frozen (fake clock) so pulses and chips stay alive while frames are timed
// with the real clock. Two figures per load:
//   call:  drawFrame() alone. Chromium records canvas commands and may rasterise them later, so
//          this is mostly the cost of issuing the commands.
//   flush: drawFrame() followed by a one-pixel getImageData, which forces the recorded commands
//          to be rasterised; closer to what a displayed frame costs.
// The page's real clock ticks in steps of 0.1 ms (the browser coarsens it), so figures below
// that are 0.00 or 0.10.
//
// Usage: node bench/overlay_frames.js [frames]
// Without an argument each load times its own default number of frames (the heavy drawing load
// takes seconds per rasterised frame here, so it gets fewer); an argument sets all of them.
const path = require('node:path');
const { startStaticServer } = require(path.join(__dirname, '..', 'tests', 'lib', 'static_server'));
const { launchBrowser } = require(path.join(__dirname, '..', 'tests', 'lib', 'browser'));
const { FakeClock } = require(path.join(__dirname, '..', 'tests', 'pages', 'lib', 'fake_clock'));
const { FakeBridge } = require(path.join(__dirname, '..', 'tests', 'pages', 'lib', 'fake_bridge'));

const FRAMES_ARG = Number(process.argv[2]) || 0;

// Each load fills `state` inside the page; it runs there, so it gets only its own arguments.
// [name, fill, timed frames, warm-up frames]
const LOADS = [
  ['spotlight only', () => {
    state.mouse = { x: 720, y: 450, left: false, right: false, middle: false };
  }, 120, 20],
  ['20 live pulses + 6 chips', () => {
    const now = performance.now();
    state.mouse = { x: 720, y: 450, left: false, right: false, middle: false };
    for (let i = 0; i < 20; i++) {
      state.clicks.push({
        x: 120 + (i % 10) * 130,
        y: 250 + Math.floor(i / 10) * 300,
        bornAt: now - i * 20,
        color: i % 2 ? state.clickColors.right : state.clickColors.left,
      });
    }
    for (const label of ['\u2318', 'Shift', 'A', 'Key1', 'Esc', 'Space']) state.keyChips.push({ label, bornAt: now - 100 });
  }, 120, 20],
  ['200 strokes x 200 points + 200 arrows', () => {
    // A fixed pseudo-random sequence, so every run draws the same picture.
    let seed = 12345;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    state.mouse = { x: 720, y: 450, left: false, right: false, middle: false };
    for (let s = 0; s < 200; s++) {
      let x = 100 + random() * 1240;
      let y = 100 + random() * 700;
      let t = 0;
      const points = [];
      for (let p = 0; p < 200; p++) {
        // Step sizes from 0.2 to 12 px per 8 ms cover slow to fast strokes.
        const step = 0.2 + random() * 12;
        const angle = random() * Math.PI * 2;
        x = Math.min(1430, Math.max(10, x + Math.cos(angle) * step));
        y = Math.min(890, Math.max(10, y + Math.sin(angle) * step));
        t += 8;
        points.push({ x, y, t });
      }
      state.paintStrokes.push({ points, color: s % 2 ? state.clickColors.right : state.clickColors.left });
    }
    // Arrows of 40 to 400 px in any direction, as pointed at things on a screen.
    for (let a = 0; a < 200; a++) {
      const x1 = 50 + random() * 1340;
      const y1 = 50 + random() * 800;
      const length = 40 + random() * 360;
      const angle = random() * Math.PI * 2;
      state.arrows.push({
        x1, y1, x2: x1 + Math.cos(angle) * length, y2: y1 + Math.sin(angle) * length,
        color: a % 2 ? state.clickColors.right : state.clickColors.left, bornAt: 1,
      });
    }
  }, 15, 3],
];

// Runs inside the page (handed to page.evaluate), so it reaches only page globals and its argument.
function timeFrames({ frames, warmup, flush }) {
  const now = window.__fakeClock.realNow;
  const probe = flush ? () => ctx.getImageData(0, 0, 1, 1) : () => {};
  for (let i = 0; i < warmup; i++) {
    drawFrame();
    probe();
  }
  const times = [];
  for (let i = 0; i < frames; i++) {
    const t0 = now();
    drawFrame();
    probe();
    times.push(now() - t0);
  }
  return times;
}

function percentile(sorted, p) {
  const at = Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1);
  return sorted[Math.max(0, at)];
}

async function main() {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    await FakeClock.install(page);
    await FakeBridge.install(page);
    console.log('overlay drawFrame() at 1440x900, ratio 2 (backing 2880x1800), times in ms');
    console.log('load                                   frames | call median    p95 | flush median    p95');
    for (const [name, fill, defaultFrames, warmup] of LOADS) {
      const frames = FRAMES_ARG || defaultFrames;
      await page.goto(`${server.origin}/index.html`);
      await page.evaluate(fill);
      const row = [];
      for (const flush of [false, true]) {
        const times = (await page.evaluate(timeFrames, { frames, warmup, flush })).sort((a, b) => a - b);
        row.push(percentile(times, 50), percentile(times, 95));
      }
      const cells = row.map((v) => v.toFixed(2).padStart(8));
      console.log(`${name.padEnd(38)} ${String(frames).padStart(6)} | ${cells[0]} ${cells[1]} | ${cells[2]} ${cells[3]}`);
    }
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
