'use strict';
// Overlay state record and its inputs: native events, settings messages, local pointer and keys.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startStaticServer } = require('../lib/static_server');
const { launchBrowser } = require('../lib/browser');
const { openOverlay, finished, inProgress } = require('./lib/overlay_harness');

const LEFT = '#ff3da7';
const RIGHT = '#4cc2ff';
const T0 = 1000; // the fake clock's reading at page load

let server;
let browser;
let shared;
before(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
  shared = await openOverlay(browser, server.origin);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs body on a freshly loaded overlay: the shared 800x600 one unless a viewport is given.
async function withOverlay(options, body) {
  const own = Object.keys(options).length > 0;
  const overlay = own ? await openOverlay(browser, server.origin, options) : shared;
  if (!own) await overlay.reset();
  try {
    await body(overlay);
    assert.deepEqual(overlay.errors, []);
  } finally {
    if (own) await overlay.close();
  }
}

const mouse = (x, y, buttons = {}) => ({ x, y, left: false, right: false, middle: false, ...buttons });

describe('load', () => {
  test('the state record starts with its defaults, fields in order', () =>
    withOverlay({}, async ({ state }) => {
      const s = await state();
      assert.deepEqual(Object.keys(s), [
        'mouse', 'prevButtons', 'spotlightOn', 'spotlightRadius', 'dimAlpha', 'edgeBlur',
        'annotationMode', 'paintMode',
        'paintMinWidth', 'paintMaxWidth', 'clicks', 'clickColors', 'clickMaxSize', 'keysOn',
        'keyFadeMs', 'keysPos', 'keyChips', 'lastMouseUpdate', 'lastKeyUpdate',
        // The additions follow the specified fields, their settings (SETTINGS_SCHEMA's order) last.
        'keysHeld', 'keyChord', 'wheelMarks', 'drawings', 'fadeSince',
        'clickMiddle', 'showWheel', 'clickModifiers', 'drawingsFadeS', 'keysCombine', 'clicksAsKeys', 'chipScale',
      ]);
      assert.deepEqual(s, {
        mouse: { x: 0, y: 0, left: false, right: false, middle: false },
        prevButtons: { left: false, right: false, middle: false },
        spotlightOn: true,
        spotlightRadius: 130,
        dimAlpha: 0.55,
        edgeBlur: 0.3,
        annotationMode: false,
        paintMode: false,
        paintMinWidth: 1.5,
        paintMaxWidth: 8,
        clicks: [],
        clickColors: { left: LEFT, right: RIGHT, middle: '#ffd23d' },
        clickMaxSize: 100,
        keysOn: true,
        keyFadeMs: 2000,
        keysPos: 'bottom',
        keyChips: [],
        lastMouseUpdate: 0,
        lastKeyUpdate: 0,
        keysCombine: false,
        clickMiddle: false,
        showWheel: false,
        keysHeld: [],
        keyChord: { modifiers: [], used: false },
        wheelMarks: [],
        drawings: [],
        drawingsFadeS: 0,
        fadeSince: 0,
        clickModifiers: false,
        clicksAsKeys: false,
        chipScale: 1,
      });
    }));

  test('subscribes to the six native events in order, then the two additions, and requests one frame', () =>
    withOverlay({}, async ({ bridge, clock, page }) => {
      assert.deepEqual(await bridge.listens(), [
        'mouse-update', 'keys-pressed', 'toggle-spotlight', 'annotation-mode', 'clear-annotations', 'paint-mode',
        'keys-down', 'mouse-wheel',
      ]);
      assert.equal(await clock.pending(), 1);
      // While something is alive (a chip on display) each frame requests exactly one successor, so
      // frames neither stop nor multiply; once nothing is, the loop rests.
      await bridge.emit('keys-pressed', { keys: ['A'] });
      for (let i = 0; i < 3; i++) {
        assert.equal((await clock.tick(16)).ran, 1);
        assert.equal(await clock.pending(), 1);
      }
      await clock.tick(2000);
      assert.equal(await clock.pending(), 0);
      const doc = await page.evaluate(() => {
        const style = (el) => getComputedStyle(el);
        const c = document.getElementById('overlay');
        return {
          lang: document.documentElement.lang,
          bodyChildren: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT').map((e) => e.id),
          cursor: style(document.body).cursor,
          userSelect: style(document.body).userSelect,
          overflow: style(document.body).overflow,
          margin: style(document.body).margin,
          background: style(document.body).backgroundColor,
          canvas: { position: style(c).position, display: style(c).display, pointerEvents: style(c).pointerEvents, inset: [style(c).top, style(c).left] },
        };
      });
      assert.deepEqual(doc, {
        lang: 'en',
        bodyChildren: ['overlay'],
        cursor: 'none',
        userSelect: 'none',
        overflow: 'hidden',
        margin: '0px',
        background: 'rgba(0, 0, 0, 0)',
        canvas: { position: 'fixed', display: 'block', pointerEvents: 'auto', inset: ['0px', '0px'] },
      });
    }));

  const backingOf = (page) => page.evaluate(() => {
    const c = document.getElementById('overlay');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });

  // viewport, ratio, backing store (each product truncated)
  const SIZES = [
    [{ width: 801, height: 601 }, 1.5, [1201, 901]],
    [{ width: 1440, height: 900 }, 2, [2880, 1800]],
  ];
  for (const [viewport, ratio, backing] of SIZES) {
    test(`surface of ${viewport.width}x${viewport.height} at ratio ${ratio} is ${backing.join('x')} device pixels and follows resizes`, () =>
      withOverlay({ ...viewport, ratio }, async ({ page }) => {
        assert.deepEqual(await backingOf(page), [...backing, viewport.width, viewport.height]);
        await page.setViewportSize({ width: 500, height: 301 });
        await page.waitForFunction(() => document.getElementById('overlay').clientHeight === 301, null, { polling: 20 });
        assert.deepEqual(await backingOf(page), [Math.trunc(500 * ratio), Math.trunc(301 * ratio), 500, 301]);
      }));
  }
  test('surface at ratio 1 matches the viewport', () =>
    withOverlay({}, async ({ page }) => {
      assert.deepEqual(await backingOf(page), [800, 600, 800, 600]);
    }));
});

describe('mouse-update', () => {
  // Each case: a sequence of samples, and the pulses expected as [x, y, colour].
  const CASES = [
    ['left and right first seen together give two pulses, left first',
      [mouse(10, 20, { left: true, right: true })], [[10, 20, LEFT], [10, 20, RIGHT]]],
    ['a held button gives one pulse at the first sample showing it down',
      [mouse(5, 5), mouse(30, 40, { left: true }), mouse(35, 45, { left: true }), mouse(50, 60, { left: true })],
      [[30, 40, LEFT]]],
    ['the middle button never gives a pulse',
      [mouse(1, 1, { middle: true }), mouse(1, 1), mouse(2, 2, { middle: true })], []],
    ['release and press again gives a second pulse',
      [mouse(1, 1, { right: true }), mouse(2, 2), mouse(3, 3, { right: true })], [[1, 1, RIGHT], [3, 3, RIGHT]]],
    ['right held while left goes down adds only the left pulse',
      [mouse(1, 1, { right: true }), mouse(4, 4, { right: true, left: true })], [[1, 1, RIGHT], [4, 4, LEFT]]],
  ];
  for (const [name, samples, expected] of CASES) {
    test(name, () =>
      withOverlay({}, async ({ bridge, state }) => {
        await bridge.emitAll(samples.map((m) => ['mouse-update', m]));
        const s = await state();
        assert.deepEqual(s.clicks.map((c) => [c.x, c.y, c.color]), expected);
        assert.deepEqual(s.mouse, samples.at(-1));
        const last = samples.at(-1);
        assert.deepEqual(s.prevButtons, { left: last.left, right: last.right, middle: last.middle });
      }));
  }

  test('stamps pulses and the update time with the clock; a pulse keeps its birth colour', () =>
    withOverlay({}, async ({ bridge, clock, state, settings }) => {
      await clock.advance(250);
      await bridge.emit('mouse-update', mouse(7, 8, { left: true }));
      await settings([{ key: 'leftColor', value: '#00ff00' }]);
      await clock.advance(50);
      await bridge.emit('mouse-update', mouse(9, 9));
      await bridge.emit('mouse-update', mouse(9, 9, { left: true }));
      const s = await state();
      assert.deepEqual(s.clicks, [
        { x: 7, y: 8, bornAt: T0 + 250, color: LEFT },
        { x: 9, y: 9, bornAt: T0 + 300, color: '#00ff00' },
      ]);
      assert.equal(s.lastMouseUpdate, T0 + 300);
    }));
});

describe('keys-pressed, spotlight toggle and modes', () => {
  test('labels of one event become chips in order sharing one time stamp', () =>
    withOverlay({}, async ({ bridge, clock, state }) => {
      await clock.advance(40);
      await bridge.emit('keys-pressed', { keys: ['⌘', 'Shift', 'A'] });
      await clock.advance(10);
      await bridge.emit('keys-pressed', { keys: ['Esc'] });
      const s = await state();
      assert.deepEqual(s.keyChips, [
        { label: '⌘', bornAt: T0 + 40 },
        { label: 'Shift', bornAt: T0 + 40 },
        { label: 'A', bornAt: T0 + 40 },
        { label: 'Esc', bornAt: T0 + 50 },
      ]);
      assert.equal(s.lastKeyUpdate, T0 + 50);
    }));

  // Each case: events in order, then the expected [annotationMode, paintMode, spotlightOn, body cursor].
  const MODE_CASES = [
    ['arrow mode on shows the crosshair', [['annotation-mode', true]], [true, false, true, 'crosshair']],
    ['paint mode on shows the crosshair', [['paint-mode', true]], [false, true, true, 'crosshair']],
    ['the latest mode event decides the pointer, even with the other mode still on',
      [['annotation-mode', true], ['paint-mode', true], ['annotation-mode', false]], [false, true, true, 'none']],
    ['toggle-spotlight flips the spotlight each time',
      [['toggle-spotlight', null], ['toggle-spotlight', null], ['toggle-spotlight', null]], [false, false, false, 'none']],
  ];
  for (const [name, events, [annotation, paint, spotlight, cursor]] of MODE_CASES) {
    test(name, () =>
      withOverlay({}, async ({ bridge, page, state }) => {
        await bridge.emitAll(events);
        const s = await state();
        assert.deepEqual([s.annotationMode, s.paintMode, s.spotlightOn], [annotation, paint, spotlight]);
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), cursor);
      }));
  }
});

describe('local drawing input', () => {
  test('an arrow drag records start, follows moves and is committed at the release', () =>
    withOverlay({}, async ({ bridge, clock, page, state }) => {
      await bridge.emit('annotation-mode', true);
      await page.mouse.move(100, 100);
      await clock.advance(5);
      await page.mouse.down();
      await page.mouse.move(150, 130);
      const dragging = inProgress(await state(), 'arrows');
      assert.deepEqual(dragging, { x1: 100, y1: 100, x2: 150, y2: 130, color: LEFT, bornAt: T0 + 5 });
      await page.mouse.move(300, 100);
      await page.mouse.up();
      const s = await state();
      assert.equal(inProgress(s, 'arrows'), null);
      assert.deepEqual(finished(s, 'arrows'), [{ x1: 100, y1: 100, x2: 300, y2: 100, color: LEFT, bornAt: T0 + 5 }]);
    }));

  // The window takes the pointer before the page hears the mode, so a drag begun at once may
  // reach the page first: the mode then draws from that press, unless it was already released.
  const EARLY_CASES = [
    ['an arrow drag heard before arrow mode', 'annotation-mode', true,
      (s) => assert.deepEqual(finished(s, 'arrows'), [{ x1: 100, y1: 100, x2: 300, y2: 100, color: LEFT, bornAt: T0 + 5 }])],
    ['a paint drag heard before paint mode', 'paint-mode', true, (s) => assert.deepEqual(finished(s, 'strokes'), [{
      points: [{ x: 100, y: 100, t: T0 + 5 }, { x: 150, y: 130, t: T0 + 5 }, { x: 300, y: 100, t: T0 + 5 }],
      color: LEFT,
    }])],
    ['a press released before the mode is heard', 'annotation-mode', false, (s) => {
      assert.deepEqual(finished(s, 'arrows'), []);
      assert.equal(inProgress(s, 'arrows'), null);
    }],
  ];
  for (const [name, mode, heldAcross, check] of EARLY_CASES) {
    test(name, () =>
      withOverlay({}, async ({ bridge, clock, page, state }) => {
        await page.mouse.move(100, 100);
        await clock.advance(5);
        await page.mouse.down();
        await page.mouse.move(150, 130);
        if (!heldAcross) await page.mouse.up();
        await bridge.emit(mode, true);
        await page.mouse.move(300, 100);
        if (heldAcross) await page.mouse.up();
        check(await state());
      }));
  }

  test('a paint drag records every move with its time; paint takes precedence over arrows', () =>
    withOverlay({}, async ({ bridge, clock, page, state }) => {
      await bridge.emitAll([['annotation-mode', true], ['paint-mode', true]]);
      await page.mouse.move(10, 10);
      await page.mouse.down();
      await clock.advance(8);
      await page.mouse.move(20, 10);
      await page.mouse.move(20, 10);
      await clock.advance(8);
      await page.mouse.move(30, 15);
      await page.mouse.up();
      const s = await state();
      assert.equal(inProgress(s, 'arrows'), null);
      assert.deepEqual(finished(s, 'arrows'), []);
      assert.deepEqual(finished(s, 'strokes'), [{
        points: [{ x: 10, y: 10, t: T0 }, { x: 20, y: 10, t: T0 + 8 }, { x: 20, y: 10, t: T0 + 8 }, { x: 30, y: 15, t: T0 + 16 }],
        color: LEFT,
      }]);
    }));

  // Each case: mode, button, expected colour of what it draws.
  const BUTTON_CASES = [
    ['paint-mode', 'right', RIGHT],
    ['paint-mode', 'middle', LEFT],
    ['annotation-mode', 'right', RIGHT],
    ['annotation-mode', 'left', LEFT],
  ];
  for (const [mode, button, colour] of BUTTON_CASES) {
    test(`${mode}: the ${button} button draws in ${colour}`, () =>
      withOverlay({}, async ({ bridge, page, state }) => {
        await bridge.emit(mode, true);
        await page.mouse.move(50, 50);
        await page.mouse.down({ button });
        await page.mouse.move(90, 80);
        await page.mouse.up({ button });
        const s = await state();
        const drawn = mode === 'paint-mode' ? finished(s, 'strokes') : finished(s, 'arrows');
        assert.deepEqual(drawn.map((d) => d.color), [colour]);
      }));
  }

  test('the context menu is cancelled only while a mode is on', () =>
    withOverlay({}, async ({ bridge, page }) => {
      const opens = () => page.evaluate(() => window.dispatchEvent(new MouseEvent('contextmenu', { cancelable: true, button: 2 })));
      const seen = [];
      for (const [event, on] of [[null], ['annotation-mode', true], ['annotation-mode', false], ['paint-mode', true], ['paint-mode', false]]) {
        if (event) await bridge.emit(event, on);
        seen.push(await opens());
      }
      assert.deepEqual(seen, [true, false, true, false, true]);
    }));

  // Each case: mode events before the key, the key, and whether drawings are cleared.
  const KEY_CASES = [
    [[], 'Escape', false],
    [[['annotation-mode', true]], 'Escape', true],
    [[['paint-mode', true]], 'Escape', true],
    [[['paint-mode', true]], 'Enter', false],
  ];
  for (const [events, key, clears] of KEY_CASES) {
    const modes = events.map(([e]) => e).join('+') || 'no mode';
    test(`${key} with ${modes} ${clears ? 'clears' : 'keeps'} arrows and strokes`, () =>
      withOverlay({}, async ({ bridge, page, state }) => {
        await page.evaluate(() => {
          glintdeckTest.addDrawing('arrows', { x1: 0, y1: 0, x2: 50, y2: 50, color: '#ffffff', bornAt: 1 });
          glintdeckTest.addDrawing('strokes', { points: [{ x: 1, y: 1, t: 1 }], color: '#ffffff' });
          glintdeckTest.startDrawing('arrows', { x1: 0, y1: 0, x2: 9, y2: 9, color: '#ffffff', bornAt: 1 });
          glintdeckTest.startDrawing('strokes', { points: [{ x: 2, y: 2, t: 1 }], color: '#ffffff' });
        });
        await bridge.emitAll(events);
        await page.keyboard.press(key);
        const s = await state();
        const counts = [finished(s, 'arrows').length, finished(s, 'strokes').length, inProgress(s, 'arrows') ? 1 : 0, inProgress(s, 'strokes') ? 1 : 0];
        assert.deepEqual(counts, clears ? [0, 0, 0, 0] : [1, 1, 1, 1]);
      }));
  }

  test('arrow mode off mid-drag discards the arrow; paint mode off mid-stroke keeps the stroke', () =>
    withOverlay({}, async ({ bridge, page, state }) => {
      await bridge.emit('annotation-mode', true);
      await page.mouse.move(10, 10);
      await page.mouse.down();
      await page.mouse.move(200, 10);
      await bridge.emit('annotation-mode', false);
      await page.mouse.up();
      let s = await state();
      assert.deepEqual([finished(s, 'arrows'), inProgress(s, 'arrows')], [[], null]);

      await bridge.emit('paint-mode', true);
      await page.mouse.down();
      await page.mouse.move(220, 30);
      await bridge.emit('paint-mode', false);
      s = await state();
      assert.equal(inProgress(s, 'strokes'), null);
      assert.deepEqual(finished(s, 'strokes').map((p) => p.points.map((q) => [q.x, q.y])), [[[200, 10], [220, 30]]]);
      // The release that follows finds nothing in progress and adds nothing.
      await page.mouse.up();
      assert.equal(finished(await state(), 'strokes').length, 1);
    }));

  // The release of a drag and the end of its mode come by different ways, so the release may
  // arrive after the mode's end though it was made before. Where the pointer readings showed the
  // drag's button held, the arrow waits for them. Each case: the button dragged, what follows the
  // mode's end, and whether the arrow is kept.
  const reading = (buttons) => ({ x: 200, y: 10, left: false, right: false, middle: false, ...buttons });
  const LATE_RELEASE_CASES = [
    ['the release arriving after the mode', 'left', [['up']], true],
    ['a reading with the button up', 'left', [['reading', {}]], true],
    ['one reading that may predate the release, then one with it up', 'left', [['reading', { left: true }], ['reading', {}]], true],
    ['two readings with the button still held', 'left', [['reading', { left: true }], ['reading', { left: true }], ['up']], false],
    ['readings with the right button up', 'right', [['reading', { left: true }]], true],
    ['two readings with the right button held', 'right', [['reading', { right: true }], ['reading', { right: true }], ['up']], false],
    ['the mode on again before any reading', 'left', [['mode', true], ['up']], false],
    ['clear-annotations before any reading', 'left', [['clear'], ['reading', {}]], false],
    ['no reading for a quarter of a second', 'left', [['tick', 250], ['reading', {}]], false],
  ];
  for (const [name, button, after, kept] of LATE_RELEASE_CASES) {
    test(`an arrow dragged with the ${button} button when its mode ends, readings having shown it held, then ${name}: ${kept ? 'kept' : 'dropped'}`, () =>
      withOverlay({}, async ({ bridge, clock, page, state }) => {
        await bridge.emit('annotation-mode', true);
        await page.mouse.move(10, 10);
        await page.mouse.down({ button });
        await bridge.emit('mouse-update', reading({ [button]: true }));
        await page.mouse.move(200, 10);
        await bridge.emit('annotation-mode', false);
        assert.notEqual(inProgress(await state(), 'arrows'), null, 'the arrow waits for the readings');
        for (const [step, value] of after) {
          if (step === 'up') await page.mouse.up({ button });
          else if (step === 'reading') await bridge.emit('mouse-update', reading(value));
          else if (step === 'mode') await bridge.emit('annotation-mode', value);
          else if (step === 'tick') await clock.tick(value);
          else await bridge.emit('clear-annotations');
        }
        const s = await state();
        assert.equal(inProgress(s, 'arrows'), null);
        assert.deepEqual(finished(s, 'arrows').map((a) => [a.x1, a.y1, a.x2, a.y2]), kept ? [[10, 10, 200, 10]] : []);
      }));
  }

  test('clear-annotations empties arrows and strokes, finished and in progress', () =>
    withOverlay({}, async ({ bridge, page, state }) => {
      await bridge.emit('paint-mode', true);
      await page.mouse.move(10, 10);
      await page.mouse.down();
      await page.mouse.up();
      await page.mouse.down();
      await bridge.emit('clear-annotations');
      await page.mouse.move(30, 30);
      const s = await state();
      assert.deepEqual([finished(s, 'strokes'), inProgress(s, 'strokes'), finished(s, 'arrows'), inProgress(s, 'arrows')], [[], null, [], null]);
    }));
});

describe('settings messages', () => {
  const SAME = Symbol('unchanged');
  // Each case: messages posted in order, the field read back, its expected value (SAME: as before).
  const CASES = [
    [[{ key: 'radius', value: '200' }], (s) => s.spotlightRadius, 200],
    [[{ key: 'radius', value: ' 75 ' }], (s) => s.spotlightRadius, 75],
    [[{ key: 'radius', value: '200' }, { key: 'radius', value: '60' }], (s) => s.spotlightRadius, 60],
    [[{ key: 'dim', value: '0' }], (s) => s.dimAlpha, 0],
    [[{ key: 'dim', value: '80' }], (s) => s.dimAlpha, 0.8],
    [[{ key: 'blur', value: '100' }], (s) => s.edgeBlur, 1],
    [[{ key: 'leftColor', value: '#ABCDEF' }], (s) => s.clickColors.left, '#ABCDEF'],
    [[{ key: 'rightColor', value: 'red' }], (s) => s.clickColors.right, 'red'],
    [[{ key: 'clickSize', value: '150' }], (s) => s.clickMaxSize, 150],
    [[{ key: 'keysOn', value: false }], (s) => s.keysOn, false],
    [[{ key: 'keysOn', value: 'yes' }], (s) => s.keysOn, true],
    [[{ key: 'keysOn', value: 0 }], (s) => s.keysOn, false],
    [[{ key: 'keysOn', value: 3 }], (s) => s.keysOn, true],
    // Ignored rather than read as a false switch: no value member.
    [[{ key: 'keysOn' }], (s) => s.keysOn, SAME],
    [[{ key: 'keysOn', value: '' }], (s) => s.keysOn, false],
    [[{ key: 'keysFade', value: '500' }], (s) => s.keyFadeMs, 500],
    [[{ key: 'keysPos', value: 'top' }], (s) => s.keysPos, 'top'],
    [[{ key: 'keysPos', value: 'TOP' }], (s) => s.keysPos, 'bottom'],
    [[{ key: 'keysPos', value: 'top' }, { key: 'keysPos', value: 'left' }], (s) => s.keysPos, 'bottom'],
    [[{ key: 'paintWidth', value: '12' }], (s) => s.paintMaxWidth, 12],
    // A value that is not a finite number leaves the field as it was.
    [[{ key: 'radius', value: 'abc' }], (s) => s.spotlightRadius, SAME],
    [[{ key: 'dim', value: '' }], (s) => s.dimAlpha, SAME],
    [[{ key: 'keysFade', value: 'Infinity' }], (s) => s.keyFadeMs, SAME],
    [[{ key: 'clickSize', value: null }], (s) => s.clickMaxSize, SAME],
    [[{ key: 'blur', value: true }], (s) => s.edgeBlur, SAME],
    // A message without a value member is ignored whatever its key.
    [[{ key: 'paintWidth' }], (s) => s.paintMaxWidth, SAME],
    [[{ key: 'leftColor' }], (s) => s.clickColors.left, SAME],
  ];
  test('each key sets its field with its conversion', () =>
    withOverlay({}, async ({ state, settings }) => {
      for (const [messages, read, expected] of CASES) {
        const before = read(await state());
        await settings(messages);
        const after = read(await state());
        assert.equal(after, expected === SAME ? before : expected, JSON.stringify(messages));
      }
    }));

  test('messages without data, without a known key, or not records change nothing', () =>
    withOverlay({}, async ({ state, settings }) => {
      const before = await state();
      await settings([null, undefined, '', 'radius', 42, [], {}, { value: '5' }, { key: 'Radius', value: '5' },
        { key: 'toString', value: '5' }, { key: '__proto__', value: '5' }, { key: 'paintMinWidth', value: '5' }]);
      assert.deepEqual(await state(), before);
    }));
});
