'use strict';
// A capture of the screen (x11_capture.js, or a rig's own tool), its pixels read on demand.
const fs = require('node:fs');
const { PNG } = require('pngjs');

// A root window capture. Pixels are read straight from the capture on demand: decoding a whole
// screen takes longer than some of what the tests look at lives.
class Screenshot {
  constructor({ width, height, pixel, region }) {
    this.width = width;
    this.height = height;
    this.region = region || { x: 0, y: 0, width, height };
    this.read = pixel;
  }
  pixel(x, y) {
    return this.read(Math.round(x), Math.round(y));
  }
  // Mean of one channel over a square, to read colours without caring about one pixel's dither.
  mean(x, y, half = 2, channel = 0) {
    let sum = 0;
    let n = 0;
    for (let yy = y - half; yy <= y + half; yy++)
      for (let xx = x - half; xx <= x + half; xx++) {
        const { x: left, y: top, width, height } = this.region;
        if (xx < left || yy < top || xx >= left + width || yy >= top + height) continue;
        sum += this.pixel(xx, yy)[channel];
        n++;
      }
    return sum / n;
  }
  save(file) {
    const { x: left, y: top, width, height } = this.region;
    const png = new PNG({ width, height });
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const [r, g, b] = this.pixel(left + x, top + y);
        const o = (y * width + x) * 4;
        png.data[o] = r;
        png.data[o + 1] = g;
        png.data[o + 2] = b;
        png.data[o + 3] = 255;
      }
    fs.writeFileSync(file, PNG.sync.write(png));
  }
  // A whole-output capture in PNG form, as the Wayland desktops' own screenshot tools give it.
  static fromPng(buffer) {
    const png = PNG.sync.read(buffer);
    return new Screenshot({
      width: png.width,
      height: png.height,
      pixel: (x, y) => {
        const o = (y * png.width + x) * 4;
        return [png.data[o], png.data[o + 1], png.data[o + 2]];
      },
    });
  }
}

module.exports = { Screenshot };
