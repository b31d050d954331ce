'use strict';
// Faults the overlay must survive: malformed settings and event payloads, drawing steps that
// throw, and a missing or failing page bridge. After each, frames keep coming and the picture
// is still right, in the default way of painting and in the reference way.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();

const DIM = 140; // 0.55 of 255
const mouse = (x, y, buttons = {}) => ({ x, y, left: false, right: false, middle: false, ...buttons });

// Frames keep coming while something is alive: each one runs the single queued callback and
// queues exactly one more.
async function framesKeepComing(clock, count = 3) {
  for (let i = 0; i < count; i++) {
    const { ran, errors } = await clock.tick(16);
    assert.deepEqual([ran, errors], [1, []]);
    assert.equal(await clock.pending(), 1);
  }
}

for (const [mode, reference] of [['default', false], ['reference', true]]) {
  describe(`${mode} painting`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 900, reference });
    });
    after(() => overlay?.close());

    describe('malformed input', () => {
      test('a burst of malformed payloads and settings leaves a working overlay', async () => {
        await overlay.reset();
        const { bridge, clock, page, settings, state } = overlay;
        await bridge.emit('mouse-update', mouse(400, 300));
        await settings([{ key: 'leftColor', value: '#00ff80' }]);
        await bridge.emitAll([
          ['mouse-update', null],
          ['mouse-update', 'abc'],
          ['mouse-update', 42],
          ['mouse-update', []],
          ['mouse-update', { x: '5', y: null, left: 'yes', right: 1 }],
          ['mouse-update', { x: Number.NaN, y: Number.POSITIVE_INFINITY }],
          // Only x is usable: the cursor moves along x and keeps its y and buttons.
          ['mouse-update', { x: 300 }],
          ['keys-pressed', null],
          ['keys-pressed', {}],
          ['keys-pressed', { keys: 'A' }],
          ['keys-pressed', { keys: [null, 5, { label: 'x' }, 'B'] }],
          ['annotation-mode', null],
          ['annotation-mode', 'true'],
          ['paint-mode', 1],
          ['paint-mode', {}],
          ['toggle-spotlight', { unexpected: true }],
          ['toggle-spotlight', 'again'],
          ['clear-annotations', 'x'],
        ]);
        await settings([
          null, 'junk', 7, { key: 5, value: 1 }, { key: 'radius', value: {} }, { key: 'radius', value: 'abc' },
          { key: 'dim', value: 'NaN' }, { key: 'blur', value: '-Infinity' }, { key: 'clickSize', value: [] },
          { key: 'keysFade', value: undefined }, { key: 'keysPos', value: 5 }, { key: 'leftColor', value: { a: 1 } },
        ]);
        await framesKeepComing(clock);

        const s = await state();
        assert.deepEqual(s.mouse, mouse(300, 300));
        assert.deepEqual(s.clicks, []);
        assert.deepEqual(s.keyChips.map((c) => c.label), ['B']);
        assert.deepEqual([s.annotationMode, s.paintMode, s.spotlightOn], [false, false, true]);
        assert.deepEqual([s.spotlightRadius, s.dimAlpha, s.edgeBlur, s.clickMaxSize, s.keyFadeMs, s.keysPos],
          [130, 0.55, 0.3, 100, 2000, 'bottom']);
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), 'none');

        // The picture: the hole follows the last usable position, a new press pulses in the fallback
        // colour that the unusable colour text gets, and the chip row is drawn.
        await bridge.emitAll([['mouse-update', mouse(600, 600, { left: true })], ['mouse-update', mouse(300, 300)]]);
        await clock.tick(0);
        const [hole, ramp, dimmed, pulse, chip] = await readPixels(page, [[300, 300], [300, 410], [300, 500], [600, 600], [400, 740]]);
        assert.deepEqual([hole.a, dimmed.a], [0, DIM]);
        assert.ok(ramp.a > 0 && ramp.a < DIM, `ramp ${ramp.a}`);
        assert.ok(pulse.r > 200 && pulse.g < 70 && pulse.b > 120, `pulse is pink: ${JSON.stringify(pulse)}`);
        assert.ok(chip.a > 200, `chip drawn: ${JSON.stringify(chip)}`);
        assert.deepEqual(overlay.errors, []);
      });
    });

    describe('a drawing step that throws', () => {
      // Each case: a setting the page accepts but the drawing surface rejects, the step it breaks,
      // and the CSS points whose pixels must still come out right meanwhile.
      const CASES = [
        ['a negative spotlight radius', { key: 'radius', value: '-5' }, 'drawSpotlight'],
        ['a negative edge blur', { key: 'blur', value: '-50' }, 'drawSpotlight'],
        ['a negative pulse size', { key: 'clickSize', value: '-10' }, 'drawClicks'],
      ];
      for (const [name, message, step] of CASES) {
        test(`${name} breaks only ${step}; later steps draw normally and frames continue`, async () => {
          await overlay.reset();
          const { bridge, clock, page, settings } = overlay;
          await page.evaluate(() => {
            glintdeckTest.addDrawing('arrows', { x1: 100, y1: 600, x2: 300, y2: 600, color: '#4cc2ff', bornAt: 1 });
          });
          await bridge.emitAll([
            ['mouse-update', mouse(400, 300)],
            ['mouse-update', mouse(400, 300, { left: true })],
            ['keys-pressed', { keys: ['        '] }],
          ]);
          await settings([message]);
          await framesKeepComing(clock);

          assert.equal(overlay.errors.length, 1, `reported once, not every frame: ${overlay.errors}`);
          assert.match(overlay.errors[0], new RegExp(step));
          const [arrow, chip, pulseCentre] = await readPixels(page, [[200, 622], [400, 740], [400, 300]]);
          assert.ok(arrow.a > 200 && arrow.b > 200 && arrow.r < 120, `arrow drawn over normal compositing: ${JSON.stringify(arrow)}`);
          assert.ok(chip.a > 200, `chip drawn: ${JSON.stringify(chip)}`);
          if (step === 'drawSpotlight') {
            // The pulse still paints over the dimming: compositing went back to normal after the fault.
            // With destination-out left on, the pulse would erase the dimming and leave it black.
            assert.ok(pulseCentre.r > 150 && pulseCentre.a > 200, `pulse: ${JSON.stringify(pulseCentre)}`);
          } else {
            assert.equal(pulseCentre.a, 0, 'the hole is clear: the spotlight step ran');
          }

          // Putting the setting right brings the broken step back at the next frame.
          await settings([{ key: 'radius', value: '130' }, { key: 'blur', value: '30' }, { key: 'clickSize', value: '100' }]);
          await bridge.emitAll([['mouse-update', mouse(400, 300)], ['mouse-update', mouse(400, 300, { left: true })]]);
          await framesKeepComing(clock, 1);
          const [hole, edge, ring] = await readPixels(page, [[400, 380], [400, 480], [400 + 30, 300]]);
          assert.deepEqual([hole.a, edge.a], [0, DIM]);
          assert.ok(ring.a > 200, `a new pulse is drawn: ${JSON.stringify(ring)}`);
        });
      }

      test('a step replaced by one that throws does not stop the frame loop or the steps after it', async () => {
        await overlay.reset();
        const { bridge, clock, page } = overlay;
        await page.evaluate(() => {
          overlayKinds.pulses.draw = () => {
            throw new TypeError('broken pulses');
          };
        });
        await bridge.emit('keys-pressed', { keys: ['        '] });
        await framesKeepComing(clock);
        const [dimmed, chip] = await readPixels(page, [[400, 400], [400, 740]]);
        assert.equal(dimmed.a, DIM);
        assert.ok(chip.a > 200, `chip drawn: ${JSON.stringify(chip)}`);
        assert.equal(overlay.errors.length, 1);
        assert.match(overlay.errors[0], /broken pulses/);
      });
    });

    describe('page bridge', () => {
      test('without a bridge and with the real clock the page paints its default state', async () => {
        const real = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600, bridge: false, clock: false, reference });
        try {
          // Real animation frames: wait until one has painted the dimming.
          await real.page.waitForFunction(
            () => document.getElementById('overlay').getContext('2d').getImageData(300, 300, 1, 1).data[3] > 0,
            null,
            { polling: 50, timeout: 10000 }
          );
          const [corner, far] = await readPixels(real.page, [[5, 5], [300, 300]]);
          assert.deepEqual([corner.a, far.a], [0, DIM]);
          assert.deepEqual(real.errors, []);
        } finally {
          await real.close();
        }
      });

      // A bridge whose listen fails, either way; the page reports it and keeps painting.
      const FAILING = [
        ['rejects', () => { window.glintdeck = { listen: () => Promise.reject('no events here') }; }],
        ['throws', () => { window.glintdeck = { listen: () => { throw new Error('no events here'); } }; }],
      ];
      for (const [how, install] of FAILING) {
        test(`a bridge whose listen ${how} is reported and the overlay still paints`, async () => {
          const failing = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600, bridge: false, reference });
          try {
            await failing.page.addInitScript(install);
            await failing.reset();
            // The first frame paints; then nothing is alive and the default loop rests.
            const { ran, errors } = await failing.clock.tick(16);
            assert.deepEqual([ran, errors], [1, []]);
            assert.equal(await failing.clock.pending(), reference ? 1 : 0);
            const [corner, far] = await readPixels(failing.page, [[5, 5], [300, 300]]);
            assert.deepEqual([corner.a, far.a], [0, DIM]);
            assert.equal(failing.errors.length, 8, 'one report per event: the six specified and keys-down, mouse-wheel');
            assert.ok(failing.errors.every((e) => /no events here/.test(e)), String(failing.errors));
          } finally {
            await failing.close();
          }
        });
      }
    });
  });
}
