'use strict';
// Reads canvas pixels back at CSS coordinates, whatever the device pixel ratio: the pixel read is
// the backing-store pixel under the CSS point. Values are unpremultiplied 0..255 RGBA.

function readPixels(page, points, selector = 'canvas') {
  return page.evaluate(
    ([sel, list]) => {
      const canvas = document.querySelector(sel);
      const context = canvas.getContext('2d');
      const ratio = canvas.width / canvas.clientWidth;
      return list.map(([x, y]) => {
        const d = context.getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data;
        return { r: d[0], g: d[1], b: d[2], a: d[3] };
      });
    },
    [selector, points]
  );
}

async function readPixel(page, x, y, selector) {
  return (await readPixels(page, [[x, y]], selector))[0];
}

// One row or column of backing-store pixels, for scanning edges; returns the ratio too, so a
// caller can turn device positions back into CSS pixels.
function readLine(page, { x0, y0, length, vertical = false }, selector = 'canvas') {
  return page.evaluate(
    ([sel, a, b, len, down]) => {
      const canvas = document.querySelector(sel);
      const context = canvas.getContext('2d');
      const ratio = canvas.width / canvas.clientWidth;
      const dx = Math.floor(a * ratio);
      const dy = Math.floor(b * ratio);
      const n = Math.round(len * ratio);
      const d = down ? context.getImageData(dx, dy, 1, n).data : context.getImageData(dx, dy, n, 1).data;
      const out = [];
      for (let i = 0; i < n; i++) out.push({ r: d[4 * i], g: d[4 * i + 1], b: d[4 * i + 2], a: d[4 * i + 3] });
      return { ratio, start: down ? dy : dx, pixels: out };
    },
    [selector, x0, y0, length, vertical]
  );
}

module.exports = { readPixels, readPixel, readLine };
