'use strict';
// The default frame loop rests when nothing can change: after a frame in which nothing is alive it
// requests no further animation frame, and each input that can change the picture requests one
// from inside its own handler. With the fake clock, "pending" is the number of requested frames
// not yet run: 0 is at rest. Bad input and faults must neither keep the loop from waking nor leave
// it spinning at rest.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();
const mouse = (x, y, buttons = {}) => ({ x, y, left: false, right: false, middle: false, ...buttons });
const DIM = 140;

// Runs frames 16 ms apart until the loop rests; resolves to the number of frames it took.
async function untilRest(clock, limit = 400) {
  for (let i = 0; i < limit; i++) {
    if ((await clock.pending()) === 0) return i;
    const { errors } = await clock.tick(16);
    assert.deepEqual(errors, []);
  }
  throw new Error(`still running after ${limit} frames`);
}

// Counts the animation frames the page requests from here on.
function countRequests(page) {
  return page.evaluate(() => {
    const request = window.requestAnimationFrame;
    window.__requests = 0;
    window.requestAnimationFrame = (callback) => {
      window.__requests++;
      return request(callback);
    };
  });
}
const requests = (page) => page.evaluate(() => window.__requests);

// In the page: fires native events through the fake bridge and returns the frames pending after.
function emitInPage(page, pairs) {
  return page.evaluate((list) => {
    for (const [event, payload] of list) window.__fakeBridge.emit(event, payload);
    return window.__fakeClock.pending();
  }, pairs);
}

// In the page: dispatches a window event as the browser would.
function dispatchInPage(page, type, init) {
  return page.evaluate(([t, i]) => {
    const Kind = t.startsWith('key') ? KeyboardEvent : t === 'resize' ? Event : MouseEvent;
    window.dispatchEvent(new Kind(t, { bubbles: true, cancelable: true, ...i }));
    return window.__fakeClock.pending();
  }, [type, init]);
}

describe('the default loop', () => {
  let overlay;
  before(async () => {
    overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 900 });
  });
  after(() => overlay?.close());
  const fresh = (body) => async () => {
    await overlay.reset();
    await body(overlay);
    assert.deepEqual(overlay.errors, []);
  };

  test('rests after the first frame when nothing is alive, and the picture is the default one', fresh(async ({ clock, page }) => {
    assert.equal(await clock.pending(), 1, 'the first frame is requested at load');
    await clock.tick();
    assert.equal(await clock.pending(), 0);
    const [corner, far] = await readPixels(page, [[5, 5], [300, 300]]);
    assert.deepEqual([corner.a, far.a], [0, DIM]);
    // Time passing at rest runs nothing.
    await clock.advance(60000);
    assert.equal((await clock.frame()).ran, 0);
  }));

  // Each case: what makes something alive, how long it keeps the loop running (ms), and how it
  // ends (null: by time alone).
  const ALIVE = [
    ['a pulse', [['mouse-update', mouse(200, 200)], ['mouse-update', mouse(200, 200, { left: true })]], 500, null],
    ['chips on display', [['keys-pressed', { keys: ['A', 'B'] }]], 2000, null],
    ['an arrow being dragged', [['annotation-mode', true]], 5000, 'release'],
    ['a stroke being painted', [['paint-mode', true]], 5000, 'release'],
  ];
  for (const [name, events, lifeMs, end] of ALIVE) {
    test(`${name} keeps the loop running, then it rests`, fresh(async ({ clock, page }) => {
      await clock.tick();
      await emitInPage(page, events);
      if (end === 'release') {
        await dispatchInPage(page, 'mousedown', { clientX: 100, clientY: 100, button: 0 });
        await dispatchInPage(page, 'mousemove', { clientX: 300, clientY: 200, button: 0 });
      }
      for (let t = 0; t < lifeMs - 40; t += 100) {
        await clock.tick(100 - (t === 0 ? 60 : 0));
        assert.equal(await clock.pending(), 1, `running at ${t} ms`);
      }
      if (end === 'release') assert.equal(await dispatchInPage(page, 'mouseup', { clientX: 300, clientY: 200, button: 0 }), 1);
      await clock.tick(100);
      assert.equal(await untilRest(clock), 0, 'rests after the frame that drew its end');
    }));
  }

  // A click on another monitor reaches this page as a press far off its surface.
  test('a pulse that misses the surface keeps no frames coming, and such pulses do not pile up', fresh(async ({ clock, page }) => {
    await emitInPage(page, [['mouse-update', mouse(-400, 300)]]);
    await untilRest(clock);
    for (let i = 0; i < 40; i++) {
      await emitInPage(page, [['mouse-update', mouse(-400, 300, { left: true })], ['mouse-update', mouse(-400, 300)]]);
      assert.equal(await untilRest(clock), 1, `click ${i}: the frame the press woke, then rest`);
      await clock.advance(100);
    }
    // Five live at most, 100 ms apart in a life of 500 ms, and the newest.
    assert.ok((await page.evaluate(() => glintdeckTest.read().clicks.length)) <= 6);
    // One reaching the surface by its glow keeps the loop running as any pulse does.
    await emitInPage(page, [['mouse-update', mouse(-130, 300, { left: true })]]);
    await clock.tick(200);
    assert.equal(await clock.pending(), 1);
  }));

  test('chips recorded while the chip display is off do not keep it running', fresh(async ({ clock, page, settings }) => {
    await settings([{ key: 'keysOn', value: false }]);
    await emitInPage(page, [['keys-pressed', { keys: ['A'] }]]);
    await clock.tick();
    assert.equal(await clock.pending(), 0);
  }));

  // Each case: an input, done while the loop rests (after an optional setup), that can change the
  // picture and so must request a frame from inside its handler.
  const WAKES = [
    ['a mouse-update that moves the cursor', (p) => emitInPage(p, [['mouse-update', mouse(10, 0)]])],
    ['a mouse-update that only changes a button', (p) => emitInPage(p, [['mouse-update', mouse(0, 0, { middle: true })]])],
    // The hole (radius 130) leaves the 800 x 900 surface, or comes onto it from far off it.
    ['a mouse-update that moves the hole off the surface', (p) => emitInPage(p, [['mouse-update', mouse(-400, 300)]]), [['mouse-update', mouse(400, 300)]]],
    ['a mouse-update that brings the hole onto the surface', (p) => emitInPage(p, [['mouse-update', mouse(-100, 300)]]), [['mouse-update', mouse(-400, 300)]]],
    ['a button pressed off the surface', (p) => emitInPage(p, [['mouse-update', mouse(-400, 300, { left: true })]]), [['mouse-update', mouse(-400, 300)]]],
    ['keys-pressed', (p) => emitInPage(p, [['keys-pressed', { keys: ['A'] }]])],
    ['toggle-spotlight', (p) => emitInPage(p, [['toggle-spotlight', null]])],
    ['annotation-mode', (p) => emitInPage(p, [['annotation-mode', true]])],
    ['paint-mode', (p) => emitInPage(p, [['paint-mode', false]])],
    ['clear-annotations', (p) => emitInPage(p, [['clear-annotations', null]])],
    ['a settings message', async (p, o) => {
      await o.settings([{ key: 'radius', value: '200' }]);
      return o.clock.pending();
    }],
    ['a press in a drawing mode', (p) => dispatchInPage(p, 'mousedown', { clientX: 5, clientY: 5, button: 0 }), [['paint-mode', true]]],
    ['Escape in a drawing mode', (p) => dispatchInPage(p, 'keydown', { key: 'Escape' }), [['annotation-mode', true]]],
    ['a resize', (p) => dispatchInPage(p, 'resize', {})],
    ['a drawing added through the test hook', (p) => p.evaluate(() => {
      glintdeckTest.addDrawing('arrows', { x1: 100, y1: 600, x2: 300, y2: 600, color: '#4cc2ff', bornAt: 1 });
      return window.__fakeClock.pending();
    })],
    ['a direct call of drawFrame()', (p) => p.evaluate(() => {
      drawFrame();
      return window.__fakeClock.pending();
    })],
  ];
  for (const [name, act, setup] of WAKES) {
    test(`${name} wakes the resting loop at once`, fresh(async (o) => {
      if (setup) await emitInPage(o.page, setup);
      await o.clock.tick();
      assert.equal(await o.clock.pending(), 0);
      assert.equal(await act(o.page, o), 1, 'a frame is requested inside the handler');
      const { ran } = await o.clock.tick();
      assert.equal(ran, 1);
    }));
  }

  // The pointer on another monitor, as this overlay's page hears it: moves whose hole meets the
  // 800 x 900 surface neither before nor after them, on every side of it and across it.
  const AWAY = [[-400, 300], [-300, 700], [1000, 450], [400, -200], [400, 1100], [-1000, -1000], [2000, 2000], [950, 1050]];

  // Inputs that change no pixel: the loop stays at rest (after the optional setup and a frame).
  const STILL = [
    ['mouse-updates whose hole stays off the surface', (p) => emitInPage(p, AWAY.map(([x, y]) => ['mouse-update', mouse(x, y)])), [['mouse-update', mouse(-400, 300)]]],
    ['cursor moves across the surface with the spotlight off', (p) => emitInPage(p, [[400, 300], [10, 10], [790, 890], [-400, 300]].map(([x, y]) => ['mouse-update', mouse(x, y)])), [['toggle-spotlight', null]]],
    ['a repeated mouse-update', (p) => emitInPage(p, [['mouse-update', mouse(0, 0)]])],
    ['malformed mouse-updates', (p) => emitInPage(p, [['mouse-update', null], ['mouse-update', 'abc'], ['mouse-update', { x: Number.NaN }], ['mouse-update', []]])],
    ['keys-pressed without a label', (p) => emitInPage(p, [['keys-pressed', { keys: [5, null] }], ['keys-pressed', 'A']])],
    ['mode events that are not booleans', (p) => emitInPage(p, [['annotation-mode', 'true'], ['paint-mode', 1]])],
    ['settings messages that are ignored', async (p, o) => {
      await o.settings([null, 'junk', { key: 'nope', value: 1 }, { key: 'radius' }]);
      return o.clock.pending();
    }],
    ['pointer input without a drawing mode', async (p) => {
      await dispatchInPage(p, 'mousedown', { clientX: 5, clientY: 5, button: 0 });
      await dispatchInPage(p, 'mousemove', { clientX: 50, clientY: 5, button: 0 });
      return dispatchInPage(p, 'mouseup', { clientX: 50, clientY: 5, button: 0 });
    }],
    ['Escape without a drawing mode', (p) => dispatchInPage(p, 'keydown', { key: 'Escape' })],
  ];
  for (const [name, act, setup] of STILL) {
    test(`${name} leave the loop at rest`, fresh(async (o) => {
      if (setup) await emitInPage(o.page, setup);
      await o.clock.tick();
      await countRequests(o.page);
      assert.equal(await act(o.page, o), 0);
      assert.equal(await requests(o.page), 0);
    }));
  }

  test('1,000 identical or malformed mouse-updates request no frame at rest and one at most while awake', fresh(async ({ clock, page }) => {
    await emitInPage(page, [['mouse-update', mouse(400, 300)]]);
    await clock.tick();
    await countRequests(page);
    const burst = (payload) => Array.from({ length: 1000 }, () => ['mouse-update', payload]);
    assert.equal(await emitInPage(page, burst(mouse(400, 300))), 0);
    assert.equal(await emitInPage(page, burst({ x: 'x', y: null, left: 'yes' })), 0);
    assert.equal(await requests(page), 0);
    // Awake for a pulse: the burst adds no request to the one already made.
    await emitInPage(page, [['mouse-update', mouse(400, 300, { left: true })]]);
    await emitInPage(page, burst(mouse(400, 300, { left: true })));
    assert.deepEqual([await clock.pending(), await requests(page)], [1, 1]);
    // A real move after the bursts still wakes the loop, which rests again afterwards.
    await clock.tick(600);
    assert.equal(await untilRest(clock), 0);
    assert.equal(await emitInPage(page, [['mouse-update', mouse(500, 300)]]), 1);
    await clock.tick();
    assert.equal(await clock.pending(), 0);
    const [hole] = await readPixels(page, [[500, 300]]);
    assert.equal(hole.a, 0, 'the frame after the wake drew the moved spotlight');
  }));

  test('a settings storm of 100 messages a second for 10 s wakes every frame it touches and rests after it', fresh(async ({ clock, page }) => {
    await clock.tick();
    const result = await page.evaluate(async () => {
      const clockIn = window.__fakeClock;
      const sender = new BroadcastChannel('halocast-settings');
      const probe = new BroadcastChannel('halocast-settings');
      let delivered = null;
      probe.onmessage = () => delivered && delivered();
      let requestsMade = 0;
      const request = window.requestAnimationFrame;
      window.requestAnimationFrame = (callback) => {
        requestsMade++;
        return request(callback);
      };
      let asleepAfterMessage = 0;
      let framesRun = 0;
      let nextFrame = 16;
      for (let t = 0; t < 10000; t += 10) {
        await new Promise((resolve) => {
          delivered = resolve;
          sender.postMessage({ key: 'radius', value: String(100 + (t / 10) % 100) });
        });
        if (clockIn.pending() !== 1) asleepAfterMessage++;
        clockIn.advance(10);
        if (t + 10 >= nextFrame) {
          framesRun += clockIn.frame().ran;
          nextFrame += 16;
        }
      }
      sender.close();
      probe.close();
      return { asleepAfterMessage, framesRun, requestsMade };
    });
    assert.equal(result.asleepAfterMessage, 0, 'every message woke the loop');
    // One request per frame at most: no spinning, however many messages arrive between frames.
    assert.ok(result.framesRun >= 600 && result.requestsMade <= result.framesRun + 1, JSON.stringify(result));
    await clock.tick();
    assert.equal(await untilRest(clock), 0, 'at rest after the storm');
  }));

  // A drawing step that throws on every frame: while its items are alive by their age the loop
  // runs; once they are past it the loop rests although the step never dropped them; an input
  // still wakes it.
  // Each case: the step, its kind, the events that give it items, and their life.
  const THROWING = [
    ['drawClicks', 'pulses', [['mouse-update', mouse(200, 200)], ['mouse-update', mouse(200, 200, { right: true })]], 500],
    ['drawKeystrokes', 'chips', [['keys-pressed', { keys: ['A'] }]], 2000],
  ];
  for (const [step, kind, events, lifeMs] of THROWING) {
    test(`a ${step} that throws neither stops the loop from waking nor keeps it spinning`, async () => {
      await overlay.reset();
      const { clock, page } = overlay;
      await clock.tick();
      await page.evaluate(([name, k]) => {
        overlayKinds[k].draw = () => {
          throw new Error(`broken ${name}`);
        };
      }, [step, kind]);
      await emitInPage(page, events);
      await clock.tick(lifeMs - 100);
      assert.equal(await clock.pending(), 1, 'running while the items are young');
      await clock.tick(200);
      assert.equal(await untilRest(clock), 0, 'resting once they are past their age');
      assert.equal(await emitInPage(page, [['mouse-update', mouse(600, 600)]]), 1, 'an input wakes it');
      await clock.tick();
      const [hole] = await readPixels(page, [[600, 600]]);
      assert.equal(hole.a, 0, 'the steps that work still draw');
      assert.equal(await clock.pending(), 0);
      assert.equal(overlay.errors.length, 1, String(overlay.errors));
      assert.match(overlay.errors[0], new RegExp(`broken ${step}`));
    });
  }
});
