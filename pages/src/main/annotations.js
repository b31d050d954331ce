'use strict';
// Drawing steps for arrows and freehand paint strokes, in CSS pixels. Both only draw: the geometry
// is recorded by the input handlers, and widths are computed here so setting changes apply at once.

var ARROW_MIN_LENGTH = 4;
var ARROW_LINE_WIDTH = 6;
var ARROW_SHADOW = 'rgba(0,0,0,0.35)';
var ARROW_SHADOW_BLUR = 10;
var ARROW_MAX_BEND = 80;
var ARROW_BEND_SHARE = 0.22;
var ARROW_HEAD_LENGTH = 22;
var ARROW_HEAD_SPREAD = Math.PI / 7;

var PAINT_SLOW_VELOCITY = 0.05;
var PAINT_FAST_VELOCITY = 1.5;
var PAINT_MIN_STEP_MS = 1;
var PAINT_GLOW_BLUR = 6;
var PAINT_DOT_GLOW_BLUR = 8;

function drawArrow(arrow) {
  var dx = arrow.x2 - arrow.x1;
  var dy = arrow.y2 - arrow.y1;
  var len = Math.sqrt(dx * dx + dy * dy);
  // Written as a negated test so a non-numeric length also draws nothing.
  if (!(len >= ARROW_MIN_LENGTH)) return;
  ctx.save();
  try {
    ctx.strokeStyle = arrow.color;
    ctx.fillStyle = arrow.color;
    ctx.lineWidth = ARROW_LINE_WIDTH;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.shadowColor = ARROW_SHADOW;
    ctx.shadowBlur = ARROW_SHADOW_BLUR;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;

    // The normal (-dy, dx) points right of the drag direction on a y-down screen, so every arrow
    // bows to its right.
    var mx = (arrow.x1 + arrow.x2) / 2;
    var my = (arrow.y1 + arrow.y2) / 2;
    var nx = -dy / len;
    var ny = dx / len;
    var bend = Math.min(ARROW_MAX_BEND, len * ARROW_BEND_SHARE);
    var cx = mx + nx * bend;
    var cy = my + ny * bend;

    ctx.beginPath();
    ctx.moveTo(arrow.x1, arrow.y1);
    ctx.quadraticCurveTo(cx, cy, arrow.x2, arrow.y2);
    ctx.stroke();

    // The head follows the curve's tangent at its end, not the straight start-to-end direction.
    var theta = Math.atan2(arrow.y2 - cy, arrow.x2 - cx);
    ctx.beginPath();
    ctx.moveTo(arrow.x2, arrow.y2);
    ctx.lineTo(
      arrow.x2 - ARROW_HEAD_LENGTH * Math.cos(theta - ARROW_HEAD_SPREAD),
      arrow.y2 - ARROW_HEAD_LENGTH * Math.sin(theta - ARROW_HEAD_SPREAD)
    );
    ctx.lineTo(
      arrow.x2 - ARROW_HEAD_LENGTH * Math.cos(theta + ARROW_HEAD_SPREAD),
      arrow.y2 - ARROW_HEAD_LENGTH * Math.sin(theta + ARROW_HEAD_SPREAD)
    );
    ctx.closePath();
    ctx.fill();
  } finally {
    ctx.restore();
  }
}

// Slow movement gives paintMaxWidth, fast movement paintMinWidth, linear in between.
function paintWidthFor(a, b) {
  var dt = Math.max(b.t - a.t, PAINT_MIN_STEP_MS);
  var ddx = b.x - a.x;
  var ddy = b.y - a.y;
  var v = Math.sqrt(ddx * ddx + ddy * ddy) / dt;
  var tNorm = (v - PAINT_SLOW_VELOCITY) / (PAINT_FAST_VELOCITY - PAINT_SLOW_VELOCITY);
  tNorm = Math.min(1, Math.max(0, tNorm));
  return state.paintMaxWidth - tNorm * (state.paintMaxWidth - state.paintMinWidth);
}

// firstPiece and lastPiece (optional) limit the drawing to pieces firstPiece..lastPiece, piece i
// joining points i-1 and i; each piece is drawn exactly as in the whole stroke, so a repaint of
// part of the surface can draw only the pieces that reach it. A one-point stroke is its dot.
function drawPaintStroke(stroke, firstPiece, lastPiece) {
  var p = stroke.points;
  var n = p.length;
  if (n === 0) return;
  ctx.save();
  try {
    if (n === 1) {
      ctx.fillStyle = stroke.color;
      ctx.shadowColor = stroke.color;
      ctx.shadowBlur = PAINT_DOT_GLOW_BLUR;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      ctx.beginPath();
      ctx.arc(p[0].x, p[0].y, state.paintMinWidth, 0, Math.PI * 2);
      ctx.fill();
      return;
    }
    ctx.strokeStyle = stroke.color;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.shadowColor = stroke.color;
    ctx.shadowBlur = PAINT_GLOW_BLUR;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;
    // Each piece is its own path so it can carry its own width; round caps hide the seams.
    var from = firstPiece === undefined ? 1 : Math.max(1, firstPiece);
    var to = lastPiece === undefined ? n - 1 : Math.min(n - 1, lastPiece);
    for (var i = from; i <= to; i++) {
      var a = p[i - 1];
      var b = p[i];
      ctx.lineWidth = paintWidthFor(a, b);
      ctx.beginPath();
      if (i + 1 < n) {
        var c = p[i + 1];
        ctx.moveTo((a.x + b.x) / 2, (a.y + b.y) / 2);
        ctx.quadraticCurveTo(b.x, b.y, (b.x + c.x) / 2, (b.y + c.y) / 2);
      } else {
        ctx.moveTo(a.x, a.y);
        ctx.lineTo(b.x, b.y);
      }
      ctx.stroke();
    }
  } finally {
    ctx.restore();
  }
}
