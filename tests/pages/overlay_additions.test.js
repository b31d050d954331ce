'use strict';
// What the overlay adds to the specified behaviour: shortcuts as one chip (keysCombine), undo of
// the latest drawing with Backspace in a drawing mode, middle-click pulses (clickMiddle) and wheel
// turns (showWheel). Each option is off at load and then changes nothing; with it on, the state
// and the pixels show it.
const { describe, test, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');

const pages = usePageSuite();
// Opened by the first test: the suite's hooks do not wait for one another, so a hook of this file
// could run before the browser is up.
let shared = null;
after(() => shared?.close());

async function fresh(body) {
  if (shared) await shared.reset();
  else shared = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  await body(shared);
  assert.deepEqual(shared.errors, []);
}

const chips = (overlay) => overlay.state(() => state.keyChips.map((chip) => chip.label));

// One sampler poll: keys-down (when given) before keys-pressed (when given), as the native side sends them.
async function poll(bridge, down, pressed) {
  if (down) await bridge.emit('keys-down', { keys: down });
  if (pressed) await bridge.emit('keys-pressed', { keys: pressed });
}

describe('shortcuts as one chip', () => {
  // [name, polls as [keys-down labels or null, keys-pressed labels or null], chips with keysCombine on]
  const CASES = [
    ['a key alone', [[['A'], ['A']], [[], null]], ['A']],
    ['Ctrl, then Shift, then P, released in any order',
      [[['Ctrl'], ['Ctrl']], [['Ctrl', 'Shift'], ['Shift']], [['P', 'Ctrl', 'Shift'], ['P']], [['Ctrl', 'Shift'], null], [['Shift'], null], [[], null]],
      ['Ctrl+Shift+P']],
    ['a modifier held over several keys shows in each of their chips and never alone',
      [[['Ctrl'], ['Ctrl']], [['C', 'Ctrl'], ['C']], [['Ctrl'], null], [['V', 'Ctrl'], ['V']], [['Ctrl'], null], [[], null]],
      ['Ctrl+C', 'Ctrl+V']],
    ['the modifier and the key in one poll', [[['C', 'Ctrl'], ['C', 'Ctrl']], [[], null]], ['Ctrl+C']],
    ['the Option keys are Alt and the Command key is Super',
      [[['ROption'], ['ROption']], [['Tab', 'ROption'], ['Tab']], [[], null], [['\u2318'], ['\u2318']], [['L', '\u2318'], ['L']], [[], null]],
      ['Alt+Tab', 'Super+L']],
    ['modifiers in the fixed order whatever order they went down in',
      [[['\u2318'], ['\u2318']], [['Shift', '\u2318'], ['Shift']], [['Shift', 'LOption', '\u2318'], ['LOption']],
        [['Ctrl', 'Shift', 'LOption', '\u2318'], ['Ctrl']], [['Esc', 'Ctrl', 'Shift', 'LOption', '\u2318'], ['Esc']], [[], null]],
      ['Ctrl+Alt+Shift+Super+Esc']],
    ['a modifier pressed and released alone shows at its release',
      [[['LOption'], ['LOption']], [[], null]], ['Alt']],
    ['modifiers pressed together with no other key make one chip when the last goes up',
      [[['Ctrl'], ['Ctrl']], [['Ctrl', 'Shift'], ['Shift']], [['Ctrl'], null], [[], null]], ['Ctrl+Shift']],
    ['both Shift keys are one Shift', [[['Shift', 'Shift'], ['Shift', 'Shift']], [['A', 'Shift', 'Shift'], ['A']], [[], null]], ['Shift+A']],
    ['a key pressed after the modifiers are up stands alone',
      [[['Ctrl'], ['Ctrl']], [['K', 'Ctrl'], ['K']], [[], null], [['K'], ['K']], [[], null]], ['Ctrl+K', 'K']],
  ];
  const alone = (polls) => polls.flatMap(([, pressed]) => pressed || []);

  for (const [name, polls, combined] of CASES) {
    test(name, () =>
      fresh(async (overlay) => {
        const { bridge, settings } = overlay;
        for (const [down, pressed] of polls) await poll(bridge, down, pressed);
        assert.deepEqual(await chips(overlay), alone(polls), 'off: every label its own chip, as specified');

        await overlay.reset();
        await settings([{ key: 'keysCombine', value: true }]);
        for (const [down, pressed] of polls) await poll(overlay.bridge, down, pressed);
        assert.deepEqual(await chips(overlay), combined);
      }));
  }

  test('a modifier alone makes no chip while it is held', () =>
    fresh(async (overlay) => {
      await overlay.settings([{ key: 'keysCombine', value: true }]);
      await poll(overlay.bridge, ['Shift'], ['Shift']);
      await poll(overlay.bridge, ['Shift', 'LOption'], ['LOption']);
      assert.deepEqual(await chips(overlay), []);
      await poll(overlay.bridge, ['LOption'], null);
      assert.deepEqual(await chips(overlay), []);
      await poll(overlay.bridge, [], null);
      assert.deepEqual(await chips(overlay), ['Alt+Shift']);
    }));

  test('turning the option off and on forgets the modifiers seen meanwhile', () =>
    fresh(async ({ bridge, settings, state }) => {
      await settings([{ key: 'keysCombine', value: true }]);
      await poll(bridge, ['Ctrl'], ['Ctrl']);
      await settings([{ key: 'keysCombine', value: false }, { key: 'keysCombine', value: true }]);
      await poll(bridge, [], null);
      assert.deepEqual((await state()).keyChips, []);
    }));
});

describe('undo with Backspace in a drawing mode', () => {
  // Draws with the page's own pointer input; paint selects F3, else F2.
  async function draw(overlay, paint, from, to) {
    const { bridge, page } = overlay;
    await bridge.emit(paint ? 'paint-mode' : 'annotation-mode', true);
    await page.mouse.move(...from);
    await page.mouse.down();
    await page.mouse.move(...to, { steps: 3 });
    await page.mouse.up();
    await bridge.emit(paint ? 'paint-mode' : 'annotation-mode', false);
  }
  const summary = (overlay) =>
    overlay.state(() => ({
      arrows: glintdeckTest.drawings('arrows').map((a) => [a.x1, a.y1]),
      strokes: glintdeckTest.drawings('strokes').map((s) => [s.points[0].x, s.points[0].y]),
      drawing: Boolean(glintdeckTest.current('arrows')),
      painting: Boolean(glintdeckTest.current('strokes')),
    }));

  test('removes the latest finished arrow or stroke, one a press, down to none', () =>
    fresh(async (overlay) => {
      await draw(overlay, false, [100, 100], [300, 100]);
      await draw(overlay, true, [100, 200], [300, 220]);
      await draw(overlay, false, [100, 300], [300, 300]);
      await draw(overlay, true, [100, 400], [300, 420]);
      await overlay.bridge.emit('paint-mode', true);
      const steps = [];
      for (let i = 0; i < 5; i++) {
        await overlay.page.keyboard.press('Backspace');
        steps.push(await summary(overlay));
      }
      const empty = { drawing: false, painting: false };
      assert.deepEqual(steps, [
        { arrows: [[100, 100], [100, 300]], strokes: [[100, 200]], ...empty },
        { arrows: [[100, 100]], strokes: [[100, 200]], ...empty },
        { arrows: [[100, 100]], strokes: [], ...empty },
        { arrows: [], strokes: [], ...empty },
        { arrows: [], strokes: [], ...empty },
      ]);
    }));

  test('abandons what is being drawn first, in either mode', () =>
    fresh(async (overlay) => {
      const { bridge, page } = overlay;
      await draw(overlay, false, [100, 100], [300, 100]);
      for (const mode of ['paint-mode', 'annotation-mode']) {
        await bridge.emit(mode, true);
        await page.mouse.move(400, 400);
        await page.mouse.down();
        await page.mouse.move(500, 450, { steps: 2 });
        await page.keyboard.press('Backspace');
        const s = await summary(overlay);
        assert.deepEqual([s.drawing, s.painting, s.arrows.length], [false, false, 1], mode);
        // The release finds nothing in progress and commits nothing.
        await page.mouse.up();
        assert.deepEqual((await summary(overlay)).arrows, [[100, 100]], mode);
        await bridge.emit(mode, false);
      }
    }));

  test('changes nothing outside the drawing modes, and no other key takes anything back', () =>
    fresh(async (overlay) => {
      await draw(overlay, false, [100, 100], [300, 100]);
      await draw(overlay, true, [100, 200], [300, 220]);
      const before = await summary(overlay);
      await overlay.page.keyboard.press('Backspace');
      await overlay.bridge.emit('annotation-mode', true);
      for (const key of ['Delete', 'z', 'Control+z', 'ArrowLeft', 'Enter']) await overlay.page.keyboard.press(key);
      assert.deepEqual(await summary(overlay), before);
      await overlay.page.keyboard.press('Escape');
      assert.deepEqual(await summary(overlay), { arrows: [], strokes: [], drawing: false, painting: false });
    }));

  test('goes by the order the drawings were finished, whatever their kind and however they came', () =>
    fresh(async (overlay) => {
      await draw(overlay, true, [100, 200], [300, 220]);
      await overlay.page.evaluate(() => glintdeckTest.addDrawing('arrows', { x1: 5, y1: 5, x2: 90, y2: 5, color: '#ffffff', bornAt: 1 }));
      await draw(overlay, false, [100, 300], [300, 300]);
      await overlay.bridge.emit('annotation-mode', true);
      const order = [];
      for (let i = 0; i < 3; i++) {
        await overlay.page.keyboard.press('Backspace');
        const s = await summary(overlay);
        order.push([s.arrows.length, s.strokes.length]);
      }
      // The arrow drawn last, then the arrow added through the test hook, then the stroke.
      assert.deepEqual(order, [[1, 1], [0, 1], [0, 0]]);
    }));
});

// The colour at a point of the canvas, unpremultiplied as getImageData returns it.
const pixelAt = (page, x, y) =>
  page.evaluate(([px, py]) => Array.from(ctx.getImageData(Math.round(px * dpr), Math.round(py * dpr), 1, 1).data), [x, y]);

describe('middle clicks', () => {
  const mouse = (x, y, middle) => ({ x, y, left: false, right: false, middle });

  test('pulse only when asked, in their own colour, which the settings set', () =>
    fresh(async (overlay) => {
      const { bridge, settings, state, page, clock } = overlay;
      await bridge.emit('toggle-spotlight'); // no dimming under the pulse
      await bridge.emit('mouse-update', mouse(200, 200, true));
      await bridge.emit('mouse-update', mouse(200, 200, false));
      assert.deepEqual((await state()).clicks, [], 'off by default');

      await settings([{ key: 'clickMiddle', value: true }]);
      await bridge.emit('mouse-update', mouse(200, 200, true));
      await settings([{ key: 'clickColorMiddle', value: '#00ff00' }]);
      await bridge.emit('mouse-update', mouse(200, 200, false));
      await bridge.emit('mouse-update', mouse(400, 300, true));
      const s = await state();
      assert.deepEqual(s.clicks.map((c) => [c.x, c.y, c.color]), [[200, 200, '#ffd23d'], [400, 300, '#00ff00']]);
      await clock.tick(16);
      const [r, g, b] = await pixelAt(page, 200, 200);
      assert.ok(r > 200 && g > 160 && b < 100, `yellow at the first pulse: ${[r, g, b]}`);
      const [r2, g2, b2] = await pixelAt(page, 400, 300);
      assert.ok(g2 > 200 && r2 < 60 && b2 < 60, `green at the second: ${[r2, g2, b2]}`);
    }));
});

describe('wheel turns', () => {
  const marks = (overlay) => overlay.state(() => state.wheelMarks.map((m) => [m.direction, m.count, m.x, m.y]));

  test('nothing while off; with it on a run of steps one way is one mark with its count', () =>
    fresh(async (overlay) => {
      const { bridge, settings, clock } = overlay;
      await bridge.emit('mouse-update', { x: 300, y: 200, left: false, right: false, middle: false });
      await bridge.emit('mouse-wheel', { dx: 0, dy: 2 });
      assert.deepEqual(await marks(overlay), []);

      await settings([{ key: 'showWheel', value: true }]);
      await bridge.emit('mouse-wheel', { dx: 0, dy: 1 });
      await clock.advance(150);
      await bridge.emit('mouse-wheel', { dx: 0, dy: 2 });
      assert.deepEqual(await marks(overlay), [['down', 3, 300, 200]]);
      // A horizontal run has its own mark; the other way on an axis starts that axis afresh.
      await bridge.emit('mouse-wheel', { dx: -1, dy: -1 });
      assert.deepEqual(await marks(overlay), [['up', 1, 300, 200], ['left', 1, 300, 200]]);
      // A run resumes only while its mark still shows; it fades over 400 ms from its latest step.
      await clock.advance(399);
      await bridge.emit('mouse-wheel', { dx: 0, dy: -1 });
      assert.deepEqual(await marks(overlay), [['up', 2, 300, 200], ['left', 1, 300, 200]]);
      await clock.tick(399);
      assert.deepEqual(await marks(overlay), [['up', 2, 300, 200]]);
      await clock.tick(1);
      assert.deepEqual(await marks(overlay), []);
      await bridge.emit('mouse-wheel', { dx: 0, dy: -1 });
      assert.deepEqual(await marks(overlay), [['up', 1, 300, 200]]);
    }));

  test('payloads of the wrong shape are taken member by member', () =>
    fresh(async (overlay) => {
      const CASES = [
        [null, []],
        [[1, 2], []],
        ['dy', []],
        [{ dx: '3', dy: 'x' }, []],
        [{ dy: Number.NaN, dx: Infinity }, []],
        [{ dx: '3', dy: 2 }, [['down', 2]]],
        [{ dy: 1.7 }, [['down', 1]]],
        [{ dx: -2.2, extra: true }, [['left', 2]]],
      ];
      for (const [payload, expected] of CASES) {
        await overlay.reset();
        await overlay.settings([{ key: 'showWheel', value: true }]);
        await overlay.bridge.emit('mouse-wheel', payload);
        assert.deepEqual((await marks(overlay)).map(([d, n]) => [d, n]), expected, JSON.stringify(payload));
      }
    }));

  test('a chevron is drawn beside the pointer, fading, with the count beside it', () =>
    fresh(async (overlay) => {
      const { bridge, settings, clock, page } = overlay;
      await bridge.emit('toggle-spotlight');
      await bridge.emit('mouse-update', { x: 300, y: 200, left: false, right: false, middle: false });
      await settings([{ key: 'showWheel', value: true }]);
      const inkIn = (x0, y0, x1, y1) =>
        page.evaluate(([a, b, c, d]) => {
          const data = ctx.getImageData(a * dpr, b * dpr, (c - a) * dpr, (d - b) * dpr).data;
          let max = 0;
          for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 3] > max) max = data[i + 3];
          return max;
        }, [x0, y0, x1, y1]);
      await bridge.emit('mouse-wheel', { dx: 0, dy: 1 });
      await clock.tick(16);
      const chevron = [300 + 18, 200, 300 + 38, 216];
      const count = [300 + 40, 196, 300 + 70, 220];
      assert.ok((await inkIn(...chevron)) > 200, 'a white chevron right of the pointer');
      assert.equal(await inkIn(...count), 0, 'no count for one step');
      await bridge.emit('mouse-wheel', { dx: 0, dy: 2 });
      await clock.tick(16);
      assert.ok((await inkIn(...count)) > 200, 'the count of three steps');
      await clock.tick(300);
      const fading = await inkIn(...chevron);
      assert.ok(fading > 20 && fading < 120, `fading: ${fading}`);
      await clock.tick(100);
      assert.equal(await inkIn(...chevron), 0, 'gone after 400 ms');
    }));
});

describe('settings of the additions take only their own types', () => {
  const SAME = Symbol('unchanged');
  const CASES = [
    [{ key: 'keysCombine', value: true }, (s) => s.keysCombine, true],
    [{ key: 'keysCombine', value: 'true' }, (s) => s.keysCombine, SAME],
    [{ key: 'keysCombine', value: 1 }, (s) => s.keysCombine, SAME],
    [{ key: 'clickMiddle', value: true }, (s) => s.clickMiddle, true],
    [{ key: 'clickMiddle', value: null }, (s) => s.clickMiddle, SAME],
    [{ key: 'showWheel', value: true }, (s) => s.showWheel, true],
    [{ key: 'showWheel', value: 'on' }, (s) => s.showWheel, SAME],
    [{ key: 'clickColorMiddle', value: '#123456' }, (s) => s.clickColors.middle, '#123456'],
    [{ key: 'clickColorMiddle', value: 0x123456 }, (s) => s.clickColors.middle, SAME],
    [{ key: 'clickColorMiddle', value: ['#123456'] }, (s) => s.clickColors.middle, SAME],
    [{ key: 'clickColorMiddle' }, (s) => s.clickColors.middle, SAME],
  ];
  test('each case', () =>
    fresh(async ({ state, settings }) => {
      for (const [message, read, expected] of CASES) {
        const before = read(await state());
        await settings([message]);
        assert.equal(read(await state()), expected === SAME ? before : expected, JSON.stringify(message));
      }
    }));

  test('keys-down payloads of the wrong shape are taken member by member', () =>
    fresh(async ({ bridge, state }) => {
      const CASES = [
        [{ keys: ['Ctrl'] }, ['Ctrl']],
        [null, ['Ctrl']],
        [['Shift'], ['Ctrl']],
        [{ keys: 'Shift' }, ['Ctrl']],
        [{}, ['Ctrl']],
        [{ keys: [1, 'Shift', null, { k: 2 }, 'A'] }, ['Shift', 'A']],
        [{ keys: [] }, []],
      ];
      for (const [payload, held] of CASES) {
        await bridge.emit('keys-down', payload);
        assert.deepEqual((await state()).keysHeld, held, JSON.stringify(payload));
      }
    }));
});

describe('the wheel kind', () => {
  // Its bounds hold all it draws, as the repaint relies on, at ratios with and without fractions.
  for (const ratio of [1, 1.5, 2]) {
    test(`what it draws lies inside its bounds at device pixel ratio ${ratio}`, async () => {
      const overlay = await openOverlay(pages.browser, pages.server.origin, { width: 600, height: 400, ratio });
      try {
        const results = await overlay.page.evaluate(() => {
          const out = [];
          const cases = [
            { direction: 'up', count: 1 }, { direction: 'down', count: 12 },
            { direction: 'left', count: 3 }, { direction: 'right', count: 999 },
          ];
          for (const c of cases) {
            glintdeckTest.set('wheelMarks', [{ x: 250, y: 150, bornAt: performance.now(), ...c }]);
            ctx.setTransform(1, 0, 0, 1, 0, 0);
            ctx.clearRect(0, 0, canvas.width, canvas.height);
            ctx.save();
            ctx.scale(dpr, dpr);
            overlayKinds.wheel.draw();
            ctx.restore();
            const box = overlayKinds.wheel.bounds();
            const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
            let ink = null;
            for (let y = 0; y < canvas.height; y++)
              for (let x = 0; x < canvas.width; x++) {
                if (data[4 * (y * canvas.width + x) + 3] === 0) continue;
                ink = ink ? [Math.min(ink[0], x), Math.min(ink[1], y), Math.max(ink[2], x + 1), Math.max(ink[3], y + 1)] : [x, y, x + 1, y + 1];
              }
            out.push({ c, ink, box });
          }
          return out;
        });
        for (const { c, ink, box } of results) {
          assert.ok(ink, `${c.direction} drew something`);
          const inside = ink[0] >= box[0] && ink[1] >= box[1] && ink[2] <= box[2] && ink[3] <= box[3];
          assert.ok(inside, `${JSON.stringify(c)}: drawn ${JSON.stringify(ink)} outside ${JSON.stringify(box)}`);
        }
        assert.deepEqual(overlay.errors, []);
      } finally {
        await overlay.close();
      }
    });
  }
});
