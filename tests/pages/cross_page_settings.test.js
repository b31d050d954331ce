'use strict';
// The settings page and the overlay page side by side on one origin, in one browser context, as
// the program shows them: a slider moved on one changes the other's state and, from its next
// frame, its pixels. The overlay runs on a fake clock, so a frame happens only when asked for.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');
const { stateDefaults } = require('../lib/settings_schema');

const pages = usePageSuite();

const CURSOR = { x: 400, y: 300 };
// Probes on a horizontal line through the cursor, at these distances from it. With the default
// edge softness (30 %) a radius r is fully clear out to 0.7 r and fully dimmed beyond r.
const DISTANCES = [60, 150, 260];
const points = () => DISTANCES.map((d) => [CURSOR.x + d, CURSOR.y]);

// Alpha of the dimming at each probe: 'clear' (hole), 'dim' (55 % black) or the raw value.
async function dimming(page) {
  const pixels = await readPixels(page, points(), '#overlay');
  return pixels.map(({ a }) => (a === 0 ? 'clear' : Math.abs(a - 140) <= 2 ? 'dim' : a));
}

test('moving the radius slider resizes the overlay spotlight at the next frame', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  try {
    assert.equal(await overlay.bridge.emit('mouse-update', { ...CURSOR, left: false, right: false, middle: false }), 1);
    await overlay.clock.tick(16);
    assert.deepEqual(await dimming(overlay.page), ['clear', 'dim', 'dim'], 'default radius 130');

    const settings = await overlay.context.newPage();
    const settingsErrors = [];
    settings.on('pageerror', (e) => settingsErrors.push(String(e)));
    await settings.goto(`${pages.server.origin}/settings.html`);

    // [slider value, probes before the next frame, probes after it]
    const STEPS = [
      ['250', ['clear', 'dim', 'dim'], ['clear', 'clear', 'dim']],
      ['41', ['clear', 'clear', 'dim'], ['dim', 'dim', 'dim']],
      ['100', ['dim', 'dim', 'dim'], ['clear', 'dim', 'dim']],
    ];
    for (const [value, before_, after_] of STEPS) {
      await settings.fill('#radius', value);
      // The overlay's own animation frames are faked, so poll on a timer instead.
      await overlay.page.waitForFunction((r) => state.spotlightRadius === r, Number(value), { polling: 20 });
      assert.deepEqual(await dimming(overlay.page), before_, `radius ${value}: the canvas waits for a frame`);
      const frame = await overlay.clock.tick(16);
      assert.deepEqual(frame.errors, []);
      assert.deepEqual(await dimming(overlay.page), after_, `radius ${value}: after one frame`);
    }

    assert.deepEqual(settingsErrors, []);
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});

test('loading the settings page brings every tuned overlay field back to the defaults', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  const tuned = () =>
    overlay.state(() => ({
      spotlightRadius: state.spotlightRadius,
      dimAlpha: state.dimAlpha,
      edgeBlur: state.edgeBlur,
      clickColors: state.clickColors,
      clickMaxSize: state.clickMaxSize,
      keysOn: state.keysOn,
      keyFadeMs: state.keyFadeMs,
      keysPos: state.keysPos,
      paintMaxWidth: state.paintMaxWidth,
    }));
  const all = stateDefaults();
  const DEFAULTS = Object.fromEntries(['spotlightRadius', 'dimAlpha', 'edgeBlur', 'clickColors', 'clickMaxSize', 'keysOn',
    'keyFadeMs', 'keysPos', 'paintMaxWidth'].map((field) => [field, all[field]]));
  try {
    await overlay.settings([
      { key: 'radius', value: '77' },
      { key: 'dim', value: '10' },
      { key: 'blur', value: '90' },
      { key: 'leftColor', value: '#010203' },
      { key: 'rightColor', value: '#040506' },
      { key: 'clickSize', value: '44' },
      { key: 'keysOn', value: false },
      { key: 'keysFade', value: '700' },
      { key: 'keysPos', value: 'top' },
      { key: 'paintWidth', value: '15' },
    ]);
    const changed = await tuned();
    for (const field of Object.keys(DEFAULTS)) {
      assert.notDeepEqual(changed[field], DEFAULTS[field], `${field} was tuned away first`);
    }

    const settings = await overlay.context.newPage();
    await settings.goto(`${pages.server.origin}/settings.html`);
    // paintWidth is bound last, so once it is back every earlier message has arrived too.
    await overlay.page.waitForFunction(() => state.paintMaxWidth === 8, null, { polling: 20 });
    assert.deepEqual(await tuned(), DEFAULTS);
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});

test('after a reload of the settings page the overlay follows its boxes again, the added options too', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  const options = () => overlay.state(() => ({
    keysCombine: state.keysCombine, clickMiddle: state.clickMiddle, showWheel: state.showWheel,
    clickColors: state.clickColors, spotlightRadius: state.spotlightRadius,
  }));
  try {
    const settings = await overlay.context.newPage();
    await settings.goto(`${pages.server.origin}/settings.html`);
    for (const [tab, box] of [['keys', 'keysCombine'], ['clicks', 'clickMiddle'], ['clicks', 'showWheel']]) {
      await settings.click(`.tabs .tab[data-tab="${tab}"]`);
      await settings.check(`#${box}`);
    }
    await settings.fill('#clickColorMiddle', '#00ff00');
    await settings.click('.tabs .tab[data-tab="spotlight"]');
    await settings.fill('#radius', '200');
    await overlay.page.waitForFunction(() => state.keysCombine && state.clickMiddle && state.showWheel &&
      state.clickColors.middle === '#00ff00' && state.spotlightRadius === 200, null, { polling: 20 });

    await settings.reload();
    const shown = await settings.evaluate(() => ({
      keysCombine: document.getElementById('keysCombine').checked,
      clickMiddle: document.getElementById('clickMiddle').checked,
      showWheel: document.getElementById('showWheel').checked,
      clickColorMiddle: document.getElementById('clickColorMiddle').value,
      radius: Number(document.getElementById('radius').value),
    }));
    // The added controls are bound after the ten, so once the last of them agrees every message
    // of the reload has arrived.
    await overlay.page.waitForFunction((want) => state.keysCombine === want, shown.keysCombine, { polling: 20 });
    assert.deepEqual(await options(), {
      keysCombine: shown.keysCombine, clickMiddle: shown.clickMiddle, showWheel: shown.showWheel,
      clickColors: { left: '#ff3da7', right: '#4cc2ff', middle: shown.clickColorMiddle }, spotlightRadius: shown.radius,
    });
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});
