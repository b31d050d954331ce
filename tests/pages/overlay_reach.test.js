'use strict';
// Every drawn kind states how far it reaches (its bounds, beside its drawing step); the repaint
// redraws only inside those bounds, so a pixel drawn outside them would be left stale on screen.
// Here each step draws alone on a cleared canvas and every pixel it touched must lie inside the
// box its kind gives, glow and anti-aliasing included, at device pixel ratios 1, 1.5 and 2.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');

const pages = usePageSuite();

// Runs in the page: draws one case on the cleared canvas and returns the box of the pixels it
// changed ([left, top, right, bottom] in device pixels, null for none) with the kind's box.
function drawAndMeasure({ kind, item, settings }) {
  const hook = window.glintdeckTest;
  for (const [field, value] of Object.entries(settings)) hook.set(field, value);
  const w = canvas.width;
  const h = canvas.height;
  let box;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, w, h);
  let background = null;
  if (kind === 'spotlight') {
    ctx.save();
    ctx.scale(dpr, dpr);
    overlayKinds.spotlight.background(ctx, w / dpr, h / dpr);
    ctx.restore();
    background = ctx.getImageData(0, 0, 1, 1).data[3];
  }
  ctx.save();
  ctx.scale(dpr, dpr);
  if (kind === 'spotlight') {
    hook.set('mouse', { x: item.x, y: item.y, left: false, right: false, middle: false });
    overlayKinds.spotlight.cutHole();
    box = overlayKinds.spotlight.bounds(item.x, item.y);
  } else if (kind === 'pulses') {
    const pulse = { x: item.x, y: item.y, color: '#ff3da7', bornAt: performance.now() - item.age };
    if (item.label) pulse.label = item.label;
    hook.set('clicks', [pulse]);
    box = overlayKinds.pulses.bounds(pulse);
    overlayKinds.pulses.draw();
  } else if (kind === 'chips') {
    hook.set('keyChips', item.map((label) => ({ label, bornAt: performance.now() })));
    box = overlayKinds.chips.bounds(w / dpr, h / dpr);
    overlayKinds.chips.draw(w / dpr, h / dpr);
  } else {
    box = overlayKinds[kind].bounds(item).box;
    overlayKinds[kind].draw(item);
  }
  ctx.restore();
  const data = ctx.getImageData(0, 0, w, h).data;
  let ink = null;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (data[4 * (y * w + x) + 3] === (background ?? 0)) continue;
      if (!ink) ink = [x, y, x + 1, y + 1];
      ink = [Math.min(ink[0], x), Math.min(ink[1], y), Math.max(ink[2], x + 1), Math.max(ink[3], y + 1)];
    }
  }
  return { ink, box };
}

const arrow = (x1, y1, x2, y2) => ({ x1, y1, x2, y2, color: '#4cc2ff', bornAt: 1 });
const shape = (kind, x1, y1, x2, y2) => ({ shape: kind, x1, y1, x2, y2, color: '#ff3da7' });
// A zigzag of n points, dt ms apart: slow gives the widest line, fast the thinnest.
function zigzag(n, dt, step) {
  const points = [];
  for (let i = 0; i < n; i++) points.push({ x: 300 + (i % 2) * step, y: 300 + i * step, t: i * dt });
  return { points, color: '#ff3da7' };
}

// [name, kind, item, settings]
const CASES = [
  ['an arrow just long enough to draw', 'arrows', arrow(400, 400, 404, 400), {}],
  ['a left-to-right arrow', 'arrows', arrow(300, 400, 500, 400), {}],
  ['a right-to-left arrow', 'arrows', arrow(500, 400, 300, 400), {}],
  ['an upward arrow', 'arrows', arrow(400, 600, 400, 300), {}],
  ['a long diagonal arrow at full bend', 'arrows', arrow(150, 150, 650, 700), {}],
  ['a straight arrow just long enough to draw', 'straightArrows', arrow(400, 400, 404, 400), {}],
  ['a long diagonal straight arrow', 'straightArrows', arrow(650, 700, 150, 150), {}],
  ['an upward straight arrow', 'straightArrows', arrow(400, 600, 400, 300), {}],
  ['a diagonal line at the widest setting', 'shapes', shape('line', 150, 700, 650, 150), { paintMaxWidth: 16 }],
  ['a line just long enough to draw', 'shapes', shape('line', 400, 400, 400, 402), { paintMaxWidth: 8 }],
  ['a rectangle at the widest setting', 'shapes', shape('rectangle', 600, 650, 200, 150), { paintMaxWidth: 16 }],
  ['a flat rectangle', 'shapes', shape('rectangle', 200, 400, 600, 400), { paintMaxWidth: 8 }],
  ['an ellipse at the widest setting', 'shapes', shape('ellipse', 200, 150, 600, 650), { paintMaxWidth: 16 }],
  ['a narrow ellipse at a refused width', 'shapes', shape('ellipse', 380, 200, 420, 700), { paintMaxWidth: -3 }],
  ['a one-point stroke', 'strokes', { points: [{ x: 400, y: 400, t: 0 }], color: '#ff3da7' }, { paintMinWidth: 1.5 }],
  ['a slow two-point stroke at the widest setting', 'strokes', zigzag(2, 200, 40), { paintMaxWidth: 16 }],
  ['a slow zigzag at the widest setting', 'strokes', zigzag(12, 200, 20), { paintMaxWidth: 16 }],
  ['a fast zigzag', 'strokes', zigzag(12, 1, 30), { paintMaxWidth: 8 }],
  ['a new pulse at the largest size', 'pulses', { x: 400, y: 400, age: 0 }, { clickMaxSize: 200 }],
  ['a pulse near the end of its life at the largest size', 'pulses', { x: 400, y: 400, age: 499 }, { clickMaxSize: 200 }],
  ['a half-grown pulse at the smallest size', 'pulses', { x: 400, y: 400, age: 250 }, { clickMaxSize: 40 }],
  // A click's label reaches beyond a small pulse.
  ['a new labelled pulse at the smallest size', 'pulses', { x: 400, y: 400, age: 0, label: 'Ctrl+Alt+Shift+Super+Middle click' }, { clickMaxSize: 40 }],
  ['a labelled pulse near the end of its life', 'pulses', { x: 400, y: 400, age: 499, label: 'Ctrl+Click' }, { clickMaxSize: 40 }],
  ['one chip at the bottom', 'chips', ['A'], { keysPos: 'bottom', keyFadeMs: 2000 }],
  ['seven wide chips at the top', 'chips', ['Shift', '\u2318', 'Space', 'Key1', 'Tab', 'W', 'Esc'], { keysPos: 'top', keyFadeMs: 2000 }],
  ['a crisp hole of the largest radius', 'spotlight', { x: 400, y: 450 }, { spotlightRadius: 300, edgeBlur: 0, dimAlpha: 0.55 }],
  ['a soft hole of the smallest radius', 'spotlight', { x: 400, y: 450 }, { spotlightRadius: 40, edgeBlur: 1, dimAlpha: 0.55 }],
];

for (const ratio of [1, 1.5, 2]) {
  describe(`what each kind draws lies inside its bounds at device pixel ratio ${ratio}`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 900, ratio });
    });
    after(() => overlay?.close());

    for (const [name, kind, item, settings] of CASES) {
      test(name, async () => {
        const { ink, box } = await overlay.page.evaluate(drawAndMeasure, { kind, item, settings });
        assert.ok(ink, 'the step drew something');
        assert.ok(Array.isArray(box) && box.every(Number.isFinite), `a finite box: ${JSON.stringify(box)}`);
        const inside = ink[0] >= box[0] && ink[1] >= box[1] && ink[2] <= box[2] && ink[3] <= box[3];
        assert.ok(inside, `drawn ${JSON.stringify(ink)} outside the bounds ${JSON.stringify(box)}`);
        assert.deepEqual(overlay.errors, []);
      });
    }
  });
}
