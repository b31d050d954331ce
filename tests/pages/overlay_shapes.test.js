'use strict';
// Shapes and straight lines: a drag begun with Shift or Ctrl held while the paint key is held draws
// a straight line (Shift), a rectangle (Ctrl) or an ellipse fitted in the dragged box (both); one
// begun with Shift while the arrow key is held draws a straight arrow. Read back from the canvas:
// the ink lies on the shape and not along the path the hand took; Backspace and F4 take shapes back
// like every drawing; without those modifiers the freehand stroke and the bowed arrow are drawn.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();

const MODE_EVENT = { paint: 'paint-mode', arrow: 'annotation-mode' };

// A drag with the page's own pointer input, the modifiers held from before the press to after the
// release, through `via` (a detour off the shape) to `to`.
async function drag(overlay, { mode, modifiers, from, via, to }) {
  const { bridge, page } = overlay;
  await bridge.emit(MODE_EVENT[mode], true);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.move(...from);
  await page.mouse.down();
  if (via) await page.mouse.move(...via, { steps: 4 });
  await page.mouse.move(...to, { steps: 4 });
  await page.mouse.up();
  for (const key of modifiers) await page.keyboard.up(key);
  await bridge.emit(MODE_EVENT[mode], false);
}

// The finished drawings of each kind: shapes by their shape, the others by count.
const lists = (overlay) =>
  overlay.state(() => ({
    shapes: glintdeckTest.drawings('shapes').map((s) => s.shape),
    straightArrows: glintdeckTest.drawings('straightArrows').length,
    strokes: glintdeckTest.drawings('strokes').length,
    arrows: glintdeckTest.drawings('arrows').length,
  }));

// The left button's colour (#ff3da7) drawn opaque, and nothing drawn at all (the spotlight is off).
const inked = (p) => p.a > 200 && p.r > 200 && p.g < 120;
const blank = (p) => p.a < 20;

async function inkAt(overlay, points) {
  await overlay.clock.tick(16);
  return (await readPixels(overlay.page, points)).map(inked);
}
async function blankAt(overlay, points) {
  await overlay.clock.tick(16);
  return (await readPixels(overlay.page, points)).map(blank);
}

const NONE = { shapes: [], straightArrows: 0, strokes: 0, arrows: 0 };

// [name, drag, what the lists hold after it, points on the ink, points left blank]
const SHAPES = [
  ['Shift with the paint key: a straight line from the press to the release',
    { mode: 'paint', modifiers: ['Shift'], from: [100, 100], via: [400, 60], to: [400, 300] },
    { ...NONE, shapes: ['line'] },
    [[100, 100], [250, 200], [400, 300]],
    [[300, 70], [400, 150], [250, 260]]],
  ['Ctrl with the paint key: a rectangle on the dragged box',
    { mode: 'paint', modifiers: ['Control'], from: [200, 150], via: [300, 500], to: [500, 400] },
    { ...NONE, shapes: ['rectangle'] },
    [[350, 150], [200, 275], [500, 275], [350, 400], [200, 150], [500, 400]],
    [[350, 275], [260, 200], [300, 480]]],
  ['Ctrl+Shift with the paint key: an ellipse fitted in the dragged box',
    { mode: 'paint', modifiers: ['Control', 'Shift'], from: [500, 400], via: [650, 500], to: [200, 150] },
    { ...NONE, shapes: ['ellipse'] },
    [[350, 150], [200, 275], [500, 275], [350, 400]],
    [[350, 275], [210, 160], [490, 390], [600, 460]]],
  ['Shift with the arrow key: a straight arrow, not bowed',
    { mode: 'arrow', modifiers: ['Shift'], from: [100, 300], via: [300, 200], to: [500, 300] },
    { ...NONE, straightArrows: 1 },
    [[150, 300], [300, 300], [450, 300]],
    [[300, 340], [300, 230]]],
];

for (const ratio of [1, 2]) {
  describe(`shapes drawn with modifiers at device pixel ratio ${ratio}`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600, ratio });
    });
    after(() => overlay?.close());

    for (const [name, how, held, onInk, offInk] of SHAPES) {
      test(name, async () => {
        await overlay.reset();
        await overlay.bridge.emit('toggle-spotlight');
        await drag(overlay, how);
        assert.deepEqual(await lists(overlay), held);
        assert.deepEqual(await inkAt(overlay, onInk), onInk.map(() => true), `ink on the shape at ${JSON.stringify(onInk)}`);
        assert.deepEqual(await blankAt(overlay, offInk), offInk.map(() => true), `nothing off it at ${JSON.stringify(offInk)}`);
        assert.deepEqual(overlay.errors, []);
      });
    }
  });
}

describe('shapes among the other drawings', () => {
  let overlay;
  before(async () => {
    overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  });
  after(() => overlay?.close());

  async function fresh() {
    await overlay.reset();
    await overlay.bridge.emit('toggle-spotlight');
  }
  // One of each, in this order, each at its own height.
  const line = { mode: 'paint', modifiers: ['Shift'], from: [100, 100], to: [600, 100] };
  const rectangle = { mode: 'paint', modifiers: ['Control'], from: [100, 180], to: [600, 260] };
  const ellipse = { mode: 'paint', modifiers: ['Control', 'Shift'], from: [100, 320], to: [600, 400] };
  const straightArrow = { mode: 'arrow', modifiers: ['Shift'], from: [100, 500], to: [600, 500] };
  const onEach = [[350, 100], [350, 180], [350, 320], [350, 500]];

  test('Backspace takes back the latest shape first, one a press; F4 erases them all', async () => {
    await fresh();
    for (const how of [line, rectangle, ellipse, straightArrow]) await drag(overlay, how);
    assert.deepEqual(await inkAt(overlay, onEach), [true, true, true, true]);
    await overlay.bridge.emit('paint-mode', true);
    const shown = [];
    for (let i = 0; i < 2; i++) {
      await overlay.page.keyboard.press('Backspace');
      shown.push(await inkAt(overlay, onEach));
    }
    await overlay.bridge.emit('paint-mode', false);
    assert.deepEqual(shown, [[true, true, true, false], [true, true, false, false]]);
    assert.deepEqual(await lists(overlay), { ...NONE, shapes: ['line', 'rectangle'] });

    await overlay.bridge.emit('clear-annotations');
    assert.deepEqual(await lists(overlay), NONE);
    assert.deepEqual(await blankAt(overlay, onEach), [true, true, true, true]);
    assert.deepEqual(overlay.errors, []);
  });

  test('Backspace abandons a shape being drawn; leaving the paint key keeps it, leaving the arrow key drops a straight arrow', async () => {
    await fresh();
    const { bridge, page } = overlay;
    await bridge.emit('paint-mode', true);
    await page.keyboard.down('Control');
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(300, 300, { steps: 3 });
    await page.keyboard.press('Backspace');
    assert.equal(await overlay.state(() => glintdeckTest.current('shapes')), null);
    await page.mouse.up();
    assert.deepEqual(await lists(overlay), NONE);

    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(300, 300, { steps: 3 });
    await bridge.emit('paint-mode', false);
    await page.keyboard.up('Control');
    await page.mouse.up();
    assert.deepEqual(await lists(overlay), { ...NONE, shapes: ['rectangle'] });

    await bridge.emit('annotation-mode', true);
    await page.keyboard.down('Shift');
    await page.mouse.move(100, 500);
    await page.mouse.down();
    await page.mouse.move(400, 500, { steps: 3 });
    await bridge.emit('annotation-mode', false);
    await page.keyboard.up('Shift');
    await page.mouse.up();
    assert.deepEqual(await lists(overlay), { ...NONE, shapes: ['rectangle'] });
    assert.deepEqual(overlay.errors, []);
  });

  test('without Shift or Ctrl (or with Alt alone) the drag is a freehand stroke or a bowed arrow', async () => {
    await fresh();
    for (const modifiers of [[], ['Alt']]) {
      await drag(overlay, { mode: 'paint', modifiers, from: [100, 100], to: [400, 100] });
      await drag(overlay, { mode: 'arrow', modifiers, from: [100, 300], to: [500, 300] });
    }
    assert.deepEqual(await lists(overlay), { ...NONE, strokes: 2, arrows: 2 });
    // Ctrl alone with the arrow key is a bowed arrow too: only Shift straightens it.
    await drag(overlay, { mode: 'arrow', modifiers: ['Control'], from: [100, 450], to: [500, 450] });
    assert.deepEqual(await lists(overlay), { ...NONE, strokes: 2, arrows: 3 });
    assert.deepEqual(overlay.errors, []);
  });

  test('with both keys held, Shift goes to the paint key: a line, as a plain drag is paint', async () => {
    await fresh();
    await overlay.bridge.emit('annotation-mode', true);
    await drag(overlay, { mode: 'paint', modifiers: ['Shift'], from: [100, 100], to: [400, 100] });
    await overlay.bridge.emit('annotation-mode', false);
    assert.deepEqual(await lists(overlay), { ...NONE, shapes: ['line'] });
  });

  // The window takes the pointer before the page hears of the mode: a press with Ctrl held that
  // arrives first still makes the rectangle once the mode is heard.
  test('a press heard before its mode keeps its modifiers', async () => {
    await fresh();
    const { bridge, page } = overlay;
    await page.evaluate(() => {
      const send = (type, x, y) => window.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0, ctrlKey: true }));
      send('mousedown', 200, 150);
      send('mousemove', 350, 250);
    });
    await bridge.emit('paint-mode', true);
    await page.evaluate(() => {
      window.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 500, clientY: 400, button: 0 }));
      window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, clientX: 500, clientY: 400, button: 0 }));
    });
    await bridge.emit('paint-mode', false);
    const shapes = await overlay.state(() => glintdeckTest.drawings('shapes').map((s) => [s.shape, s.x1, s.y1, s.x2, s.y2]));
    assert.deepEqual(shapes, [['rectangle', 200, 150, 500, 400]]);
    assert.deepEqual(await inkAt(overlay, [[350, 150], [200, 275]]), [true, true]);
    assert.deepEqual(overlay.errors, []);
  });

  test('a shape follows the paint width setting and the right button colour', async () => {
    await fresh();
    await overlay.settings([{ key: 'paintWidth', value: '16' }]);
    const { bridge, page } = overlay;
    await bridge.emit('paint-mode', true);
    await page.keyboard.down('Shift');
    await page.mouse.move(100, 300);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(600, 300, { steps: 3 });
    await page.mouse.up({ button: 'right' });
    await page.keyboard.up('Shift');
    await bridge.emit('paint-mode', false);
    await overlay.clock.tick(16);
    const column = await readPixels(page, [293, 296, 304, 307, 313].map((y) => [350, y]));
    // #4cc2ff, 16 px wide: solid 7 px either side of the centre (the default 8 px line reaches 4), none of it 13 px away.
    const blue = (p) => p.a > 200 && p.b > 200 && p.r < 120;
    assert.deepEqual(column.map(blue), [true, true, true, true, false]);
    assert.deepEqual(overlay.errors, []);
  });
});
