'use strict';
// "Chip size" scales the keystroke chips as a whole about their row's centre line: at 200 % a
// chip is twice as tall and as wide as at 100 %, at 50 % half, and 100 % draws exactly the chips
// drawn before the setting existed (the pixel and identity tests hold them there).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openOverlay } = require('./lib/overlay_harness');
const { readLine } = require('./lib/pixels');

const pages = usePageSuite();
const WIDTH = 800;
const HEIGHT = 600;
const ROW_Y = HEIGHT - 160;
// Spaces: the chip's body can be read without its text in the way.
const BLANK = '        ';

// The runs of the chip's body (fill over its own shadow, far above the shadow alone) across and
// down through the middle of the row.
async function chipBox(overlay, size) {
  await overlay.reset();
  await overlay.bridge.emit('toggle-spotlight');
  if (size !== null) await overlay.settings([{ key: 'chipSize', value: size }]);
  await overlay.bridge.emit('keys-pressed', { keys: [BLANK] });
  await overlay.clock.tick(16);
  const run = (line) => {
    const inside = line.pixels.map((p, i) => (p.a > 200 ? i : -1)).filter((i) => i >= 0);
    return { from: line.start + inside[0], to: line.start + inside.at(-1) + 1 };
  };
  const across = run(await readLine(overlay.page, { x0: 0, y0: ROW_Y, length: WIDTH }, '#overlay'));
  const down = run(await readLine(overlay.page, { x0: WIDTH / 2, y0: ROW_Y - 150, length: 300, vertical: true }, '#overlay'));
  assert.deepEqual(overlay.errors, []);
  return { width: across.to - across.from, height: down.to - down.from, centreX: (across.from + across.to) / 2, centreY: (down.from + down.to) / 2 };
}

test('chip size scales a chip\'s width and height about the row\'s centre line', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin, { width: WIDTH, height: HEIGHT });
  try {
    const untouched = await chipBox(overlay, null);
    const normal = await chipBox(overlay, '100');
    assert.deepEqual(normal, untouched, '100 % is the size it always had');
    assert.ok(Math.abs(normal.height - 44) <= 1, `height at 100 %: ${normal.height}`);
    for (const [size, k] of [['50', 0.5], ['200', 2], ['150', 1.5]]) {
      const scaled = await chipBox(overlay, size);
      assert.ok(Math.abs(scaled.height - normal.height * k) <= 1.5, `${size} %: height ${scaled.height} for ${normal.height * k}`);
      assert.ok(Math.abs(scaled.width - normal.width * k) <= 2, `${size} %: width ${scaled.width} for ${normal.width * k}`);
      assert.ok(Math.abs(scaled.centreX - normal.centreX) <= 1, `${size} %: centred across`);
      assert.ok(Math.abs(scaled.centreY - normal.centreY) <= 1, `${size} %: on the same centre line`);
    }
  } finally {
    await overlay.close();
  }
});

test('the row of several chips keeps its proportions: gaps and paddings scale with the text', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin, { width: WIDTH, height: HEIGHT });
  const edges = async (size) => {
    await overlay.reset();
    await overlay.bridge.emit('toggle-spotlight');
    await overlay.settings([{ key: 'chipSize', value: size }]);
    await overlay.bridge.emit('keys-pressed', { keys: [BLANK, BLANK, BLANK] });
    await overlay.clock.tick(16);
    // The chips' edges along the row's centre line: where the body starts and ends.
    const line = await readLine(overlay.page, { x0: 0, y0: ROW_Y, length: WIDTH }, '#overlay');
    const body = line.pixels.map((p) => p.a > 200);
    const out = [];
    body.forEach((inside, i) => { if (inside !== (body[i - 1] ?? false)) out.push(i - WIDTH / 2); });
    return out;
  };
  try {
    const normal = await edges('100');
    const double = await edges('200');
    assert.equal(normal.length, 6, `three chips: ${normal}`);
    assert.equal(double.length, 6, `three chips: ${double}`);
    double.forEach((edge, i) => assert.ok(Math.abs(edge - 2 * normal[i]) <= 2, `edge ${i}: ${edge} for ${2 * normal[i]}`));
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});
