'use strict';
// The default way of painting (only what changed, from caches) against the reference way
// (everything every frame): seeded random scenes are applied identically to both pages side by
// side — native events, settings messages, pointer drags, Escape, changes through the test hook,
// clock steps, resizes, pauses long enough for the default page's loop to rest and the inputs
// that wake it — and after every frame the two canvases must match pixel for pixel
// (channels premultiplied by alpha, as the canvas stores them). Each scene must also have
// exercised every way of painting, or a match would prove nothing.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openPair } = require('./lib/identity_harness');

// The overlay may differ from the reference by 2 levels per channel at most, but the default way
// of painting is exact on this engine, and the faults it guards against (a shadow drawn from the
// wrong context state, a shape clipped where the reference draws it whole) show as 2 to 5
// levels: any difference at all is a fault.
const TOLERANCE = 0;

const pages = usePageSuite();

function describeWorst(result) {
  const { state, recent, ...worst } = result.worst;
  return `worst ${JSON.stringify(worst)} after ${JSON.stringify(recent)}`;
}

// [device pixel ratio, seeds, bursts of random input per seed, whether bursts that rest and wake
// the default page's loop are mixed in, whether the added options are on with their own input,
// whether shapes and straight arrows are drawn and written, whether drawings fade and clicks carry
// their modifiers]
const RUNS = [
  [1, [11, 12, 13], 140, false, false],
  [2, [21, 22], 120, false, false],
  // A fractional ratio rounds the repainted regions differently.
  [1.5, [32], 120, false, false],
  [1, [14, 15, 48], 140, true, false],
  [2, [24], 120, true, false],
  [1, [18, 19, 16], 140, true, true],
  [2, [26, 27], 120, true, true],
  [1, [54, 52], 160, true, true, true, false],
  [2, [53], 140, true, true, true, false],
  [1, [61, 63, 64], 140, true, true, false, true],
  [2, [68, 69], 120, true, true, false, true],
];

for (const [ratio, seeds, bursts, rests, additions, shapes = false, ink = false] of RUNS) {
  const named = `${rests ? ', resting and waking' : ''}${additions ? ', with the added options on' : ''}${shapes ? ', with shapes' : ''}${ink ? ', drawings fading and clicks labelled' : ''}`;
  describe(`random scenes at device pixel ratio ${ratio}${named}`, () => {
    let pair;
    before(async () => {
      pair = await openPair(pages.browser, pages.server.origin, { width: 480, height: 320, ratio });
    });
    after(() => pair?.close());

    for (const seed of seeds) {
      test(`seed ${seed}: every frame of the default page matches the reference page`, async () => {
        await pair.reset();
        const result = await pair.run({ seed, bursts, rests, additions, shapes, ink, tolerance: TOLERANCE });
        assert.ok(result.worst.max <= TOLERANCE, describeWorst(result));
        assert.ok(result.framesCompared >= bursts, `only ${result.framesCompared} frames compared`);
        assert.deepEqual(pair.errors, []);

        const counts = result.counts.optimised;
        for (const way of ['idle', 'cursor', 'full', 'scratch', 'cacheBuilds', 'strokesAdded', 'arrowsAdded']) {
          assert.ok(counts[way] > 0, `the scene never exercised ${way}: ${JSON.stringify(counts)}`);
        }
        // The default page's loop rested and every input that can change the picture woke it.
        // A click whose pulse misses the surface (on another monitor) keeps no frames coming.
        if (rests) {
          const { rested, woken, awayMoves, awayClicksResting } = result.rest;
          assert.ok(rested > 0 && woken > 0 && awayMoves > 0 && awayClicksResting > 0, JSON.stringify(result.rest));
        }
        if (additions) {
          for (const kind of ['wheel', 'chord', 'undo']) assert.ok(result.kinds[kind] > 0, `no ${kind} burst: ${JSON.stringify(result.kinds)}`);
          assert.ok(result.seen.wheelMarks > 0 && result.seen.chordChips > 0 && result.seen.middlePulses > 0, JSON.stringify(result.seen));
        }
        if (shapes) {
          for (const kind of ['shape', 'shapeState']) assert.ok(result.kinds[kind] > 0, `no ${kind} burst: ${JSON.stringify(result.kinds)}`);
          for (const way of ['shapesAdded', 'straightArrowsAdded']) {
            assert.ok(counts[way] > 0, `the scene never added to the cache by ${way}: ${JSON.stringify(counts)}`);
          }
        }
        if (ink) {
          for (const kind of ['fade', 'trail']) assert.ok(result.kinds[kind] > 0, `no ${kind} burst: ${JSON.stringify(result.kinds)}`);
          assert.ok(result.seen.labelledPulses > 0 && result.seen.fadingDrawings > 0 && result.seen.fadingTrails > 0,
            JSON.stringify(result.seen));
        }
        assert.equal(result.rest.stayedAsleep, 0, JSON.stringify(result.rest));
        // Nothing in a random scene needs the reference frame in the default page...
        assert.equal(counts.reference, 0, JSON.stringify(counts));
        // ...and the reference page never takes a shortcut.
        assert.ok(Object.values(result.counts.reference).every((n) => n === 0), JSON.stringify(result.counts.reference));
      });
    }
  });
}

// The engine skips a fill whose bounds miss the surface, and only a gradient fill that was drawn
// changes how the steps after it draw their shadows: so the hole cut just off the surface (its
// square ending exactly at the edge) leaves the chips and the finished drawings as they are drawn
// without spotlight, while a hole that reaches the surface by a fraction of a pixel does not.
describe('a spotlight hole at the edge of the surface', () => {
  let pair;
  before(async () => {
    pair = await openPair(pages.browser, pages.server.origin, { width: 480, height: 320, ratio: 1 });
  });
  after(() => pair?.close());

  // The cursor's positions in turn (the radius is 100): each frame must match the reference.
  const CASES = [
    ['ends at the left edge', [[-100, 160]]],
    ['ends at the bottom edge', [[200, 420]]],
    ['reaches the surface by a fraction of a pixel', [[-99.75, 160]]],
    ['moves from the surface to the edge and back', [[60, 160], [-100, 160], [-160, 160], [-99.75, 160], [-100, 160]]],
  ];
  for (const [name, moves] of CASES) {
    test(`a hole that ${name}: chips and finished drawings match the reference`, async () => {
      await pair.reset();
      const results = await pair.evaluate((positions) => {
        const wins = ['reference', 'optimised'].map((id) => document.getElementById(id).contentWindow);
        const canvases = wins.map((w) => w.document.getElementById('overlay'));
        for (const w of wins) {
          const hook = w.glintdeckTest;
          hook.set('spotlightRadius', 100);
          hook.set('mouse', { x: positions[0][0], y: positions[0][1], left: false, right: false, middle: false });
          hook.set('keysPos', 'top');
          hook.addChip({ label: 'Shift', bornAt: w.performance.now() });
          hook.addChip({ label: 'W', bornAt: w.performance.now() });
          hook.addDrawing('strokes', { color: '#4cc2ff', points: [{ x: 120, y: 90, t: 0 }, { x: 200, y: 110, t: 200 }, { x: 300, y: 95, t: 400 }] });
          hook.addDrawing('arrows', { x1: 150, y1: 250, x2: 400, y2: 230, color: '#ff3da7', bornAt: 1 });
          w.drawFrame();
        }
        const out = [window.identity.compareCanvases(...canvases).max];
        for (const [x, y] of positions.slice(1)) {
          for (const w of wins) {
            w.__fakeBridge.emit('mouse-update', { x, y, left: false, right: false, middle: false });
            w.__fakeClock.advance(16);
            w.__fakeClock.frame();
          }
          out.push(window.identity.compareCanvases(...canvases).max);
        }
        return out;
      }, moves);
      assert.deepEqual(results, moves.map(() => 0));
      assert.deepEqual(pair.errors, []);
    });
  }
});

describe('the comparison', () => {
  let pair;
  before(async () => {
    pair = await openPair(pages.browser, pages.server.origin, { width: 64, height: 48, ratio: 1 });
  });
  after(() => pair?.close());

  // Each case: the pixel written into the optimised canvas over the same pixel in the reference
  // canvas (RGBA, unpremultiplied as putImageData takes it), and the difference to report.
  const CASES = [
    ['equal pixels', [10, 20, 30, 255], [10, 20, 30, 255], 0],
    ['one level of one channel', [10, 20, 30, 255], [10, 21, 30, 255], 1],
    ['three levels of one channel', [10, 20, 30, 255], [10, 20, 33, 255], 3],
    ['three levels of alpha', [0, 0, 0, 140], [0, 0, 0, 143], 3],
    // Nearly transparent: 85 levels of colour as getImageData returns them are one level as the
    // canvas stores them (85 x 3 / 255).
    ['colour of a nearly transparent pixel', [0, 0, 0, 3], [85, 0, 0, 3], 1],
  ];
  for (const [name, reference, optimised, expected] of CASES) {
    test(`reports ${name} at the pixel where it is`, async () => {
      await pair.reset();
      const found = await pair.evaluate(([a, b]) => {
        const canvases = ['reference', 'optimised'].map((id) => document.getElementById(id).contentWindow.document.getElementById('overlay'));
        canvases.forEach((c, i) => {
          const ctx = c.getContext('2d');
          ctx.clearRect(0, 0, c.width, c.height);
          ctx.putImageData(new ImageData(new Uint8ClampedArray(i === 0 ? a : b), 1, 1), 17, 9);
        });
        return window.identity.compareCanvases(...canvases);
      }, [reference, optimised]);
      assert.ok(Math.abs(found.max - expected) < 1e-9, JSON.stringify(found));
      if (expected > 0) assert.deepEqual([found.x, found.y], [17, 9]);
    });
  }
});
