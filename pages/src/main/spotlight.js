'use strict';
// Drawing steps for the dimmed spotlight and the click pulses. Both draw in CSS pixels (the frame
// has already scaled by the device pixel ratio) and read `state` afresh every frame.

var PULSE_LIFE_MS = 500;
var PULSE_GLOW_BLUR = 18;
var PULSE_FALLBACK_RGB = '255,61,167';
var HEX_COLOUR = /^#?([0-9a-fA-F]{6})$/;

function drawSpotlight(cssW, cssH) {
  fillDimming(ctx, cssW, cssH);
  cutSpotlightHole();
}

// destination-out erases the dimming in proportion to the gradient's opacity; compositing must be
// back to source-over for the next step even when the gradient throws (a negative radius).
function cutSpotlightHole() {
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

// The dimming before the hole is cut; also the background of the cached picture of finished
// drawings (repaint.js), which must match it bit for bit.
function fillDimming(surface, cssW, cssH) {
  surface.globalCompositeOperation = 'source-over';
  surface.fillStyle = 'rgba(0,0,0,' + state.dimAlpha + ')';
  surface.fillRect(0, 0, cssW, cssH);
}

function drawClicks() {
  var now = performance.now();
  state.clicks = state.clicks.filter(function (pulse) {
    return now - pulse.bornAt < PULSE_LIFE_MS;
  });
  var pulses = state.clicks;
  for (var i = 0; i < pulses.length; i++) {
    var pulse = pulses[i];
    var t = (now - pulse.bornAt) / PULSE_LIFE_MS;
    // Size is read every frame so a clickMaxSize change reaches pulses already on screen.
    var radius = state.clickMaxSize * (0.3 + 0.7 * t);
    var alpha = 0.55 * (1 - t);
    ctx.save();
    try {
      ctx.fillStyle = hexToRgba(pulse.color, alpha);
      // No offset: the shadow is a glow around the disc and the ring. Blur is in backing-store pixels.
      ctx.shadowColor = hexToRgba(pulse.color, 0.6);
      ctx.shadowBlur = PULSE_GLOW_BLUR;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      ctx.beginPath();
      ctx.arc(pulse.x, pulse.y, radius, 0, Math.PI * 2);
      ctx.fill();
      ctx.strokeStyle = hexToRgba(pulse.color, alpha + 0.15);
      ctx.lineWidth = 2;
      ctx.stroke();
    } finally {
      ctx.restore();
    }
  }
}

// Only "#rrggbb" or "rrggbb" (either case) converts; anything else takes the default left-click
// colour, whichever button the pulse belongs to.
function hexToRgba(text, alpha) {
  var match = typeof text === 'string' ? HEX_COLOUR.exec(text) : null;
  if (!match) return 'rgba(' + PULSE_FALLBACK_RGB + ',' + alpha + ')';
  var n = parseInt(match[1], 16);
  return 'rgba(' + ((n >> 16) & 255) + ',' + ((n >> 8) & 255) + ',' + (n & 255) + ',' + alpha + ')';
}
