'use strict';
// Drawing step for the keystroke chips: a centred row of the six most recent living chips, each
// fading out linearly over keyFadeMs.

var CHIPS_SHOWN = 6;
var CHIP_FONT = '600 22px -apple-system, "Segoe UI", system-ui, sans-serif';
var CHIP_PAD_X = 14;
var CHIP_HEIGHT = 44;
var CHIP_RADIUS = 10;
var CHIP_GAP = 6;
var CHIP_ROW_TOP = 100;
var CHIP_ROW_FROM_BOTTOM = 160;

function drawKeystrokes(cssW, cssH) {
  var now = performance.now();
  // Ages are measured against the current fade time, so changing it re-times chips on screen.
  var fadeMs = state.keyFadeMs;
  state.keyChips = state.keyChips.filter(function (chip) {
    return now - chip.bornAt < fadeMs;
  });
  if (state.keyChips.length === 0) return;
  var shown = state.keyChips.slice(-CHIPS_SHOWN);

  ctx.save();
  try {
    ctx.font = CHIP_FONT;
    ctx.textBaseline = 'middle';
    ctx.shadowColor = 'rgba(0,0,0,0.5)';
    ctx.shadowBlur = 12;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;

    var widths = [];
    var rowWidth = CHIP_GAP * (shown.length - 1);
    for (var i = 0; i < shown.length; i++) {
      widths.push(ctx.measureText(shown[i].label).width + 2 * CHIP_PAD_X);
      rowWidth += widths[i];
    }
    // May be negative when the row is wider than the screen; the row stays centred.
    var x = (cssW - rowWidth) / 2;
    var y = state.keysPos === 'top' ? CHIP_ROW_TOP : cssH - CHIP_ROW_FROM_BOTTOM;

    for (var j = 0; j < shown.length; j++) {
      var alpha = 1 - (now - shown[j].bornAt) / fadeMs;
      var width = widths[j];
      ctx.fillStyle = 'rgba(28,28,32,' + 0.85 * alpha + ')';
      ctx.strokeStyle = 'rgba(255,255,255,' + 0.18 * alpha + ')';
      ctx.lineWidth = 1;
      roundedRect(ctx, x, y - CHIP_HEIGHT / 2, width, CHIP_HEIGHT, CHIP_RADIUS);
      ctx.fill();
      ctx.stroke();
      ctx.fillStyle = 'rgba(255,255,255,' + alpha + ')';
      ctx.textAlign = 'center';
      ctx.fillText(shown[j].label, x + width / 2, y);
      x += width + CHIP_GAP;
    }
  } finally {
    ctx.restore();
  }
}

// Each arcTo first draws the straight edge to its tangent point, so four arcs make the outline.
function roundedRect(surface, x, y, w, h, r) {
  surface.beginPath();
  surface.moveTo(x + r, y);
  surface.arcTo(x + w, y, x + w, y + h, r);
  surface.arcTo(x + w, y + h, x, y + h, r);
  surface.arcTo(x, y + h, x, y, r);
  surface.arcTo(x, y, x + w, y, r);
  surface.closePath();
}
