'use strict';
// Freehand paint strokes, whose width follows the speed of the hand, how far each stroke and each
// of its pieces reaches, and the tool that draws them.

// firstPiece and lastPiece (optional) limit the drawing to pieces firstPiece..lastPiece, piece i
// joining points i-1 and i; each piece is drawn exactly as in the whole stroke, so a repaint of
// part of the surface can draw only the pieces that reach it. A one-point stroke is its dot.
function drawPaintStroke(stroke, firstPiece, lastPiece) {
  var kind = overlayKinds.strokes;
  var p = stroke.points;
  var n = p.length;
  if (n === 0) return;
  ctx.save();
  try {
    if (n === 1) {
      ctx.fillStyle = stroke.color;
      ctx.shadowColor = stroke.color;
      ctx.shadowBlur = kind.DOT_GLOW_BLUR;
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
    ctx.shadowBlur = kind.GLOW_BLUR;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;
    // Each piece is its own path so it can carry its own width; round caps hide the seams.
    var from = firstPiece === undefined ? 1 : Math.max(1, firstPiece);
    var to = lastPiece === undefined ? n - 1 : Math.min(n - 1, lastPiece);
    for (var i = from; i <= to; i++) {
      var a = p[i - 1];
      var b = p[i];
      ctx.lineWidth = kind.widthFor(a, b);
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
function trailRuns(stroke, firstPiece, lastPiece, now) {
  var seconds = state.drawingsFadeS;
  if (!(seconds > 0) || !isRecord(stroke) || !Array.isArray(stroke.points)) return null;
  var release = stroke === state.paintCurrent ? Infinity : releasedAt.has(stroke) ? releasedAt.get(stroke) : -Infinity;
  var p = stroke.points;
  var n = p.length;
  if (n === 0) return null;
  var since = finiteOr(state.fadeSince, 0);
  var alphaOf = function (point) {
    var start = isRecord(point) && Number.isFinite(point.t) ? Math.max(point.t, since) + seconds * 1000 : Infinity;
    if (!(start < release) || now < start) return 1;
    return Math.max(0, 1 - (now - start) / FADE_OUT_MS);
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

overlayKinds.strokes = (function () {
  var reach = overlayReach;
  var SLOW_VELOCITY = 0.05;
  var FAST_VELOCITY = 1.5;
  var MIN_STEP_MS = 1;
  var GLOW_BLUR = 6;
  var DOT_GLOW_BLUR = 8;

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
    var points = reach.isRecord(stroke) ? stroke.points : null;
    if (Array.isArray(points) && points.length === 0) return { box: null, pieces: null, piecewise: false };
    if (!Array.isArray(points)) return { box: reach.EVERYWHERE, pieces: null, piecewise: false };
    var n = points.length;
    var xy = new Array(2 * n);
    var timed = true;
    for (var i = 0; i < n; i++) {
      var p = points[i];
      xy[2 * i] = reach.isRecord(p) ? p.x : NaN;
      xy[2 * i + 1] = reach.isRecord(p) ? p.y : NaN;
      if (!reach.isRecord(p) || !Number.isFinite(p.t)) timed = false;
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
    var piecewise = timed && box !== reach.EVERYWHERE && widths.every(function (w) { return Number.isFinite(w) && w > 0; });
    return { box: box, pieces: pieces, piecewise: piecewise };
  }

  // A stroke's pixels depend on its points and colour. Points are kept one by one, since nothing
  // stops a point from being edited in place.
  function snapshot(stroke) {
    if (!reach.isRecord(stroke)) return null;
    var points = stroke.points;
    var copy = { points: points, color: stroke.color, coords: null };
    if (Array.isArray(points)) {
      var coords = new Array(points.length * 3);
      for (var i = 0; i < points.length; i++) {
        var p = points[i];
        coords[3 * i] = reach.isRecord(p) ? p.x : p;
        coords[3 * i + 1] = reach.isRecord(p) ? p.y : undefined;
        coords[3 * i + 2] = reach.isRecord(p) ? p.t : undefined;
      }
      copy.coords = coords;
    }
    return copy;
  }

  // Not Object.is (0 and -0 draw alike, so they count as equal here), and written out: it runs for
  // every point of every stroke each frame.
  function differs(a, b) {
    return a !== b && (a === a || b === b);
  }

  function matches(copy, stroke) {
    if (!reach.isRecord(stroke)) return copy === null;
    if (copy === null || stroke.points !== copy.points || !Object.is(stroke.color, copy.color)) return false;
    var coords = copy.coords;
    if (coords === null) return true;
    var points = copy.points;
    if (points.length * 3 !== coords.length) return false;
    for (var i = 0, k = 0; i < points.length; i++, k += 3) {
      var p = points[i];
      if (reach.isRecord(p)) {
        if (differs(p.x, coords[k]) || differs(p.y, coords[k + 1]) || differs(p.t, coords[k + 2])) return false;
      } else if (differs(p, coords[k])) {
        return false;
      }
    }
    return true;
  }

  return {
    role: 'drawings',
    steps: ['drawPaintStroke'],
    GLOW_BLUR: GLOW_BLUR,
    DOT_GLOW_BLUR: DOT_GLOW_BLUR,
    widthFor: widthFor,
    draw: function (stroke, firstPiece, lastPiece) {
      var runs = trailRuns(stroke, firstPiece, lastPiece, frameClock);
      if (!runs) {
        runStep(drawPaintStroke, stroke, firstPiece, lastPiece);
        return;
      }
      var before = ctx.globalAlpha;
      try {
        runs.forEach(function (run) {
          ctx.globalAlpha = before * run.alpha;
          runStep(drawPaintStroke, stroke, run.first, run.last);
        });
      } finally {
        ctx.globalAlpha = before;
      }
    },
    trailKey: function (stroke, now) {
      var runs = trailRuns(stroke, undefined, undefined, now);
      return runs ? runs.map(function (run) { return run.first + '-' + run.last + ':' + run.alpha; }).join(',') : '';
    },
    // What the cached pixels of finished strokes depend on besides the strokes themselves.
    basis: function (s) {
      return [s.paintMaxWidth, s.paintMinWidth];
    },
    bounds: bounds,
    snapshot: snapshot,
    matches: matches,
  };
})();

// A drag while paint mode is on (the paint key held) draws a stroke through every point the
// pointer passes.
overlayKinds.strokes.tool = {
  mode: 'paintMode',
  finished: 'paintStrokes',
  current: 'paintCurrent',
  // Unlike an arrow, a stroke in progress is kept when the mode ends.
  keptAtModeEnd: true,
  start: function (points, color) {
    return { points: points, color: color };
  },
  // Every move adds a point, none thinned; past MAX_STROKE_POINTS the oldest go.
  grow: function (stroke, point) {
    stroke.points.push(point);
    keepPointsBounded(stroke.points);
  },
  points: function (stroke) {
    return isRecord(stroke) && Array.isArray(stroke.points) ? stroke.points.length : 0;
  },
};
