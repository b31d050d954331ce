'use strict';
// How far a drawn thing reaches, in the terms every drawing kind states its bounds in. Each kind's
// file works out its own bounds from its own geometry with these; the repaint planning only
// compares and merges the boxes they give.
//
// A box is [left, top, right, bottom] in backing-store pixels; null is a thing that draws nothing.
// EVERYWHERE stands for a thing whose reach cannot be worked out: it counts as reaching every region.

var overlayReach = (function () {
  var EVERYWHERE = [-Infinity, -Infinity, Infinity, Infinity];

  // Skia blurs a shadow with sigma = blur / 2 and cuts the kernel at 3 sigma; twice the blur plus
  // two pixels is beyond that. Shadow blur is in backing-store pixels, so this margin is too.
  function glowMargin(blur) {
    return Math.ceil(2 * blur) + 2;
  }

  // The CSS box grown by pad CSS pixels, then by margin device pixels, rounded outwards.
  function deviceBox(x0, y0, x1, y1, pad, margin) {
    var box = [
      Math.floor((x0 - pad) * dpr) - margin,
      Math.floor((y0 - pad) * dpr) - margin,
      Math.ceil((x1 + pad) * dpr) + margin,
      Math.ceil((y1 + pad) * dpr) + margin,
    ];
    return box.every(Number.isFinite) ? box : EVERYWHERE;
  }

  // Box of the points [x0, y0, x1, y1, ...]; a point that is not a finite number makes the reach
  // unknown.
  function ofPoints(list, pad, margin) {
    var x0 = Infinity;
    var y0 = Infinity;
    var x1 = -Infinity;
    var y1 = -Infinity;
    for (var i = 0; i < list.length; i += 2) {
      var x = list[i];
      var y = list[i + 1];
      if (!Number.isFinite(x) || !Number.isFinite(y)) return EVERYWHERE;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
    return deviceBox(x0, y0, x1, y1, pad, margin);
  }

  // Whether a box reaches a pixel of a surface of width x height device pixels.
  function meets(box, width, height) {
    return box !== null && box[0] < width && box[1] < height && box[2] > 0 && box[3] > 0;
  }

  return { EVERYWHERE: EVERYWHERE, glowMargin: glowMargin, deviceBox: deviceBox, ofPoints: ofPoints, meets: meets };
})();

// Every drawn kind, by name: each kind's file adds its own entry; kinds.js puts them in layer
// order as overlayKinds.layers.
var overlayKinds = {};
