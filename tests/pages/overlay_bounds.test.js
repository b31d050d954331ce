'use strict';
// What a long session leaves in the overlay's state: chips are kept only while they can be seen,
// and finished drawings and the points of strokes stay within their bounds, the oldest going
// first, in the default way of painting and in the reference way.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();

const WIDTH = 800;
const HEIGHT = 900;
// The middle of the chip row (bottom position), and a label of spaces so its fill shows there.
const CHIP_ROW = [WIDTH / 2, HEIGHT - 160];
const BLANK = '        ';

// In the page, as a hidden view makes it: the shell hides the overlay's web view with F5.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// In the page: drags as the browser delivers them, each a press, `moves` moves and a release.
function drag(page, drags) {
  return page.evaluate((list) => {
    const send = (type, x, y) => window.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0 }));
    for (const { x, y, moves = 1, step = 1 } of list) {
      send('mousedown', x, y);
      for (let i = 1; i <= moves; i++) send('mousemove', x + ((i * step) % 300), y + Math.floor((i * step) / 300));
      send('mouseup', x + ((moves * step) % 300), y + Math.floor((moves * step) / 300));
    }
  }, drags);
}

for (const [mode, reference] of [['default', false], ['reference', true]]) {
  describe(`${mode} painting`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: WIDTH, height: HEIGHT, reference });
    });
    after(() => overlay?.close());

    const fresh = (body) => async () => {
      await overlay.reset();
      await overlay.bridge.emit('toggle-spotlight');
      await body(overlay);
      assert.deepEqual(overlay.errors, []);
    };
    const chipAlpha = async (page) => (await readPixels(page, [CHIP_ROW]))[0].a;
    const chips = (state) => state(() => state.keyChips.map((c) => c.label));

    describe('chips', () => {
      // Keys typed while nothing shows them (a password, say) must not appear later, and must not
      // pile up while no frame draws and drops them.
      const UNSEEN = [
        ['the chip display is off', (o) => o.settings([{ key: 'keysOn', value: false }]), (o) => o.settings([{ key: 'keysOn', value: true }])],
        ['the overlay is hidden', (o) => setHidden(o.page, true), (o) => setHidden(o.page, false)],
      ];
      for (const [name, hide, show] of UNSEEN) {
        test(`while ${name} no chip is kept, and none shows when it comes back`, fresh(async (o) => {
          const { bridge, clock, page, state } = o;
          await bridge.emit('keys-pressed', { keys: ['A'] });
          await clock.tick(100);
          assert.ok((await chipAlpha(page)) > 0, 'the chip shows before');
          await hide(o);
          assert.deepEqual(await chips(state), [], 'what showed goes too');
          for (let i = 0; i < 40; i++) {
            await bridge.emit('keys-pressed', { keys: [BLANK, 'p', 'w'] });
            await clock.advance(300);
          }
          assert.deepEqual(await chips(state), []);
          await show(o);
          await clock.frame();
          assert.equal(await chipAlpha(page), 0, 'no chip of the keys typed meanwhile');
          await bridge.emit('keys-pressed', { keys: [BLANK] });
          await clock.tick(16);
          assert.deepEqual(await chips(state), [BLANK], 'chips show again');
          assert.ok((await chipAlpha(page)) > 0);
        }));
      }

      test('each new chip drops those whose fade is over, even when no frame has run', fresh(async ({ bridge, clock, state }) => {
        await bridge.emit('keys-pressed', { keys: ['A', 'B'] });
        await clock.advance(1500);
        await bridge.emit('keys-pressed', { keys: ['C'] });
        await clock.advance(600);
        await bridge.emit('keys-pressed', { keys: ['D'] });
        assert.deepEqual(await chips(state), ['C', 'D']);
      }));
    });

    describe('drawings', () => {
      test('at most 500 finished arrows and strokes together: the oldest go first, in the order they were finished', fresh(async ({ bridge, clock, page, state }) => {
        // The first drawing, an arrow alone at the top left, is the one that goes.
        await bridge.emit('annotation-mode', true);
        await drag(page, [{ x: 20, y: 20, moves: 1, step: 60 }]);
        await bridge.emit('annotation-mode', false);
        await bridge.emit('paint-mode', true);
        await drag(page, Array.from({ length: 250 }, () => ({ x: 300, y: 500, moves: 3, step: 5 })));
        await bridge.emit('paint-mode', false);
        await bridge.emit('annotation-mode', true);
        await drag(page, Array.from({ length: 249 }, () => ({ x: 300, y: 600, moves: 1, step: 80 })));
        await clock.tick(16);
        assert.deepEqual(await state(() => [glintdeckTest.drawings('arrows').length, glintdeckTest.drawings('strokes').length]), [250, 250]);
        assert.ok((await readPixels(page, [[50, 27]]))[0].a > 0, 'the first arrow shows');

        await drag(page, [{ x: 300, y: 700, moves: 1, step: 80 }]);
        await clock.tick(16);
        const kept = await state(() => ({
          arrows: glintdeckTest.drawings('arrows').length,
          strokes: glintdeckTest.drawings('strokes').length,
          order: glintdeckTest.read().drawings.length,
          firstArrowAt: [glintdeckTest.drawings('arrows')[0].x1, glintdeckTest.drawings('arrows')[0].y1],
          lastArrowAt: [glintdeckTest.drawings('arrows')[249].x1, glintdeckTest.drawings('arrows')[249].y1],
        }));
        assert.deepEqual(kept, { arrows: 250, strokes: 250, order: 500, firstArrowAt: [300, 600], lastArrowAt: [300, 700] });
        assert.equal((await readPixels(page, [[50, 27]]))[0].a, 0, 'the first arrow is gone from the picture');

        // Undo still takes back the latest.
        await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace' })));
        assert.deepEqual(await state(() => [glintdeckTest.drawings('arrows').length, glintdeckTest.drawings('arrows')[glintdeckTest.drawings('arrows').length - 1].y1]), [249, 600]);
      }));

      test('a stroke being drawn keeps its newest 10 000 points', fresh(async ({ bridge, clock, page, state }) => {
        await bridge.emit('paint-mode', true);
        await page.evaluate(() => {
          const send = (type, x, y) => window.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0 }));
          send('mousedown', 0, 100);
          for (let i = 1; i <= 10050; i++) send('mousemove', i % 700, 100 + Math.floor(i / 700));
        });
        const current = await state(() => [glintdeckTest.current('strokes').points.length, glintdeckTest.current('strokes').points[0].x]);
        assert.deepEqual(current, [10000, 51], 'the oldest 51 points went');
        await page.evaluate(() => window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, clientX: 0, clientY: 0 })));
        await clock.tick(16);
        assert.deepEqual(await state(() => glintdeckTest.drawings('strokes').map((s) => s.points.length)), [10000]);
      }));

      test('finished strokes hold at most 20 000 points together: the oldest strokes go first', fresh(async ({ bridge, clock, page, state }) => {
        await bridge.emit('paint-mode', true);
        // Three strokes of 7 001 points, each in its own band of rows.
        for (const y of [100, 300, 500]) await drag(page, [{ x: 0, y, moves: 7000, step: 1 }]);
        await clock.tick(16);
        const kept = await state(() => glintdeckTest.drawings('strokes').map((s) => [s.points.length, s.points[0].y]));
        assert.deepEqual(kept, [[7001, 300], [7001, 500]]);
        assert.equal(await state(() => glintdeckTest.read().drawings.length), 2);
      }));
    });
  });
}
