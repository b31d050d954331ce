'use strict';
// Freehand paint strokes, whose width follows the speed of the hand, how far each stroke and each
// of its pieces reaches, and the tool that draws them.

overlayKinds.strokes = (function () {
  var reach = overlayReach;
  var SLOW_VELOCITY = 0.05;
  var FAST_VELOCITY = 1.5;
  var MIN_STEP_MS = 1;
  var GLOW_BLUR = 6;
  var DOT_GLOW_BLUR = 8;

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
        ctx.shadowBlur = DOT_GLOW_BLUR;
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
      ctx.shadowBlur = GLOW_BLUR;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      // Each piece is its own path so it can carry its own width; round caps hide the seams.
      var from = firstPiece === undefined ? 1 : Math.max(1, firstPiece);
      var to = lastPiece === undefined ? n - 1 : Math.min(n - 1, lastPiece);
      for (var i = from; i <= to; i++) {
        var a = p[i - 1];
        var b = p[i];
        ctx.lineWidth = widthFor(a, b);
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

  // With fading on, paint works as a laser pointer: while a stroke is being drawn, each of its
  // pieces starts fading drawingsFadeS after the pointer passed it (or after fading was turned on),
  // so its tail goes while its head follows the hand. What is left at the release fades with the
  // stroke, drawingsFadeS later; the pieces already fading then go on fading on their own time.
  // Piece i is the curve around point i, so it takes point i's time; a lone dot takes its point's.
  // The result is runs of pieces of one opacity, those gone left out; null when the whole stroke
  // is drawn as one (nothing fades on its own).
  function trailRuns(entry, firstPiece, lastPiece, now) {
    var seconds = state.drawingsFadeS;
    if (!(seconds > 0)) return null;
    var release = entry.releasedAt === null ? Infinity : entry.releasedAt;
    var p = entry.data.points;
    var n = p.length;
    if (n === 0) return null;
    var since = state.fadeSince;
    var alphaOf = function (point) {
      var start = Math.max(point.t, since) + seconds * 1000;
      if (!(start < release) || now < start) return 1;
      return Math.max(0, 1 - (now - start) / overlayDrawings.FADE_OUT_MS);
    };
    if (n === 1) {
      var dot = alphaOf(p[0]);
      return dot === 1 ? null : dot > 0 ? [{ first: firstPiece, last: lastPiece, alpha: dot }] : [];
    }
    var from = firstPiece === undefined ? 1 : Math.max(1, firstPiece);
    var to = lastPiece === undefined ? n - 1 : Math.min(n - 1, lastPiece);
    var runs = [];
    for (var i = from; i <= to; i++) {
      var alpha = alphaOf(p[i]);
      var run = runs[runs.length - 1];
      if (run && run.alpha === alpha && run.last === i - 1) run.last = i;
      else runs.push({ first: i, last: i, alpha: alpha });
    }
    if (runs.length === 1 && runs[0].alpha === 1) return null;
    return runs.filter(function (r) { return r.alpha > 0; });
  }

  // Slow movement gives paintMaxWidth, fast movement paintMinWidth, linear in between.
  function widthFor(a, b) {
    var dt = Math.max(b.t - a.t, MIN_STEP_MS);
    var ddx = b.x - a.x;
    var ddy = b.y - a.y;
    var v = Math.sqrt(ddx * ddx + ddy * ddy) / dt;
    var tNorm = (v - SLOW_VELOCITY) / (FAST_VELOCITY - SLOW_VELOCITY);
    tNorm = Math.min(1, Math.max(0, tNorm));
    return state.paintMaxWidth - tNorm * (state.paintMaxWidth - state.paintMinWidth);
  }

  // Half the widest line a piece can have, plus the round cap's rim: widths lie between the two
  // width settings, and a width the canvas refuses leaves the previous one (at first 1) in force.
  function lineReach() {
    return Math.max(Math.abs(state.paintMaxWidth), Math.abs(state.paintMinWidth), 1) / 2 + 1;
  }

  // Box of a stroke, and of each of its pieces (a piece that is not the last is a curve through
  // the midpoints, inside the box of its three points). `piecewise` tells whether drawing some
  // pieces alone gives those pieces' pixels: not when a piece's width could be refused by the
  // canvas, since the refused width leaves the previous piece's in force. The glow of the dot is
  // the larger one, so it bounds both.
  function bounds(stroke) {
    var points = stroke.points;
    var n = points.length;
    if (n === 0) return { box: null, pieces: null, piecewise: false };
    var xy = new Array(2 * n);
    for (var i = 0; i < n; i++) {
      xy[2 * i] = points[i].x;
      xy[2 * i + 1] = points[i].y;
    }
    var margin = reach.glowMargin(Math.max(GLOW_BLUR, DOT_GLOW_BLUR));
    if (n === 1) return { box: reach.ofPoints(xy, Math.abs(state.paintMinWidth) + 1, margin), pieces: null, piecewise: false };
    var pad = lineReach();
    var pieces = new Array(n);
    for (var k = 1; k < n; k++) {
      pieces[k] = reach.ofPoints(xy.slice(2 * (k - 1), 2 * Math.min(n, k + 2)), pad, margin);
    }
    var box = reach.ofPoints(xy, pad, margin);
    var widths = [state.paintMaxWidth, state.paintMinWidth];
    var piecewise = box !== reach.EVERYWHERE && widths.every(function (w) { return Number.isFinite(w) && w > 0; });
    return { box: box, pieces: pieces, piecewise: piecewise };
  }

  // A stroke's pixels depend on its colour and on every point.
  function snapshot(stroke) {
    var points = stroke.points;
    var values = new Array(1 + points.length * 3);
    values[0] = stroke.color;
    for (var i = 0; i < points.length; i++) {
      values[1 + 3 * i] = points[i].x;
      values[2 + 3 * i] = points[i].y;
      values[3 + 3 * i] = points[i].t;
    }
    return values;
  }

  return {
    role: 'drawings',
    GLOW_BLUR: GLOW_BLUR,
    DOT_GLOW_BLUR: DOT_GLOW_BLUR,
    widthFor: widthFor,
    draw: drawPaintStroke,
    runs: trailRuns,
    // What the cached pixels of finished strokes depend on besides the strokes themselves.
    basis: function (s) {
      return [s.paintMaxWidth, s.paintMinWidth];
    },
    bounds: bounds,
    snapshot: snapshot,
    points: function (stroke) {
      return stroke.points.length;
    },
    // A drag while paint mode is on (the paint key held) draws a stroke through every point the
    // pointer passes.
    tool: {
      mode: 'paintMode',
      // Unlike an arrow, a stroke in progress is kept when the mode ends.
      keptAtModeEnd: true,
      start: function (points, color) {
        return { points: points, color: color };
      },
      // Every move adds a point, none thinned; past MAX_STROKE_POINTS the oldest go.
      grow: function (stroke, point) {
        stroke.points.push(point);
        overlayDrawings.keepPointsBounded(stroke.points);
      },
    },
  };
})();
