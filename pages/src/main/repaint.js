'use strict';
// The default frame: paints only what changed, and leaves exactly the pixels of drawWholeFrame()
// in overlay.js, the reference.
//
// Exactly, not nearly, and that rules out the obvious ways:
// - The canvas rounds every operation to 8 bits, so finished drawings drawn onto a layer of their
//   own and laid over the dimming give other pixels than drawings drawn onto the dimming (a dense
//   drawing differs by up to 15 levels).
// - A stroke or shadow that a clip (or the edge of a smaller canvas) cuts is rasterised
//   differently even inside the clip. Rectangle fills, the spotlight's gradient and image copies
//   are not affected.
// - Chromium draws shadows a little differently once the context has filled with a gradient,
//   until a restore undoes that fill style, even though every step sets its own fill style. In
//   the reference the spotlight's gradient fill is in force for every step after it.
// So every stroke, arrow, pulse and chip is drawn whole, unclipped, on a surface of the full size,
// from the same context state and over the very pixels the reference draws it on; clips only
// limit fills and copies.
//
// The cache holds the finished strokes and arrows drawn over the background the reference draws
// them on wherever that background is uniform: the plain dimming (spotlight on) or nothing. Where
// something else lies beneath them (the spotlight circle, a live pulse, the stroke in progress),
// that region is drawn again the reference way on a scratch surface, with only the strokes,
// pieces of strokes and arrows that reach it, and copied over.
//
// - A frame whose picture would equal the previous one draws nothing.
// - A frame in which only the cursor moved repaints only the squares around the old and the new
//   spotlight circle.
// - Any other frame copies the cache, repaints those regions and draws the arrow being dragged
//   and the chips on top, since they lie above everything else. Without finished drawings it is
//   the reference frame itself.
// - New arrows are drawn on top of the cache; new strokes lie beneath the arrows, so the region
//   they reach is drawn again; any other change of the lists, or of what the cache depends on,
//   rebuilds it.
//
// `state` may be written by anything, not only by the page's own handlers, so every frame compares
// what the picture depends on with what was last drawn instead of listening for changes. Anything
// unexpected (a list that is not a list, a drawing step replaced at run time, a spotlight that
// cannot be bounded) is drawn the reference way.

// Device pixels added around the spotlight's square, for its anti-aliased rim.
var SPOTLIGHT_MARGIN = 2;
// CSS pixels beyond an arrow's control polygon: the head (22 px), half the line width, the rim.
var ARROW_REACH = 27;
// Pieces of the stroke in progress grouped into one region to repaint.
var PATCH_PIECES = 16;

// A context state value that no drawing step uses (line dashes are never set, so the dash offset
// has no effect) and that differs from its reset value 0. A canvas whose size is assigned, even to
// the same value, loses its pixels and its context state together; a context without this value
// has therefore been reset since this loop last painted it.
var SURFACE_MARK = 1;

// How frames were painted and how the cache was kept; tests read these to know that each way of
// painting was exercised.
var repaintCounts = {
  idle: 0,
  cursor: 0,
  full: 0,
  reference: 0,
  scratch: 0,
  cacheBuilds: 0,
  strokesAdded: 0,
  arrowsAdded: 0,
};

// The page's own steps: the cache and the regions rely on where each of them draws.
var PAGE_STEPS = [drawSpotlight, drawClicks, drawPaintStroke, drawArrow, drawKeystrokes];

// Rectangles are [left, top, right, bottom] in backing-store pixels. EVERYWHERE stands for an item
// whose reach cannot be worked out; it then counts as reaching every region.
var EVERYWHERE = [-Infinity, -Infinity, Infinity, Infinity];

// What the picture depended on when the surface was last painted; null forces a full repaint.
var lastPainted = null;

// The finished drawings over their background, with records of the items it holds in list order;
// and the scratch surface on which regions are drawn again.
var drawingsCache = { canvas: null, context: null, basis: null, strokes: [], arrows: [] };
var scratchSurface = { canvas: null, context: null };

function isObject(value) {
  return value !== null && typeof value === 'object';
}

// Object.is rather than ===, so that a NaN setting compares equal to itself and does not force a
// repaint every frame.
function sameValues(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (var i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

// ---- reach of what is drawn ----

// Skia blurs a shadow with sigma = blur / 2 and cuts the kernel at 3 sigma; twice the blur plus
// two pixels is beyond that.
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
function boxOfPoints(list, pad, margin) {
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

function overlaps(a, b) {
  return a !== null && b !== null && a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

function overlapsAny(box, rects) {
  for (var i = 0; i < rects.length; i++) if (overlaps(box, rects[i])) return true;
  return false;
}

// Half the widest line a stroke can have, plus the round cap's rim: widths lie between the two
// width settings, and a width the canvas refuses leaves the previous one (at first 1) in force.
function strokeReach() {
  return Math.max(Math.abs(state.paintMaxWidth), Math.abs(state.paintMinWidth), 1) / 2 + 1;
}

// Box of a stroke, and of each of its pieces (piece i joins points i-1 and i; a piece that is not
// the last is a curve through the midpoints, inside the box of its three points). `piecewise`
// tells whether drawing some pieces alone gives those pieces' pixels: not when a piece's width
// could be refused by the canvas, since the refused width leaves the previous piece's in force.
function strokeBoxes(stroke) {
  var points = isObject(stroke) ? stroke.points : null;
  if (Array.isArray(points) && points.length === 0) return { box: null, pieces: null, piecewise: false };
  if (!Array.isArray(points)) return { box: EVERYWHERE, pieces: null, piecewise: false };
  var n = points.length;
  var xy = new Array(2 * n);
  var timed = true;
  for (var i = 0; i < n; i++) {
    var p = points[i];
    xy[2 * i] = isObject(p) ? p.x : NaN;
    xy[2 * i + 1] = isObject(p) ? p.y : NaN;
    if (!isObject(p) || !Number.isFinite(p.t)) timed = false;
  }
  var margin = glowMargin(PAINT_DOT_GLOW_BLUR);
  if (n === 1) return { box: boxOfPoints(xy, Math.abs(state.paintMinWidth) + 1, margin), pieces: null, piecewise: false };
  var pad = strokeReach();
  var pieces = new Array(n);
  for (var k = 1; k < n; k++) {
    pieces[k] = boxOfPoints(xy.slice(2 * (k - 1), 2 * Math.min(n, k + 2)), pad, margin);
  }
  var box = boxOfPoints(xy, pad, margin);
  var widths = [state.paintMaxWidth, state.paintMinWidth];
  var piecewise = timed && box !== EVERYWHERE && widths.every(function (w) { return Number.isFinite(w) && w > 0; });
  return { box: box, pieces: pieces, piecewise: piecewise };
}

function arrowBox(arrow) {
  if (!isObject(arrow)) return EVERYWHERE;
  var dx = arrow.x2 - arrow.x1;
  var dy = arrow.y2 - arrow.y1;
  var len = Math.sqrt(dx * dx + dy * dy);
  // The same test as drawArrow: such an arrow draws nothing.
  if (!(len >= ARROW_MIN_LENGTH)) return null;
  var bend = Math.min(ARROW_MAX_BEND, len * ARROW_BEND_SHARE);
  var cx = (arrow.x1 + arrow.x2) / 2 + (-dy / len) * bend;
  var cy = (arrow.y1 + arrow.y2) / 2 + (dx / len) * bend;
  return boxOfPoints([arrow.x1, arrow.y1, cx, cy, arrow.x2, arrow.y2], ARROW_REACH, glowMargin(ARROW_SHADOW_BLUR));
}

// A pulse never grows beyond clickMaxSize; its ring adds a pixel.
function pulseBox(pulse) {
  if (!isObject(pulse)) return EVERYWHERE;
  return boxOfPoints([pulse.x, pulse.y], Math.abs(state.clickMaxSize) + 2, glowMargin(PULSE_GLOW_BLUR));
}

function spotlightSquare(x, y) {
  return deviceBox(x, y, x, y, state.spotlightRadius, SPOTLIGHT_MARGIN);
}

// The stroke in progress, in groups of pieces, so that a long stroke does not make the whole
// rectangle around it a region to repaint.
function strokeRegions(stroke) {
  var boxes = strokeBoxes(stroke);
  if (!boxes.pieces) return boxes.box ? [boxes.box] : [];
  var out = [];
  for (var k = 1; k < boxes.pieces.length; k += PATCH_PIECES) {
    var group = boxes.pieces[k];
    for (var j = k + 1; j < Math.min(boxes.pieces.length, k + PATCH_PIECES); j++) {
      var b = boxes.pieces[j];
      group = [Math.min(group[0], b[0]), Math.min(group[1], b[1]), Math.max(group[2], b[2]), Math.max(group[3], b[3])];
    }
    out.push(group);
  }
  return out;
}

// ---- records of cached items ----

// A stroke's pixels depend on its points and colour (and on the width settings, part of the cache
// basis). Points are compared one by one, since nothing stops a point from being edited in place.
function strokeRecord(stroke) {
  var record = { item: stroke, points: undefined, coords: null, color: undefined, box: EVERYWHERE, pieces: null, piecewise: false };
  if (!isObject(stroke)) return record;
  var points = stroke.points;
  record.points = points;
  record.color = stroke.color;
  if (Array.isArray(points)) {
    var coords = new Array(points.length * 3);
    for (var i = 0; i < points.length; i++) {
      var p = points[i];
      coords[3 * i] = isObject(p) ? p.x : p;
      coords[3 * i + 1] = isObject(p) ? p.y : undefined;
      coords[3 * i + 2] = isObject(p) ? p.t : undefined;
    }
    record.coords = coords;
  }
  var boxes = strokeBoxes(stroke);
  record.box = boxes.box;
  record.pieces = boxes.pieces;
  record.piecewise = boxes.piecewise;
  return record;
}

// Not Object.is (0 and -0 draw alike, so they count as equal here), and written out: it runs for
// every point of every stroke each frame.
function differs(a, b) {
  return a !== b && (a === a || b === b);
}

function strokeUnchanged(record, stroke) {
  if (record.item !== stroke) return false;
  if (!isObject(stroke)) return true;
  if (stroke.points !== record.points || !Object.is(stroke.color, record.color)) return false;
  var coords = record.coords;
  if (coords === null) return true;
  var points = record.points;
  if (points.length * 3 !== coords.length) return false;
  for (var i = 0, k = 0; i < points.length; i++, k += 3) {
    var p = points[i];
    if (isObject(p)) {
      if (differs(p.x, coords[k]) || differs(p.y, coords[k + 1]) || differs(p.t, coords[k + 2])) return false;
    } else if (differs(p, coords[k])) {
      return false;
    }
  }
  return true;
}

function arrowRecord(arrow) {
  if (!isObject(arrow)) return { item: arrow, box: EVERYWHERE };
  return { item: arrow, x1: arrow.x1, y1: arrow.y1, x2: arrow.x2, y2: arrow.y2, color: arrow.color, box: arrowBox(arrow) };
}

function arrowUnchanged(record, arrow) {
  if (record.item !== arrow) return false;
  if (!isObject(arrow)) return true;
  return Object.is(arrow.x1, record.x1) && Object.is(arrow.y1, record.y1) && Object.is(arrow.x2, record.x2) &&
    Object.is(arrow.y2, record.y2) && Object.is(arrow.color, record.color);
}

// How many leading items of the list the records still describe, or -1 when one of them changed.
function unchangedPrefix(records, items, unchanged) {
  if (items.length < records.length) return -1;
  for (var i = 0; i < records.length; i++) if (!unchanged(records[i], items[i])) return -1;
  return records.length;
}

function reachesAny(records, rects) {
  for (var i = 0; i < records.length; i++) if (overlapsAny(records[i].box, rects)) return true;
  return false;
}

// ---- surfaces ----

// A canvas as large as the backing store, made or resized on demand.
function surfaceOfSize(holder, view) {
  if (!holder.canvas) holder.canvas = document.createElement('canvas');
  if (holder.canvas.width !== view.width || holder.canvas.height !== view.height) {
    holder.canvas.width = view.width;
    holder.canvas.height = view.height;
    holder.context = null;
  }
  if (!holder.context) holder.context = holder.canvas.getContext('2d');
  return holder.context;
}

// Gives a surface's memory back: each is as large as the backing store.
function releaseSurface(holder) {
  if (holder.canvas && holder.canvas.width !== 0) {
    holder.canvas.width = 0;
    holder.canvas.height = 0;
  }
}

// Clips to the union of the rectangles, kept inside the surface; whole device pixels, so the
// clip has no soft edge. Only fills and copies are drawn under such a clip.
function clipTo(surface, rects, width, height) {
  surface.beginPath();
  for (var i = 0; i < rects.length; i++) {
    var r = rects[i];
    var left = Math.max(0, r[0]);
    var top = Math.max(0, r[1]);
    var right = Math.min(width, r[2]);
    var bottom = Math.min(height, r[3]);
    if (right > left && bottom > top) surface.rect(left, top, right - left, bottom - top);
  }
  surface.clip();
}

// Copies the rectangles of one full-size surface onto another, pixel for pixel.
function copyRegions(from, to, rects, view) {
  to.setTransform(1, 0, 0, 1, 0, 0);
  to.save();
  try {
    clipTo(to, rects, view.width, view.height);
    to.clearRect(0, 0, view.width, view.height);
    to.drawImage(from.canvas, 0, 0);
  } finally {
    to.restore();
  }
}

// The background inside the rectangles (cleared, then dimmed when the spotlight is on), as the
// reference has it before the hole is cut.
function fillBackground(surface, rects, view) {
  surface.setTransform(1, 0, 0, 1, 0, 0);
  surface.save();
  try {
    if (rects) clipTo(surface, rects, view.width, view.height);
    surface.clearRect(0, 0, view.width, view.height);
    if (state.spotlightOn) {
      surface.scale(view.dpr, view.dpr);
      fillDimming(surface, view.width / view.dpr, view.height / view.dpr);
    }
  } finally {
    surface.restore();
  }
}

// The context state the steps after the spotlight find in the reference frame: a fill with the
// spotlight's gradient in force (any gradient fill has the same effect on them; this one is
// transparent and changes no pixel), or the default state without spotlight.
function enterSpotlightState(surface) {
  if (!state.spotlightOn) return;
  var gradient = surface.createRadialGradient(0, 0, 0, 0, 0, 1);
  gradient.addColorStop(0, 'rgba(0,0,0,0)');
  gradient.addColorStop(1, 'rgba(0,0,0,0)');
  surface.fillStyle = gradient;
  surface.fillRect(0, 0, 1, 1);
}

// The drawing steps draw on the global ctx (the page contract gives them no surface argument), so
// another surface stands in for it while they draw there, in the frame's scale and in the state
// they find in the reference after the spotlight; with withHole the hole itself is cut first,
// from the fill style the dimming leaves.
function drawOn(surface, view, withHole, draw) {
  var saved = ctx;
  ctx = surface;
  surface.save();
  try {
    surface.setTransform(view.dpr, 0, 0, view.dpr, 0, 0);
    if (withHole && state.spotlightOn) {
      surface.fillStyle = 'rgba(0,0,0,' + state.dimAlpha + ')';
      runStep(cutSpotlightHole);
    } else {
      enterSpotlightState(surface);
    }
    draw();
  } finally {
    surface.restore();
    ctx = saved;
  }
}

// The finished strokes that reach the rectangles, in list order, whole and unclipped; of a stroke
// that can be drawn piece by piece, only its pieces that reach them.
function drawStrokesIn(rects, records) {
  for (var i = 0; i < records.length; i++) {
    var record = records[i];
    if (!overlapsAny(record.box, rects)) continue;
    if (!record.piecewise) {
      runStep(drawPaintStroke, record.item);
      continue;
    }
    var pieces = record.pieces;
    for (var k = 1; k < pieces.length; k++) {
      if (!overlapsAny(pieces[k], rects)) continue;
      var last = k;
      while (last + 1 < pieces.length && overlapsAny(pieces[last + 1], rects)) last++;
      runStep(drawPaintStroke, record.item, k, last);
      k = last;
    }
  }
}

function drawArrowsIn(rects, records) {
  for (var i = 0; i < records.length; i++) {
    if (overlapsAny(records[i].box, rects)) runStep(drawArrow, records[i].item);
  }
}

// ---- the cache of finished drawings ----

function cacheBasis(view) {
  var on = Boolean(state.spotlightOn);
  return [view.width, view.height, view.dpr, on, on ? state.dimAlpha : 0, state.paintMaxWidth, state.paintMinWidth];
}

function cacheHoldsDrawings() {
  return drawingsCache.strokes.length > 0 || drawingsCache.arrows.length > 0;
}

function forgetCache() {
  drawingsCache.strokes = [];
  drawingsCache.arrows = [];
  drawingsCache.basis = null;
  releaseSurface(drawingsCache);
  releaseSurface(scratchSurface);
}

// Brings the cache up to date with the lists; returns true when its pixels changed.
function syncCache(view) {
  var basis = cacheBasis(view);
  var strokes = state.paintStrokes;
  var arrows = state.arrows;
  var sameBasis = sameValues(drawingsCache.basis, basis);
  var keptStrokes = sameBasis ? unchangedPrefix(drawingsCache.strokes, strokes, strokeUnchanged) : -1;
  var keptArrows = sameBasis ? unchangedPrefix(drawingsCache.arrows, arrows, arrowUnchanged) : -1;
  if (keptStrokes === strokes.length && keptArrows === arrows.length) return false;
  var rebuild = keptStrokes < 0 || keptArrows < 0 || !cacheHoldsDrawings();
  if (strokes.length === 0 && arrows.length === 0) {
    forgetCache();
    drawingsCache.basis = basis;
    return true;
  }
  drawingsCache.basis = basis;
  var surface = surfaceOfSize(drawingsCache, view);
  var addedStrokes = strokes.slice(rebuild ? 0 : keptStrokes).map(strokeRecord);
  var addedArrows = arrows.slice(rebuild ? 0 : keptArrows).map(arrowRecord);
  if (rebuild) {
    repaintCounts.cacheBuilds++;
    drawingsCache.strokes = addedStrokes;
    drawingsCache.arrows = addedArrows;
    fillBackground(surface, null, view);
    drawOn(surface, view, false, function () {
      for (var i = 0; i < addedStrokes.length; i++) runStep(drawPaintStroke, addedStrokes[i].item);
      for (var j = 0; j < addedArrows.length; j++) runStep(drawArrow, addedArrows[j].item);
    });
    return true;
  }
  // New strokes lie beneath the arrows already drawn: the region they reach is drawn again.
  if (addedStrokes.length > 0) {
    repaintCounts.strokesAdded += addedStrokes.length;
    drawingsCache.strokes = drawingsCache.strokes.concat(addedStrokes);
    var region = addedStrokes.map(function (r) { return r.box; }).filter(Boolean);
    if (region.length > 0) {
      var work = surfaceOfSize(scratchSurface, view);
      fillBackground(work, region, view);
      drawOn(work, view, false, function () {
        drawStrokesIn(region, drawingsCache.strokes);
        drawArrowsIn(region, drawingsCache.arrows);
      });
      copyRegions(work, surface, region, view);
    }
  }
  // New arrows lie on top of everything in the cache.
  if (addedArrows.length > 0) {
    repaintCounts.arrowsAdded += addedArrows.length;
    drawingsCache.arrows = drawingsCache.arrows.concat(addedArrows);
    drawOn(surface, view, false, function () {
      for (var i = 0; i < addedArrows.length; i++) runStep(drawArrow, addedArrows[i].item);
    });
  }
  return true;
}

// ---- the frame ----

// null when the reference frame must draw this state: a shape it would fail on, a replaced step,
// or a spotlight whose reach cannot be bounded or whose hole cannot be cut.
function viewOfState() {
  var s = state;
  if (!isObject(s) || !isObject(s.mouse)) return null;
  if (!Array.isArray(s.paintStrokes) || !Array.isArray(s.arrows) || !Array.isArray(s.clicks)) return null;
  if (s.keysOn && !Array.isArray(s.keyChips)) return null;
  var steps = [drawSpotlight, drawClicks, drawPaintStroke, drawArrow, drawKeystrokes];
  if (!sameValues(steps, PAGE_STEPS)) return null;
  if (!(dpr > 0) || !Number.isFinite(dpr) || canvas.width === 0 || canvas.height === 0) return null;
  if (s.spotlightOn) {
    var usable = [s.mouse.x, s.mouse.y, s.spotlightRadius, s.edgeBlur].every(Number.isFinite);
    if (!usable || s.spotlightRadius < 0 || s.edgeBlur < 0) return null;
  }
  return {
    width: canvas.width,
    height: canvas.height,
    dpr: dpr,
    spotlightOn: s.spotlightOn,
    x: s.mouse.x,
    y: s.mouse.y,
    radius: s.spotlightRadius,
    dim: s.dimAlpha,
    blur: s.edgeBlur,
    keysOn: s.keysOn,
    // Pulses and chips change with time alone; the stroke in progress and the arrow being dragged
    // change in place. While any is present every frame is painted.
    moving: s.clicks.length > 0 || Boolean(s.keysOn && s.keyChips.length > 0) || Boolean(s.paintCurrent) || Boolean(s.drawing),
  };
}

// Everything but the cursor, which matters only to the spotlight.
function sameButCursor(a, b) {
  return a.width === b.width && a.height === b.height && Object.is(a.dpr, b.dpr) &&
    Object.is(a.spotlightOn, b.spotlightOn) && Object.is(a.radius, b.radius) && Object.is(a.dim, b.dim) &&
    Object.is(a.blur, b.blur) && Object.is(a.keysOn, b.keysOn);
}

// Where the background under the finished drawings is not the cache's: the spotlight circle,
// the pulses, the stroke in progress.
function liveRegions() {
  var rects = [];
  if (state.spotlightOn) rects.push(spotlightSquare(state.mouse.x, state.mouse.y));
  for (var i = 0; i < state.clicks.length; i++) rects.push(pulseBox(state.clicks[i]));
  if (state.paintCurrent) rects = rects.concat(strokeRegions(state.paintCurrent));
  return rects;
}

// What a frame paints: null for nothing; otherwise `area` (rectangles, or null for the whole
// surface) is laid from the cache and `live` regions are drawn again inside it.
function planFrame(view) {
  var cacheChanged = syncCache(view);
  var before = lastPainted;
  // After a frame with something moving, the next one is painted too: what moved may be gone now
  // without a change this frame can see (a discarded arrow, pulses removed by a write to `state`).
  if (cacheChanged || view.moving || !before || before.moving || !sameButCursor(before, view)) {
    return { area: null, live: liveRegions() };
  }
  if (!view.spotlightOn || (Object.is(before.x, view.x) && Object.is(before.y, view.y))) return null;
  var now = spotlightSquare(view.x, view.y);
  return { area: [spotlightSquare(before.x, before.y), now], live: [now] };
}

// The live regions: where no finished drawing reaches them, what lies there is drawn directly on
// the surface (it stays inside them); otherwise they are drawn again on the scratch surface, the
// finished drawings included, and copied over.
function paintLive(live, view) {
  if (live.length === 0) return;
  var direct = !reachesAny(drawingsCache.strokes, live) && !reachesAny(drawingsCache.arrows, live);
  var surface = direct ? ctx : surfaceOfSize(scratchSurface, view);
  if (!direct) {
    repaintCounts.scratch++;
    fillBackground(surface, live, view);
  }
  drawOn(surface, view, true, function () {
    runStep(drawClicks);
    if (!direct) drawStrokesIn(live, drawingsCache.strokes);
    if (state.paintCurrent) runStep(drawPaintStroke, state.paintCurrent);
    if (!direct) drawArrowsIn(live, drawingsCache.arrows);
  });
  if (!direct) copyRegions(surface, ctx, live, view);
}

function paintSurface(plan, view) {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (cacheHoldsDrawings()) {
    copyRegions(drawingsCache, ctx, plan.area || [[0, 0, view.width, view.height]], view);
  } else {
    fillBackground(ctx, plan.area, view);
  }
  paintLive(plan.live, view);
  // Above everything else, so drawn over whatever lies beneath; a frame with an area has neither.
  if (!plan.area) {
    drawOn(ctx, view, false, function () {
      if (state.drawing) runStep(drawArrow, state.drawing);
      if (state.keysOn) runStep(drawKeystrokes, view.width / view.dpr, view.height / view.dpr);
    });
  }
}

function drawChangedFrame() {
  if (ctx.lineDashOffset !== SURFACE_MARK) {
    ctx.lineDashOffset = SURFACE_MARK;
    lastPainted = null;
  }
  var view = null;
  var plan = null;
  try {
    view = viewOfState();
    if (view) plan = planFrame(view);
  } catch (err) {
    view = null;
  }
  if (!view) {
    lastPainted = null;
    forgetCache();
    repaintCounts.reference++;
    drawWholeFrame();
    return;
  }
  if (plan === null) {
    repaintCounts.idle++;
    return;
  }
  // Recorded before painting: a step that throws fails the same way next frame, so the picture
  // still matches these values.
  lastPainted = view;
  if (plan.area) repaintCounts.cursor++;
  else repaintCounts.full++;
  if (!plan.area && !cacheHoldsDrawings()) {
    drawWholeFrame();
    return;
  }
  try {
    paintSurface(plan, view);
  } catch (err) {
    // A fault of this painting (not of a step, which runStep contains) must not leave a picture
    // that later frames take as current: this frame is drawn the reference way instead.
    reportFailure('repaint', err);
    lastPainted = null;
    forgetCache();
    drawWholeFrame();
  }
}
