'use strict';
// Clicks shown with their modifiers: "Show modifiers at clicks" labels the pulse of a press made
// with Ctrl, Alt, Shift or Super held ("Ctrl+Click"), and "Show clicks among keystrokes" adds a
// chip for each click to the keystroke row, in order with the keys. Both are off by default, and
// off they change nothing. Which keys are held comes from `keys-down` (the key table's labels).
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readPixels } = require('./lib/pixels');

const pages = usePageSuite();

// In the page: keys-down with the held labels, then a press and release of the button at (x, y).
function click(page, { held = [], button = 'left', x = 300, y = 300 }) {
  return page.evaluate(([keys, which, px, py]) => {
    const bridge = window.__fakeBridge;
    bridge.emit('keys-down', { keys });
    bridge.emit('mouse-update', { x: px, y: py, left: false, right: false, middle: false, [which]: true });
    bridge.emit('mouse-update', { x: px, y: py, left: false, right: false, middle: false });
    bridge.emit('keys-down', { keys: [] });
  }, [held, button, x, y]);
}

const pulseLabels = (page) => page.evaluate(() => state.clicks.map((p) => (typeof p.label === 'string' ? p.label : null)));
const chipLabels = (page) => page.evaluate(() => state.keyChips.map((c) => c.label));

describe('clicks shown with their modifiers', () => {
  let overlay;
  before(async () => {
    overlay = await openOverlay(pages.browser, pages.server.origin, { width: 800, height: 600 });
  });
  after(() => overlay?.close());
  const fresh = (settings, body) => async () => {
    await overlay.reset();
    if (settings.length) await overlay.settings(settings);
    await body(overlay);
    assert.deepEqual(overlay.errors, []);
  };

  // [held labels as keys-down has them, button, pulse label]; Option is Alt and ⌘ Super, as in chords.
  const LABELS = [
    [['Ctrl'], 'left', 'Ctrl+Click'],
    [['Shift'], 'right', 'Shift+Right click'],
    [['Ctrl'], 'middle', 'Ctrl+Middle click'],
    [['LOption'], 'left', 'Alt+Click'],
    [['ROption', 'Ctrl'], 'right', 'Ctrl+Alt+Right click'],
    [['\u2318', 'Shift'], 'left', 'Shift+Super+Click'],
    // Only modifiers are ever named: another key held (a letter, a key that could be private) is not.
    [['Ctrl', 'P', 'Space'], 'left', 'Ctrl+Click'],
    [['P'], 'left', null],
    [[], 'right', null],
  ];

  test('off by default: no pulse carries a label and no click makes a chip', fresh([{ key: 'clickMiddle', value: true }], async ({ page }) => {
    for (const [held, button] of LABELS) await click(page, { held, button });
    assert.deepEqual(await pulseLabels(page), LABELS.map(() => null));
    assert.deepEqual(await chipLabels(page), []);
  }));

  test('Show modifiers at clicks: a press made with modifiers held is labelled with them and its button', fresh(
    [{ key: 'clickMiddle', value: true }, { key: 'clickModifiers', value: true }], async ({ page }) => {
      for (const [held, button] of LABELS) await click(page, { held, button });
      assert.deepEqual(await pulseLabels(page), LABELS.map(([, , label]) => label));
      assert.deepEqual(await chipLabels(page), []);
    }));

  test('a labelled pulse draws its chip beside it and fades with the pulse; off, nothing is drawn there', fresh(
    [{ key: 'clickSize', value: '40' }], async ({ page, clock }) => {
      // Spotlight off: every pixel off the pulse and its label is clear.
      await page.evaluate(() => window.__fakeBridge.emit('toggle-spotlight', null));
      // Inside the label's chip (its left edge 18 px right of the pulse, 30 px high) and beyond the pulse.
      const inLabel = [[300 + 18 + 60, 300 + 18 + 15]];
      const read = async () => (await readPixels(page, inLabel))[0].a;
      await click(page, { held: ['Ctrl'] });
      await clock.tick(0);
      assert.equal(await read(), 0, 'off: no label');
      await overlay.settings([{ key: 'clickModifiers', value: true }]);
      await clock.tick(600);
      await click(page, { held: ['Ctrl'] });
      await clock.tick(0);
      const fresh = await read();
      assert.ok(fresh > 150, `the label's chip at ${fresh}`);
      await clock.tick(250);
      const half = await read();
      assert.ok(half > 0 && half < fresh, `fading: ${half} of ${fresh}`);
      await clock.tick(260);
      assert.equal(await read(), 0, 'gone with its pulse');
    }));

  test('Show clicks among keystrokes: a chip for each click, in order with the keys', fresh(
    [{ key: 'keysCombine', value: true }, { key: 'clicksAsKeys', value: true }], async ({ page }) => {
      await page.evaluate(() => {
        const bridge = window.__fakeBridge;
        const keys = (held, pressed) => {
          bridge.emit('keys-down', { keys: held });
          if (pressed) bridge.emit('keys-pressed', { keys: [pressed] });
        };
        keys(['Ctrl'], 'Ctrl');
        keys(['Ctrl', 'C'], 'C');
        keys([]);
        bridge.emit('mouse-update', { x: 100, y: 100, left: true, right: false, middle: false });
        bridge.emit('mouse-update', { x: 100, y: 100, left: false, right: false, middle: false });
        keys(['Ctrl'], 'Ctrl');
        keys(['Ctrl', 'V'], 'V');
        keys([]);
        // Ctrl held through a click only makes no chip of its own at its release.
        keys(['Ctrl'], 'Ctrl');
        bridge.emit('mouse-update', { x: 100, y: 100, left: false, right: true, middle: false });
        bridge.emit('mouse-update', { x: 100, y: 100, left: false, right: false, middle: false });
        keys([]);
        // A middle press makes a chip whether or not middle clicks pulse.
        bridge.emit('mouse-update', { x: 100, y: 100, left: false, right: false, middle: true });
        bridge.emit('mouse-update', { x: 100, y: 100, left: false, right: false, middle: false });
      });
      assert.deepEqual(await chipLabels(page), ['Ctrl+C', 'Click', 'Ctrl+V', 'Ctrl+Right click', 'Middle click']);
      assert.deepEqual(await pulseLabels(page), [null, null], 'pulses unlabelled while their own option is off');
    }));

  test('a click off this overlay\'s surface (on another monitor) makes no chip here', fresh([{ key: 'clicksAsKeys', value: true }], async ({ page }) => {
    await click(page, { x: -200, y: 300 });
    await click(page, { x: 300, y: 900 });
    assert.deepEqual(await chipLabels(page), []);
    await click(page, { x: 0, y: 599 });
    assert.deepEqual(await chipLabels(page), ['Click']);
  }));

  test('with Show keystrokes off, a click makes no chip', fresh([{ key: 'clicksAsKeys', value: true }, { key: 'keysOn', value: false }], async ({ page }) => {
    await click(page, { held: ['Ctrl'] });
    assert.deepEqual(await chipLabels(page), []);
  }));
});

