'use strict';
// What the overlay paints, read back from the canvas at device pixel ratio 1 and 2: spotlight,
// click pulses, arrows, paint strokes and keystroke chips, both in the default way of painting
// (only what changed) and in the reference way (everything every frame). Positions are CSS
// pixels; each sample is the backing-store pixel under the CSS point, and expectations use that
// pixel's centre.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels, readLine } = require('./lib/pixels');

const WIDTH = 800;
const HEIGHT = 900;
const PINK = [255, 61, 167];
const BLUE = [76, 194, 255];
const CHIP_FONT = '600 22px -apple-system, "Segoe UI", system-ui, sans-serif';

const pages = usePageSuite();

// The CSS position of the centre of the backing-store pixel that a CSS point falls in.
const centreOf = (v, ratio) => (Math.floor(v * ratio) + 0.5) / ratio;

// Opacity of the dimming at distance d: clear inside inner × r, full dimAlpha from r, linear between.
function expectedDim(d, { r = 130, dim = 0.55, blur = 0.3 } = {}) {
  const inner = Math.max(0, 1 - blur) * r;
  if (d <= inner) return 0;
  if (d >= r) return dim;
  return (dim * (d - inner)) / (r - inner);
}

// A shape of opacity a drawn over its own glow of opacity g × a (source-over).
const overOwnGlow = (a, g) => a + g * a * (1 - a);

// Colour channels of a faint pixel are coarse: the canvas stores them premultiplied in 8 bits.
function assertColour(px, rgb, message) {
  const tolerance = 3 + 255 / Math.max(px.a, 1);
  for (let i = 0; i < 3; i++) {
    assert.ok(Math.abs([px.r, px.g, px.b][i] - rgb[i]) <= tolerance, `${message}: ${JSON.stringify(px)}`);
  }
}

// Start and end, in CSS pixels, of the runs of pixels that pass keep.
function runs(line, keep) {
  const out = [];
  let start = -1;
  line.pixels.forEach((px, i) => {
    if (keep(px) && start < 0) start = i;
    if (!keep(px) && start >= 0) {
      out.push([(line.start + start) / line.ratio, (line.start + i) / line.ratio]);
      start = -1;
    }
  });
  if (start >= 0) out.push([(line.start + start) / line.ratio, (line.start + line.pixels.length) / line.ratio]);
  return out;
}

// Width in CSS pixels of a horizontal line crossed by a vertical scan: the pixels that are mostly
// opaque. The glow around a stroke lifts its part-covered edge pixels, so this is good to about
// one pixel, which still tells the widths of the speed cases apart.
const WIDTH_TOLERANCE = 1;
async function lineWidthAt(page, x, yFrom, length) {
  const line = await readLine(page, { x0: x, y0: yFrom, length, vertical: true });
  return line.pixels.filter((px) => px.a >= 192).length / line.ratio;
}

for (const [mode, reference] of [['default', false], ['reference', true]]) for (const ratio of [1, 2]) {
  describe(`${mode} painting at device pixel ratio ${ratio}`, () => {
    let overlay;
    before(async () => {
      overlay = await openOverlay(pages.browser, pages.server.origin, { width: WIDTH, height: HEIGHT, ratio, reference });
    });
    after(() => overlay?.close());

    // A fresh page for each test; body gets the overlay, and no page error may have happened.
    const fresh = (body) => async () => {
      await overlay.reset();
      await body(overlay);
      assert.deepEqual(overlay.errors, []);
    };
    const mouseAt = (x, y, buttons = {}) =>
      overlay.bridge.emit('mouse-update', { x, y, left: false, right: false, middle: false, ...buttons });

    describe('spotlight', () => {
      // Samples along both axes from a cursor at (400, 300).
      const DISTANCES = [0, 50, 89, 95, 100, 110, 120, 127, 133, 200, 290];
      const VARIANTS = [
        ['default settings: clear within 91 px, linear ramp to 0.55 at 130 px', [], {}],
        ['edgeBlur 0: a hard-edged hole of exactly the radius', [{ key: 'blur', value: '0' }], { blur: 0 }],
        ['edgeBlur 1: the ramp starts at the centre', [{ key: 'blur', value: '100' }], { blur: 1 }],
        ['dimAlpha 0: no dimming at all', [{ key: 'dim', value: '0' }], { dim: 0 }],
        ['radius 200 and dim 80', [{ key: 'radius', value: '200' }, { key: 'dim', value: '80' }], { r: 200, dim: 0.8 }],
      ];
      for (const [name, messages, params] of VARIANTS) {
        test(name, fresh(async ({ page, clock, settings }) => {
          await settings(messages);
          await mouseAt(400, 300);
          await clock.tick();
          const points = [...DISTANCES.map((d) => [400 + d, 300]), ...DISTANCES.map((d) => [400, 300 - d])];
          const pixels = await readPixels(page, points);
          points.forEach(([x, y], i) => {
            const d = Math.hypot(centreOf(x, ratio) - 400, centreOf(y, ratio) - 300);
            const want = expectedDim(d, params);
            const px = pixels[i];
            assert.ok(Math.abs(px.a / 255 - want) <= 2.5 / 255, `at d=${d.toFixed(2)} alpha ${px.a} want ${(want * 255).toFixed(1)}`);
            if (px.a > 0) assertColour(px, [0, 0, 0], `dimming is black at d=${d}`);
          });
        }));
      }

      test('before any mouse-update the hole is at (0, 0); toggling it off removes the dimming', fresh(async ({ page, clock, bridge }) => {
        await clock.tick();
        const points = [[5, 5], [60, 60], [300, 300], [790, 890]];
        const on = await readPixels(page, points);
        assert.deepEqual(on.map((p) => p.a), [0, 0, 140, 140]);
        await bridge.emit('toggle-spotlight');
        await clock.tick();
        assert.deepEqual((await readPixels(page, points)).map((p) => p.a), [0, 0, 0, 0]);
      }));
    });

    describe('click pulses', () => {
      // age ms, clickMaxSize setting (null: default 100), radius px, fill opacity.
      const CASES = [
        [0, null, 30, 0.55],
        [250, null, 65, 0.275],
        [250, '200', 130, 0.275],
        [400, null, 86, 0.11],
      ];
      for (const [age, size, radius, fill] of CASES) {
        test(`at age ${age} ms${size ? ` and size ${size}` : ''}: radius ${radius}, fill opacity ${fill}`, fresh(async ({ page, clock, bridge, settings }) => {
          await bridge.emit('toggle-spotlight');
          await mouseAt(400, 300, { left: true });
          await clock.advance(age);
          // The size is read every frame, so a change after the press still applies.
          if (size) await settings([{ key: 'clickSize', value: size }]);
          await clock.frame();
          const centre = (await readPixels(page, [[400, 300]]))[0];
          assert.ok(Math.abs(centre.a / 255 - overOwnGlow(fill, 0.6)) <= 2 / 255, `centre alpha ${centre.a}`);
          assertColour(centre, PINK, 'pulse colour');
          // The ring is more opaque than the disc inside it; its middle lies on the radius.
          const line = await readLine(page, { x0: 400, y0: 300, length: radius + 20 });
          const ring = line.pixels
            .map((px, i) => [px.a, (line.start + i + 0.5) / ratio - 400])
            .filter(([a]) => a - centre.a > 20);
          assert.ok(ring.length > 0, 'ring found');
          const middle = ring.reduce((sum, [, d]) => sum + d, 0) / ring.length;
          assert.ok(Math.abs(middle - radius) <= 1, `ring at ${middle}, want ${radius}`);
        }));
      }

      test('a pulse is gone in the first frame at age 500 ms', fresh(async ({ page, clock, bridge, state }) => {
        await bridge.emit('toggle-spotlight');
        await mouseAt(400, 300, { left: true });
        // At 499.9 ms the disc is all but transparent; its ring, at radius 99.99, still shows.
        await clock.tick(499.9);
        assert.equal(await state(() => state.clicks.length), 1);
        assert.ok((await readPixels(page, [[499.5, 300]]))[0].a > 0);
        await clock.tick(0.1);
        assert.equal(await state(() => state.clicks.length), 0);
        assert.equal((await readPixels(page, [[499.5, 300]]))[0].a, 0);
      }));

      // Colour text as set, expected colour of the disc.
      const COLOURS = [
        ['#4cc2ff', BLUE],
        ['4CC2FF', BLUE],
        ['#00Ff80', [0, 255, 128]],
        ['#abc', PINK],
        ['#4cc2ff80', PINK],
        ['blue', PINK],
        ['', PINK],
      ];
      test('pulse colours convert from six hex digits, anything else falls back to pink', fresh(async ({ page, clock, bridge, settings }) => {
        await bridge.emit('toggle-spotlight');
        for (const [i, [text]] of COLOURS.entries()) {
          await settings([{ key: 'rightColor', value: text }]);
          await mouseAt(60 + i * 100, 300, { right: true });
          await mouseAt(60 + i * 100, 300);
        }
        await clock.frame();
        const pixels = await readPixels(page, COLOURS.map((_, i) => [60 + i * 100, 300]));
        COLOURS.forEach(([text, rgb], i) => assertColour(pixels[i], rgb, `colour ${JSON.stringify(text)}`));
      }));

      test('pulses are drawn above the dimming', fresh(async ({ page, clock }) => {
        await mouseAt(400, 300, { left: true });
        await mouseAt(700, 700);
        await clock.tick(0);
        const centre = (await readPixels(page, [[400, 300]]))[0];
        // Dimming 0.55, then the glow 0.33, then the disc 0.55: pink stays bright (red about 206);
        // dimming drawn over the pulse would bring red down to about 93.
        assert.ok(Math.abs(centre.a / 255 - (1 - 0.45 * 0.67 * 0.45)) <= 3 / 255, `alpha ${centre.a}`);
        assert.ok(Math.abs(centre.r - 206) <= 4, JSON.stringify(centre));
      }));
    });

    describe('arrows', () => {
      test('a drag from (100,100) to (300,100) bows down through (200,122) with its head at the end', fresh(async ({ page, clock, bridge }) => {
        await bridge.emitAll([['toggle-spotlight', null], ['annotation-mode', true]]);
        await page.mouse.move(100, 100);
        await page.mouse.down();
        await page.mouse.move(300, 100);
        await page.mouse.up();
        await clock.frame();
        // Head corners (285.70, 116.72) and (278.01, 99.25); probes 3 px inside and outside each
        // corner along the line from the head's centroid.
        const corners = [[285.7, 116.72], [278.01, 99.25]];
        const centroid = [(300 + 285.7 + 278.01) / 3, (100 + 116.72 + 99.25) / 3];
        const probe = ([x, y], k) => {
          const len = Math.hypot(x - centroid[0], y - centroid[1]);
          return [x + (k * (x - centroid[0])) / len, y + (k * (y - centroid[1])) / len];
        };
        const inside = [[200, 122], centroid, ...corners.map((c) => probe(c, -3))];
        const outside = [[200, 100], [200, 133], ...corners.map((c) => probe(c, 3))];
        const pixels = await readPixels(page, [...inside, ...outside]);
        inside.forEach((p, i) => {
          assert.ok(pixels[i].a > 200, `painted at ${p}: ${JSON.stringify(pixels[i])}`);
          assertColour(pixels[i], PINK, `arrow colour at ${p}`);
        });
        outside.forEach((p, i) => {
          const px = pixels[inside.length + i];
          assert.ok(px.a < 40 && px.r < 60, `not painted at ${p}: ${JSON.stringify(px)}`);
        });
      }));

      test('an arrow shorter than 4 px draws nothing; a 4 px one does', fresh(async ({ page, clock, bridge }) => {
        await bridge.emit('toggle-spotlight');
        await page.evaluate(() => {
          glintdeckTest.addDrawing('arrows', { x1: 100, y1: 100, x2: 103.9, y2: 100, color: '#ffffff', bornAt: 1 });
          glintdeckTest.addDrawing('arrows', { x1: 100, y1: 200, x2: 100, y2: 200, color: '#ffffff', bornAt: 1 });
          glintdeckTest.startDrawing('arrows', { x1: 100, y1: 300, x2: 104, y2: 300, color: '#ffffff', bornAt: 1 });
        });
        await clock.frame();
        const around = await readPixels(page, [[102, 100], [100, 200], [102, 300]]);
        assert.deepEqual(around.map((p) => p.a > 0), [false, false, true]);
      }));
    });

    describe('paint strokes', () => {
      // [distance px, time step ms, paintWidth setting or null, expected width px]
      const WIDTHS = [
        [2, 100, null, 8],
        [30, 10, null, 1.5],
        [31, 40, null, 4.75],
        [2, 100, '14', 14],
        // Equal time stamps count as 1 ms apart: 1 px per ms.
        [1, 0, null, 8 - ((1 - 0.05) / 1.45) * 6.5],
      ];
      test('a piece is as wide as its speed gives: slow thick, fast thin', fresh(async ({ page, clock, bridge, settings }) => {
        await bridge.emit('toggle-spotlight');
        for (const [i, [dist, dt, setting]] of WIDTHS.entries()) {
          if (setting) continue;
          await page.evaluate(([x, d, step]) => {
            glintdeckTest.addDrawing('strokes', { color: '#4cc2ff', points: [{ x, y: 200, t: 10 }, { x: x + d, y: 200, t: 10 + step }] });
          }, [100 + i * 100, dist, dt]);
        }
        await clock.frame();
        for (const [i, [dist, , setting, width]] of WIDTHS.entries()) {
          if (setting) continue;
          const got = await lineWidthAt(page, 100 + i * 100 + dist / 2, 180, 40);
          assert.ok(Math.abs(got - width) <= WIDTH_TOLERANCE, `piece ${i}: width ${got}, want ${width}`);
        }
        // A width setting reaches strokes already on screen at the next frame.
        const [dist, , setting, width] = WIDTHS[3];
        await settings([{ key: 'paintWidth', value: setting }]);
        await clock.frame();
        const got = await lineWidthAt(page, 100 + dist / 2, 180, 40);
        assert.ok(Math.abs(got - width) <= WIDTH_TOLERANCE, `after setting: width ${got}, want ${width}`);
      }));

      test('a press and release without movement leaves a dot 3 px across in the stroke colour', fresh(async ({ page, clock, bridge }) => {
        await bridge.emitAll([['toggle-spotlight', null], ['paint-mode', true]]);
        await page.mouse.move(400, 400);
        await page.mouse.down({ button: 'right' });
        await page.mouse.up({ button: 'right' });
        await clock.frame();
        const across = await lineWidthAt(page, 400, 390, 20);
        assert.ok(Math.abs(across - 3) <= WIDTH_TOLERANCE, `dot ${across} px across`);
        const [centre, glow] = await readPixels(page, [[400, 400], [400, 404]]);
        assertColour(centre, BLUE, 'dot colour');
        assert.ok(glow.a > 0 && glow.a < 128, `glow around the dot: ${glow.a}`);
      }));

      test('a stroke of three or more points starts at the middle of its first piece and ends at its last point', fresh(async ({ page, clock, bridge }) => {
        await bridge.emit('toggle-spotlight');
        await page.evaluate(() => {
          glintdeckTest.startDrawing('strokes', {
            color: '#ff3da7',
            points: [{ x: 100, y: 500, t: 0 }, { x: 200, y: 500, t: 1000 }, { x: 300, y: 500, t: 2000 }, { x: 400, y: 500, t: 3000 }],
          });
        });
        await clock.frame();
        const pixels = await readPixels(page, [[130, 500], [160, 500], [250, 500], [398, 500], [420, 500]]);
        assert.deepEqual(pixels.map((p) => p.a >= 128), [false, true, true, true, false]);
      }));
    });

    describe('keystroke chips', () => {
      // A label of spaces leaves the chip's middle free of text, so its fill can be read there.
      const BLANK = '        ';
      // age ms, expected opacity of the chip's middle: fill 0.85 × alpha over its own 0.5 shadow.
      const AGES = [
        [0, overOwnGlow(0.85, 0.5)],
        [1500, overOwnGlow(0.85 * 0.25, 0.5)],
        [1999, overOwnGlow(0.85 * 0.0005, 0.5)],
      ];
      for (const [age, alpha] of AGES) {
        test(`a chip ${age} ms old is drawn at alpha ${(1 - age / 2000).toFixed(4)}`, fresh(async ({ page, clock, bridge }) => {
          await bridge.emitAll([['toggle-spotlight', null], ['keys-pressed', { keys: [BLANK] }]]);
          await clock.tick(age);
          const px = (await readPixels(page, [[WIDTH / 2, HEIGHT - 160]]))[0];
          assert.ok(Math.abs(px.a / 255 - alpha) <= 2 / 255, `alpha ${px.a}, want ${(alpha * 255).toFixed(1)}`);
          if (age < 1999) assertColour(px, [28, 28, 32].map((c) => (c * 0.85 * (1 - age / 2000)) / alpha), 'chip fill');
        }));
      }

      test('a chip is gone at its fade time, and a shorter fade time drops older chips next frame', fresh(async ({ page, clock, bridge, settings, state }) => {
        await bridge.emit('toggle-spotlight');
        await settings([{ key: 'keysFade', value: '5000' }]);
        await bridge.emit('keys-pressed', { keys: ['A'] });
        await clock.advance(600);
        await bridge.emit('keys-pressed', { keys: ['B', 'C'] });
        await clock.tick(400);
        assert.deepEqual(await state(() => state.keyChips.map((c) => c.label)), ['A', 'B', 'C']);
        await settings([{ key: 'keysFade', value: '500' }]);
        await clock.frame();
        assert.deepEqual(await state(() => state.keyChips.map((c) => c.label)), ['B', 'C']);
        await clock.tick(100);
        assert.deepEqual(await state(() => state.keyChips.length), 0);
        assert.equal((await readPixels(page, [[WIDTH / 2, HEIGHT - 160]]))[0].a, 0);
      }));

      // Keys typed while the display is off (a password, say) must not show when it is back on.
      test('chips arriving while the display is off are not kept and do not appear when it is switched on', fresh(async ({ page, clock, bridge, settings, state }) => {
        await bridge.emit('toggle-spotlight');
        await settings([{ key: 'keysOn', value: false }]);
        await bridge.emit('keys-pressed', { keys: [BLANK] });
        await clock.tick(1500);
        assert.equal((await readPixels(page, [[WIDTH / 2, HEIGHT - 160]]))[0].a, 0);
        assert.equal(await state(() => state.keyChips.length), 0);
        await settings([{ key: 'keysOn', value: true }]);
        await clock.frame();
        assert.equal((await readPixels(page, [[WIDTH / 2, HEIGHT - 160]]))[0].a, 0);
        await bridge.emit('keys-pressed', { keys: [BLANK] });
        await clock.tick(1500);
        const px = (await readPixels(page, [[WIDTH / 2, HEIGHT - 160]]))[0];
        assert.ok(Math.abs(px.a / 255 - overOwnGlow(0.85 * 0.25, 0.5)) <= 2 / 255, `a chip typed with the display on fades as always: alpha ${px.a}`);
      }));

      // Seven labels arrive 100 ms apart; position setting; expected row line.
      const LABELS = ['Esc', 'W', 'Shift', '⌘', 'Key1', 'i', 'Space'];
      const ROWS = [['bottom', HEIGHT - 160], ['top', 100]];
      for (const [position, rowLine] of ROWS) {
        test(`seven chips: the newest six in a centred row on the line at ${rowLine} (${position})`, fresh(async ({ page, clock, bridge, settings }) => {
          await bridge.emit('toggle-spotlight');
          await settings([{ key: 'keysPos', value: position }]);
          for (const label of LABELS) {
            await bridge.emit('keys-pressed', { keys: [label] });
            await clock.advance(100);
          }
          await clock.frame();
          const widths = await page.evaluate(([font, labels]) => {
            const probe = document.createElement('canvas').getContext('2d');
            probe.font = font;
            return labels.map((l) => probe.measureText(l).width + 28);
          }, [CHIP_FONT, LABELS.slice(1)]);
          let x = (WIDTH - (widths.reduce((a, b) => a + b, 0) + 6 * 5)) / 2;
          const expected = widths.map((w) => {
            const box = [x, x + w];
            x += w + 6;
            return box;
          });
          // Chip pixels are grey to white; between chips there is only the black shadow.
          const row = runs(await readLine(page, { x0: 0, y0: rowLine, length: WIDTH }), (px) => px.r >= 4 && px.a >= 20);
          assert.equal(row.length, 6, JSON.stringify(row));
          row.forEach(([start, end], i) => {
            assert.ok(Math.abs(start - expected[i][0]) <= 1.5 && Math.abs(end - expected[i][1]) <= 1.5,
              `chip ${i} spans ${start}..${end}, want ${expected[i].map((v) => v.toFixed(1))}`);
          });
          const column = runs(await readLine(page, { x0: (expected[0][0] + expected[0][1]) / 2, y0: 0, length: HEIGHT, vertical: true }),
            (px) => px.r >= 4 && px.a >= 20);
          assert.equal(column.length, 1);
          assert.ok(Math.abs(column[0][0] - (rowLine - 22)) <= 1.5 && Math.abs(column[0][1] - (rowLine + 22)) <= 1.5,
            `chip spans ${column[0]} vertically`);
        }));
      }
    });
  });
}
