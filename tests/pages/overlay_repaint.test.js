'use strict';
// What the default way of painting repaints, and when its cache of finished drawings is added to,
// rebuilt or emptied; and the query parameter that chooses the reference way instead. Whether the
// pixels it paints are right is the identity tests' matter; here marker pixels, written into the
// canvas between frames, show what a frame left alone.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');

const MARKER = [0, 255, 0, 255];
const mouse = (x, y, buttons = {}) => ({ x, y, left: false, right: false, middle: false, ...buttons });

const pages = usePageSuite();

// Writes a one-pixel marker into the backing store under each CSS point.
function putMarkers(page, points) {
  return page.evaluate(([list, marker]) => {
    const c = document.getElementById('overlay');
    const ratio = c.width / c.clientWidth;
    for (const [x, y] of list) {
      c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(marker), 1, 1), Math.floor(x * ratio), Math.floor(y * ratio));
    }
  }, [points, MARKER]);
}

// For each CSS point, whether its backing-store pixel still holds the marker.
function markersLeft(page, points) {
  return page.evaluate(([list, marker]) => {
    const c = document.getElementById('overlay');
    const ratio = c.width / c.clientWidth;
    return list.map(([x, y]) => {
      const d = c.getContext('2d').getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data;
      return marker.every((v, i) => d[i] === v);
    });
  }, [points, MARKER]);
}

// Width of the cache's surface and the number of strokes and arrows it holds.
const cacheHeld = () => {
  const cache = window.__glintdeckTestHooks.drawingsCache;
  return [cache.canvas.width, cache.records.strokes.length, cache.records.arrows.length];
};

const counts = (page) => page.evaluate(() => ({ ...window.__glintdeckTestHooks.repaintCounts }));

// A stroke across the middle and an arrow below it, as drawn with the page's own input.
function addDrawings(page) {
  return page.evaluate(() => {
    glintdeckTest.addDrawing('strokes', { color: '#4cc2ff', points: [{ x: 100, y: 300, t: 0 }, { x: 400, y: 280, t: 300 }, { x: 700, y: 310, t: 600 }] });
    glintdeckTest.addDrawing('arrows', { x1: 150, y1: 450, x2: 600, y2: 430, color: '#ff3da7', bornAt: 1 });
  });
}

describe('choosing the way of painting', () => {
  // Query string of the page address, and whether it selects the reference way.
  const QUERIES = [
    ['', false],
    ['?reference', true],
    ['?reference=1', true],
    ['?lang=en&reference', true],
    ['?references', false],
    ['?mode=reference', false],
  ];
  for (const [query, reference] of QUERIES) {
    test(`index.html${query} paints the ${reference ? 'reference' : 'default'} way`, async () => {
      const overlay = await openOverlay(pages.browser, pages.server.origin, { query });
      try {
        const { page, clock } = overlay;
        assert.equal(await page.evaluate(() => referenceRendering), reference);
        await clock.tick();
        await putMarkers(page, [[400, 300]]);
        await clock.tick();
        // The reference way repaints a frame in which nothing changed; the default way rests
        // after its first frame and runs no second one.
        assert.deepEqual(await markersLeft(page, [[400, 300]]), [!reference]);
        const c = await counts(page);
        assert.deepEqual([c.full, c.idle], reference ? [0, 0] : [1, 0]);
        assert.equal(await clock.pending(), reference ? 1 : 0);
        assert.deepEqual(overlay.errors, []);
      } finally {
        await overlay.close();
      }
    });
  }
});

for (const ratio of [1, 2]) {
  describe(`what a default frame repaints at device pixel ratio ${ratio}`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600, ratio });
    });
    after(() => overlay?.close());
    const fresh = (body) => async () => {
      await overlay.reset();
      await body(overlay);
      assert.deepEqual(overlay.errors, []);
    };

    test('a frame in which nothing changed leaves every pixel alone', fresh(async ({ page, clock, bridge }) => {
      await addDrawings(page);
      await bridge.emit('mouse-update', mouse(400, 300));
      await clock.tick();
      const points = [[400, 300], [120, 300], [300, 445], [790, 590], [5, 5]];
      await putMarkers(page, points);
      // Settings that only matter to pulses and chips, of which there are none, and a cursor
      // update to the same place change nothing on screen. The settings wake the resting loop for
      // one frame that paints nothing; the repeated cursor update does not wake it.
      await bridge.emit('mouse-update', mouse(400, 300));
      assert.equal(await clock.pending(), 0);
      await overlay.settings([{ key: 'clickSize', value: '150' }, { key: 'keysPos', value: 'top' }]);
      const before = await counts(page);
      for (let i = 0; i < 3; i++) await clock.tick();
      assert.deepEqual(await markersLeft(page, points), points.map(() => true));
      assert.equal((await counts(page)).idle - before.idle, 1);
      assert.equal(await clock.pending(), 0);
    }));

    test('when only the cursor moved, only the squares around the old and the new spotlight are repainted', fresh(async ({ page, clock, bridge }) => {
      await addDrawings(page);
      await bridge.emit('mouse-update', mouse(200, 200));
      await clock.tick();
      // Squares of 130 px about (200, 200) and (560, 380), each grown by the anti-aliasing margin.
      const inside = [[200, 200], [75, 75], [325, 325], [560, 380], [435, 255], [685, 505], [600, 300]];
      const outside = [[60, 400], [400, 80], [700, 100], [100, 560], [335, 200], [560, 515]];
      await putMarkers(page, [...inside, ...outside]);
      const before = await counts(page);
      await bridge.emit('mouse-update', mouse(560, 380));
      await clock.tick();
      assert.deepEqual(await markersLeft(page, inside), inside.map(() => false));
      assert.deepEqual(await markersLeft(page, outside), outside.map(() => true));
      assert.equal((await counts(page)).cursor - before.cursor, 1);
    }));

    test('a frame after cursor moves whose hole never met the surface repaints nothing', fresh(async ({ page, clock, bridge }) => {
      await addDrawings(page);
      await bridge.emit('mouse-update', mouse(-300, 200));
      await clock.tick();
      const points = [[400, 300], [5, 5], [5, 200], [795, 595], [120, 300]];
      await putMarkers(page, points);
      const before = await counts(page);
      // The moves themselves request no frame; a setting that changes nothing on screen does.
      await bridge.emitAll([[-500, 100], [1000, 300], [400, -200], [400, 800]].map(([x, y]) => ['mouse-update', mouse(x, y)]));
      assert.equal(await clock.pending(), 0);
      await overlay.settings([{ key: 'clickSize', value: '150' }]);
      await clock.tick();
      assert.deepEqual(await markersLeft(page, points), points.map(() => true));
      const after = await counts(page);
      assert.deepEqual([after.idle - before.idle, after.cursor - before.cursor, after.full - before.full], [1, 0, 0]);
    }));

    // Ways the canvas loses its pixels without the page's state changing. Code outside the page
    // that touches the canvas calls drawFrame() afterwards.
    const RESETS = [
      ['a resize event at the same size', () => window.dispatchEvent(new Event('resize'))],
      ['its size assigned from elsewhere', () => { const c = document.getElementById('overlay'); c.width = c.width; drawFrame(); }],
    ];
    for (const [name, reset] of RESETS) {
      test(`after ${name}, the next frame repaints everything`, fresh(async ({ page, clock, bridge }) => {
        await addDrawings(page);
        await bridge.emit('mouse-update', mouse(400, 300));
        await clock.tick();
        await page.evaluate(reset);
        await clock.tick();
        const alpha = await page.evaluate(() => {
          const c = document.getElementById('overlay');
          const ratio = c.width / c.clientWidth;
          return [[700, 100], [400, 280]].map(([x, y]) => c.getContext('2d').getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data[3]);
        });
        assert.deepEqual(alpha, [140, 255], 'the dimming and the stroke are back');
      }));
    }

    test('while a pulse lives every frame is painted; once it is gone the loop rests', fresh(async ({ page, clock, bridge }) => {
      await bridge.emitAll([['mouse-update', mouse(400, 300)], ['mouse-update', mouse(400, 300, { left: true })]]);
      const seen = [];
      for (let i = 0; i < 8; i++) {
        const before = await counts(page);
        const { ran } = await clock.tick(100);
        const after = await counts(page);
        seen.push(ran === 0 ? 'rested' : after.idle > before.idle ? 'idle' : 'painted');
      }
      // Alive at 100..400 ms, gone at 500 ms (painted without it), then the loop rests.
      assert.deepEqual(seen, ['painted', 'painted', 'painted', 'painted', 'painted', 'rested', 'rested', 'rested']);
    }));
  });
}

describe('the cache of finished drawings', () => {
  let overlay;
  before(async () => {
    overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  });
  after(() => overlay?.close());

  // Each case: what happens after a first frame with one stroke and one arrow cached, and the
  // expected change of [builds, strokes added, arrows added]. A change through the test hook is
  // followed by drawFrame() here, as a caller that needs the frame at once does.
  const CASES = [
    ['a new stroke is added, not rebuilt', ({ page }) => page.evaluate(() => {
      glintdeckTest.addDrawing('strokes', { color: '#ffffff', points: [{ x: 10, y: 10, t: 0 }, { x: 90, y: 60, t: 50 }] });
      drawFrame();
    }), [0, 1, 0]],
    ['a new arrow is drawn on top, not rebuilt', ({ page }) => page.evaluate(() => {
      glintdeckTest.addDrawing('arrows', { x1: 10, y1: 10, x2: 90, y2: 60, color: '#ffffff', bornAt: 1 });
      drawFrame();
    }), [0, 0, 1]],
    ['a stroke finished by a drag is added', async ({ page, bridge }) => {
      await bridge.emit('paint-mode', true);
      await page.mouse.move(50, 50);
      await page.mouse.down();
      await page.mouse.move(120, 80);
      await page.mouse.up();
    }, [0, 1, 0]],
    ['the same drawings put back unchanged change nothing', ({ page }) => page.evaluate(() => {
      glintdeckTest.replaceDrawing('strokes', 0, glintdeckTest.drawings('strokes')[0]);
      glintdeckTest.replaceDrawing('arrows', 0, glintdeckTest.drawings('arrows')[0]);
      drawFrame();
    }), [0, 0, 0]],
    ['a cursor move changes nothing', ({ bridge }) => bridge.emit('mouse-update', mouse(600, 100)), [0, 0, 0]],
    ['the maximum paint width rebuilds it', ({ settings }) => settings([{ key: 'paintWidth', value: '12' }]), [1, 0, 0]],
    ['the dimming rebuilds it', ({ settings }) => settings([{ key: 'dim', value: '70' }]), [1, 0, 0]],
    ['the spotlight switch rebuilds it', ({ bridge }) => bridge.emit('toggle-spotlight'), [1, 0, 0]],
    ['a point of a stroke moved rebuilds it', ({ page }) => page.evaluate(() => {
      const stroke = glintdeckTest.drawings('strokes')[0];
      stroke.points[1].y += 5;
      glintdeckTest.replaceDrawing('strokes', 0, stroke);
      drawFrame();
    }), [1, 0, 0]],
    ['an arrow end moved rebuilds it', ({ page }) => page.evaluate(() => {
      const arrow = glintdeckTest.drawings('arrows')[0];
      glintdeckTest.replaceDrawing('arrows', 0, { ...arrow, x2: arrow.x2 + 5 });
      drawFrame();
    }), [1, 0, 0]],
    ['removing the oldest stroke rebuilds it', ({ page }) => page.evaluate(() => { glintdeckTest.removeDrawing('strokes', 0); drawFrame(); }), [1, 0, 0]],
    ['a resize rebuilds it', async ({ page }) => {
      await page.setViewportSize({ width: 700, height: 500 });
      await page.waitForFunction(() => document.getElementById('overlay').width === 700, null, { polling: 20 });
    }, [1, 0, 0]],
  ];
  for (const [name, change, [builds, strokes, arrows]] of CASES) {
    test(name, async () => {
      await overlay.page.setViewportSize({ width: 800, height: 600 });
      await overlay.reset();
      await addDrawings(overlay.page);
      await overlay.clock.tick();
      const before = await counts(overlay.page);
      await change(overlay);
      await overlay.clock.tick();
      const after = await counts(overlay.page);
      assert.deepEqual(
        [after.cacheBuilds - before.cacheBuilds, after.strokesAdded - before.strokesAdded, after.arrowsAdded - before.arrowsAdded],
        [builds, strokes, arrows]);
      assert.deepEqual(overlay.errors, []);
    });
  }

  // Each way of clearing; the cache must give its memory back.
  const CLEARS = [
    ['clear-annotations', ({ bridge }) => bridge.emit('clear-annotations')],
    ['Escape in paint mode', async ({ page, bridge }) => {
      await bridge.emit('paint-mode', true);
      await page.keyboard.press('Escape');
    }],
  ];
  for (const [name, clear] of CLEARS) {
    test(`${name} empties it and gives its memory back`, async () => {
      await overlay.page.setViewportSize({ width: 800, height: 600 });
      await overlay.reset();
      await addDrawings(overlay.page);
      await overlay.clock.tick();
      assert.deepEqual(await overlay.page.evaluate(cacheHeld), [800, 1, 1]);
      await clear(overlay);
      await overlay.clock.tick();
      assert.deepEqual(await overlay.page.evaluate(cacheHeld), [0, 0, 0]);
      assert.deepEqual(overlay.errors, []);
    });
  }
});
