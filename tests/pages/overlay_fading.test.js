'use strict';
// Drawings that fade (the drawingsFade setting): off by default, nothing fades; set to N seconds,
// every finished drawing, whatever its tool, starts fading N s after its release and is gone
// 0.5 s later, and the frame loop rests once nothing is left. Time is the fake clock's.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();

// Each drawing tool by its mode event, its kind, and a point on what a drag across
// y = 200 from x = 100 to x = 300 draws (an arrow bows 22 px to its right at its middle).
const TOOLS = [
  ['a paint stroke', 'paint-mode', 'strokes', [200, 200]],
  ['an arrow', 'annotation-mode', 'arrows', [200, 222]],
];
const ON_LINE = [200, 200];
const OFF_LINE = [200, 500];

// In the page: one drag in the mode, released at the clock's time; the moves take 40 ms.
function drag(page, mode, y = 200) {
  return page.evaluate(([m, row]) => {
    window.__fakeBridge.emit(m, true);
    const fire = (type, x) => window.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: row, button: 0, bubbles: true }));
    fire('mousedown', 100);
    for (let x = 120; x <= 300; x += 20) {
      window.__fakeClock.advance(4);
      fire('mousemove', x);
    }
    fire('mouseup', 300);
    window.__fakeBridge.emit(m, false);
  }, [mode, y]);
}

// Runs frames 16 ms apart until the loop rests; resolves to the number of frames it took.
async function untilRest(clock, limit = 1000) {
  for (let i = 0; i < limit; i++) {
    if ((await clock.pending()) === 0) return i;
    const { errors } = await clock.tick(16);
    assert.deepEqual(errors, []);
  }
  throw new Error(`still running after ${limit} frames`);
}

const alphaAt = async (page, point) => (await readPixels(page, [point]))[0].a;

describe('drawings that fade', () => {
  let overlay;
  before(async () => {
    overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  });
  after(() => overlay?.close());
  // Spotlight off, so every pixel off a drawing is clear.
  const fresh = (settings, body) => async () => {
    await overlay.reset();
    await overlay.page.evaluate(() => window.__fakeBridge.emit('toggle-spotlight', null));
    if (settings.length) await overlay.settings(settings);
    await overlay.clock.tick();
    await body(overlay);
    assert.deepEqual(overlay.errors, []);
  };

  for (const [name, mode, list, onLine] of TOOLS) {
    test(`off by default: ${name} stays, and the loop rests right after its release`, fresh([], async ({ page, clock }) => {
      await drag(page, mode);
      assert.ok((await untilRest(clock)) <= 2);
      const drawn = await alphaAt(page, onLine);
      assert.ok(drawn > 200, `drawn at ${drawn}`);
      await clock.advance(60000);
      assert.equal((await clock.frame()).ran, 0);
      await page.evaluate(() => drawFrame());
      assert.equal(await alphaAt(page, onLine), drawn);
      assert.equal(await page.evaluate((l) => glintdeckTest.drawings(l).length, list), 1);
    }));

    test(`set to 2 s: ${name} stays whole for 2 s, fades over 0.5 s, then is gone and the loop rests`, fresh([{ key: 'drawingsFade', value: '2' }], async ({ page, clock }) => {
      await drag(page, mode);
      await clock.tick(0);
      const whole = await alphaAt(page, onLine);
      assert.ok(whole > 200, `drawn at ${whole}`);
      // The loop keeps running while a drawing waits to fade.
      await clock.tick(1990);
      assert.ok((await clock.pending()) > 0, 'the loop runs while the drawing waits to fade');
      assert.equal(await alphaAt(page, onLine), whole, 'whole until its fade starts');
      await clock.tick(10 + 250);
      const half = await alphaAt(page, onLine);
      assert.ok(half > 0 && half < whole * 0.75, `half faded: ${half} of ${whole}`);
      await clock.tick(249);
      assert.ok((await alphaAt(page, onLine)) < half);
      await clock.tick(1);
      assert.equal(await alphaAt(page, onLine), 0, 'gone 0.5 s after its fade began');
      assert.deepEqual(await page.evaluate(() => [glintdeckTest.drawings('strokes').length, glintdeckTest.drawings('arrows').length, glintdeckTest.read().drawings.length]), [0, 0, 0]);
      assert.ok((await untilRest(clock)) <= 2, 'the loop rests once nothing is left');
      await clock.advance(60000);
      assert.equal((await clock.frame()).ran, 0);
    }));
  }

  test('each drawing counts from its own release; Backspace then takes back the latest one still there', fresh([{ key: 'drawingsFade', value: '1' }], async ({ page, clock, state }) => {
    await drag(page, 'paint-mode', 200);
    await clock.tick(700);
    await drag(page, 'annotation-mode', 400);
    await clock.tick(600);
    // The stroke (1.3 s old) is fading, the arrow (0.6 s) whole.
    assert.ok((await alphaAt(page, ON_LINE)) < 200);
    await clock.tick(300);
    assert.deepEqual(await state(() => [glintdeckTest.drawings('strokes').length, glintdeckTest.drawings('arrows').length, glintdeckTest.read().drawings.length]), [0, 1, 1]);
    await drag(page, 'paint-mode', 300);
    await page.evaluate(() => {
      window.__fakeBridge.emit('paint-mode', true);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true }));
      window.__fakeBridge.emit('paint-mode', false);
    });
    assert.deepEqual(await state(() => [glintdeckTest.drawings('strokes').length, glintdeckTest.drawings('arrows').length]), [0, 1], 'the newest stroke went');
    await untilRest(clock);
    assert.deepEqual(await state(() => [glintdeckTest.drawings('strokes').length, glintdeckTest.drawings('arrows').length, glintdeckTest.read().drawings.length]), [0, 0, 0]);
  }));

  test('F4 clears drawings waiting to fade, and the loop rests', fresh([{ key: 'drawingsFade', value: '5' }], async ({ page, clock, state }) => {
    await drag(page, 'paint-mode');
    await clock.tick(100);
    await page.evaluate(() => window.__fakeBridge.emit('clear-annotations', null));
    assert.ok((await untilRest(clock)) <= 2);
    assert.equal(await alphaAt(page, ON_LINE), 0);
    assert.deepEqual(await state(() => glintdeckTest.drawings('strokes')), []);
  }));

  test('drawings released before fading was turned on count from then; turned off again, they stay', fresh([], async ({ page, clock, state }) => {
    await drag(page, 'paint-mode');
    await clock.tick(30000);
    await overlay.settings([{ key: 'drawingsFade', value: '1' }]);
    await clock.tick(900);
    assert.ok((await alphaAt(page, ON_LINE)) > 200, 'still whole 0.9 s after fading was turned on');
    await overlay.settings([{ key: 'drawingsFade', value: '0' }]);
    await clock.tick(5000);
    assert.ok((await alphaAt(page, ON_LINE)) > 200);
    assert.equal(await state(() => glintdeckTest.drawings('strokes').length), 1);
    assert.ok((await untilRest(clock)) <= 2);
  }));

  test('a drawing added through the test hook fades from the release time it is given', fresh([{ key: 'drawingsFade', value: '1' }], async ({ page, clock, state }) => {
    // Released 0.8 s ago, well after fading was turned on.
    await clock.tick(5000);
    await page.evaluate(() => {
      glintdeckTest.addDrawing('arrows', { x1: 100, y1: 200, x2: 300, y2: 200, color: '#ff3da7', bornAt: 1 }, performance.now() - 800);
    });
    await clock.tick(100);
    assert.ok((await alphaAt(page, [200, 222])) > 200, 'whole until 1 s after its release');
    await clock.tick(350);
    const half = await alphaAt(page, [200, 222]);
    assert.ok(half > 0 && half < 200, `fading 0.25 s after that: ${half}`);
    assert.ok((await untilRest(clock)) <= 20, 'gone 0.5 s after its fade began');
    assert.equal(await state(() => glintdeckTest.drawings('arrows').length), 0);
    assert.equal(await alphaAt(page, [200, 222]), 0);
    assert.equal(await alphaAt(page, OFF_LINE), 0);
  }));

  // ---- the laser pointer: a stroke held down for seconds, its tail fading as it is drawn ----

  // In the page: the paint key and the button held at (100, 200), then a move 20 px right every
  // 100 ms, to (500, 200) after 2 s, a frame after each. The point at x was drawn 5 * (x - 100)
  // ms after the press.
  async function holdStroke(page, clock) {
    const fire = (type, x) => page.evaluate(([t, px]) =>
      window.dispatchEvent(new MouseEvent(t, { clientX: px, clientY: 200, button: 0, bubbles: true })), [type, x]);
    await page.evaluate(() => window.__fakeBridge.emit('paint-mode', true));
    await fire('mousedown', 100);
    for (let x = 120; x <= 500; x += 20) {
      await clock.advance(100);
      await fire('mousemove', x);
      await clock.tick(0);
    }
    return {
      release: async () => {
        await fire('mouseup', 500);
        await page.evaluate(() => window.__fakeBridge.emit('paint-mode', false));
      },
    };
  }
  const alphas = async (page, xs) => (await readPixels(page, xs.map((x) => [x, 200]))).map((p) => p.a);

  test('set to 1 s with the paint key held: the part of the stroke drawn over 1 s ago fades while the stroke is still drawn, the rest after the release', fresh([{ key: 'drawingsFade', value: '1' }], async ({ page, clock, state }) => {
    const stroke = await holdStroke(page, clock);
    // 2 s after the press: drawn over 1.5 s ago (x <= 200) gone, 1 to 1.5 s ago fading, the rest whole.
    // Read at points of the stroke, where one piece alone is drawn (pieces overlap at their joints).
    // The piece at x = 220 began fading 0.4 s ago.
    let [gone, fading, whole] = await alphas(page, [160, 220, 400]);
    assert.equal(gone, 0, 'the oldest part is gone while the button is still down');
    assert.ok(whole > 200, `the newest part is whole: ${whole}`);
    assert.ok(fading > 0 && fading < whole * 0.5, `the part between fades: ${fading} of ${whole}`);

    // The pointer at rest, the button still down: the trail goes on fading (x = 360 began 0.3 s ago).
    await clock.tick(600);
    [gone, fading, whole] = await alphas(page, [260, 360, 480]);
    assert.equal(gone, 0);
    assert.ok(fading > 0 && fading < whole * 0.75, `fading at rest: ${fading} of ${whole}`);
    assert.ok(whole > 200);

    // Released 2.6 s after the press: what was fading goes on its own time (x = 380 began at 2.4 s),
    // what was whole waits 1 s from the release, then fades with the stroke.
    await stroke.release();
    await clock.tick(0);
    const early = (await alphas(page, [380]))[0];
    await clock.tick(200);
    const [earlier, kept] = await alphas(page, [380, 460]);
    assert.ok(earlier < early, `the piece fading at the release goes on fading: ${early}, then ${earlier}`);
    assert.ok(kept > 200);
    await clock.tick(600);
    assert.deepEqual((await alphas(page, [380, 460])).map((a) => a > 200), [false, true], 'the rest whole until 1 s after the release');
    assert.equal((await alphas(page, [380]))[0], 0);
    await clock.tick(450);
    const half = (await alphas(page, [460]))[0];
    assert.ok(half > 0 && half < kept, `then fading: ${half}`);
    await clock.tick(250);
    assert.equal((await alphas(page, [460]))[0], 0, 'gone 1.5 s after the release');
    assert.equal(await state(() => glintdeckTest.drawings('strokes').length), 0);
    assert.ok((await untilRest(clock)) <= 2, 'the loop rests once nothing is left');
  }));

  test('off, a stroke held down for seconds keeps all of it', fresh([], async ({ page, clock }) => {
    const stroke = await holdStroke(page, clock);
    await clock.tick(3000);
    for (const a of await alphas(page, [160, 220, 400])) assert.ok(a > 200, `drawn at ${a}`);
    await stroke.release();
    assert.ok((await untilRest(clock)) <= 2);
  }));

  // Whole seconds from 0 (off) to 10, as text (the settings page's list) or as a number.
  const VALUES = [['3', 3], [7, 7], ['10', 10], ['0', 0], ['11', 1], [11, 1], [2.5, 1], [true, 1], ['', 1], [null, 1], ['-1', 1]];
  test('the setting takes whole seconds 0 to 10 and ignores anything else', fresh([], async ({ state }) => {
    for (const [value, expected] of VALUES) {
      await overlay.settings([{ key: 'drawingsFade', value: 1 }, { key: 'drawingsFade', value }]);
      assert.equal(await state(() => state.drawingsFadeS), expected, JSON.stringify(value));
    }
  }));
});
