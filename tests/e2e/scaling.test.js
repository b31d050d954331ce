'use strict';
// The overlay on scaled screens, set the two ways users set them: the X11 way (Xft.dpi in the root
// window's resources, loaded before the program starts) and Qt's own QT_SCALE_FACTOR. Everything
// the overlay draws must land under the pointer, in device pixels read from root screenshots.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop } = require('../lib/desktop');
const { startOverlay, checkOverlayCovers } = require('./lib/scene');

const cases = [
  { name: 'Xft.dpi 192', size: [2880, 1800], dpi: 192, scale: 2 },
  { name: 'Xft.dpi 144', size: [2160, 1350], dpi: 144, scale: 1.5 },
  { name: 'QT_SCALE_FACTOR=2', size: [2880, 1800], env: { QT_SCALE_FACTOR: '2' }, scale: 2 },
];

for (const c of cases) {
  describe(`at ${c.name} on ${c.size.join('x')}`, () => {
    let desktop;
    useDesktop({ size: c.size, dpi: c.dpi }, (started) => (desktop = started));

    test('the overlay covers the screen and draws where the pointer is', async () => {
      const [width, height] = c.size;
      const app = await startOverlay(desktop, { pointer: [width - 100, height - 100], env: c.env });
      assert.match(app.stderr, new RegExp(`monitor: pos=\\(0,0\\) size=\\(${width}x${height}\\) scale=${c.scale}\\n`));
      assert.match(app.stderr, new RegExp(`mouse thread up, scale=${c.scale}\\n`));
      assert.doesNotMatch(app.stderr, /qt\.webenginecontext/, "the web engine's start-up report stays quiet");
      await checkOverlayCovers(desktop, { left: 0, top: 0, width, height, scale: c.scale });
      assert.ok(app.running);
    });
  });
}
