'use strict';
// The dimmed spotlight: the dimming over the whole surface with a soft-edged hole cut around the
// cursor. Its dimming is the uniform background the finished drawings are cached on; its hole
// reaches the square around the cursor.

overlayKinds.spotlight = (function () {
  // Device pixels added around the hole's square, for its anti-aliased rim.
  var RIM = 2;

  // The dimming before the hole is cut; also the background of the cached picture of finished
  // drawings, which must match it bit for bit.
  function background(surface, cssW, cssH) {
    surface.globalCompositeOperation = 'source-over';
    surface.fillStyle = 'rgba(0,0,0,' + state.dimAlpha + ')';
    surface.fillRect(0, 0, cssW, cssH);
  }

  // destination-out erases the dimming in proportion to the gradient's opacity; compositing must be
  // back to source-over for the next step even when the gradient throws (a negative radius).
  function cutHole() {
    var mx = state.mouse.x;
    var my = state.mouse.y;
    var r = state.spotlightRadius;
    ctx.globalCompositeOperation = 'destination-out';
    try {
      var inner = Math.max(0, 1 - state.edgeBlur);
      var gradient = ctx.createRadialGradient(mx, my, 0, mx, my, r);
      // Stops sharing an offset apply in the order added: that is what makes edgeBlur 0 a hard edge.
      gradient.addColorStop(0, 'rgba(0,0,0,1)');
      gradient.addColorStop(inner, 'rgba(0,0,0,1)');
      gradient.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = gradient;
      ctx.beginPath();
      ctx.arc(mx, my, r, 0, Math.PI * 2);
      ctx.fill();
    } finally {
      ctx.globalCompositeOperation = 'source-over';
    }
  }

  function drawSpotlight(cssW, cssH) {
    background(ctx, cssW, cssH);
    cutHole();
  }

  // The hole cut around (x, y): the circle of the spotlight radius.
  function bounds(x, y) {
    return overlayReach.deviceBox(x, y, x, y, state.spotlightRadius, RIM);
  }

  // Whether the hole's square around (x, y) meets a surface of width x height device pixels.
  function reaches(x, y, width, height) {
    return overlayReach.meets(bounds(x, y), width, height);
  }

  // Whether a cursor move from one point to another changes the surface: a hole that meets it
  // neither before nor after (a cursor on another monitor, say) moved nothing on it.
  function moveReaches(from, to, width, height) {
    return reaches(from.x, from.y, width, height) || reaches(to.x, to.y, width, height);
  }

  // Whether cutting the hole draws on a surface of width x height device pixels at all. The engine
  // skips a fill whose path bounds (for the circle, its square, in device pixels) miss the surface
  // or are empty, and a gradient fill that was skipped leaves the later steps' shadows as they are
  // without one (see the context state rule in repaint.js).
  function holeDrawn(s, width, height, ratio) {
    var x = s.mouse.x;
    var y = s.mouse.y;
    var r = s.spotlightRadius;
    return r > 0 && (x + r) * ratio > 0 && (x - r) * ratio < width && (y + r) * ratio > 0 && (y - r) * ratio < height;
  }

  // Whether the hole can be cut and bounded: a radius or blur the gradient refuses, or a cursor
  // that is not a number, sends the frame the reference way.
  function usable(s) {
    var values = [s.mouse.x, s.mouse.y, s.spotlightRadius, s.edgeBlur];
    return values.every(Number.isFinite) && s.spotlightRadius >= 0 && s.edgeBlur >= 0;
  }

  return {
    role: 'background',
    draw: drawSpotlight,
    paint: function (cssW, cssH) {
      if (state.spotlightOn) runStep(overlayKinds.spotlight.draw, cssW, cssH);
    },
    background: background,
    cutHole: cutHole,
    bounds: bounds,
    reaches: reaches,
    moveReaches: moveReaches,
    holeDrawn: holeDrawn,
    usable: usable,
  };
})();
