'use strict';
// The default frame: paints only what changed, and leaves exactly the pixels of drawWholeFrame()
// in frame_loop.js, the reference.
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
//   the reference the spotlight's gradient fill is in force for every step after it, but only
//   when it was drawn: the engine skips a fill whose bounds miss the surface, and a skipped fill
//   has no such effect. Whether it was drawn therefore belongs to what the cache depends on.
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
//   spotlight circle, and nothing when neither meets the surface.
// - Any other frame copies the cache, repaints those regions and draws the arrow being dragged
//   and the chips on top, since they lie above everything else. Without finished drawings it is
//   the reference frame itself.
// - New arrows are drawn on top of the cache; new strokes lie beneath the arrows, so the region
//   they reach is drawn again; any other change of the lists, or of what the cache depends on,
//   rebuilds it.
//
// Every frame compares what the picture depends on with what was last drawn instead of listening
// for changes, so no writer of `state` has to say what it changed. A state the planning cannot
// bound (a spotlight whose hole cannot be cut, a surface without pixels) is drawn the reference
// way.
//
// The planning knows no geometry: where each kind of thing draws comes from its own file (its
// bounds, beside its drawing step), and the layer order from the table in kinds.js.

var overlayRepaint = (function () {
  var reach = overlayReach;
  var EVERYWHERE = reach.EVERYWHERE;
  // Pieces of an item in progress grouped into one region to repaint.
  var PATCH_PIECES = 16;
  // A context state value that no drawing step uses (line dashes are never set, so the dash offset
  // has no effect) and that differs from its reset value 0. A canvas whose size is assigned, even to
  // the same value, loses its pixels and its context state together; a context without this value
  // has therefore been reset since this loop last painted it.
  var SURFACE_MARK = 1;

  var layers = overlayKinds.layers;
  var drawings = overlayDrawings;
  var spotlight = layers.filter(function (k) { return k.role === 'background'; })[0];
  var drawingKinds = layers.filter(function (k) { return k.role === 'drawings'; });
  var topDrawings = drawingKinds[drawingKinds.length - 1];

  // How frames were painted and how the cache was kept, for tests to know that each way of
  // painting was exercised: `<kind>Added` counts items added to the cache without a rebuild.
  var counts = { idle: 0, cursor: 0, full: 0, reference: 0, scratch: 0, cacheBuilds: 0 };
  drawingKinds.forEach(function (k) { counts[k.name + 'Added'] = 0; });

  // What the picture depended on when the surface was last painted; null forces a full repaint.
  var lastPainted = null;
  // The finished drawings over their background, with records of the entries it holds in list
  // order, by kind; and the scratch surface on which regions are drawn again.
  var cache = { canvas: null, context: null, basis: null, records: {} };
  var scratch = { canvas: null, context: null };
  drawingKinds.forEach(function (k) { cache.records[k.name] = []; });

  // Object.is rather than ===, so that a NaN setting compares equal to itself and does not force a
  // repaint every frame.
  function sameValues(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
    return true;
  }

  function overlaps(a, b) {
    return a !== null && b !== null && a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  }

  function overlapsAny(box, rects) {
    for (var i = 0; i < rects.length; i++) if (overlaps(box, rects[i])) return true;
    return false;
  }

  function union(a, b) {
    return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
  }

  // ---- records of cached items ----

  function recordOf(kind, entry) {
    var reachOf = kind.bounds(entry.data);
    var look = drawings.look(entry, frameClock);
    return {
      entry: entry, data: entry.data, opacity: look.opacity, trail: look.trail, values: kind.snapshot(entry.data),
      box: reachOf.box, pieces: reachOf.pieces, piecewise: reachOf.piecewise,
    };
  }

  // Whether a cached entry would still be drawn as it was: same opacity, same trail, and data that
  // draws alike. No one changes a finished drawing's data in place (drawings.js), so the same data
  // object is the same picture; other data (the test hook's replaceDrawing) is compared by its
  // kind's snapshot, value by value.
  function unchanged(kind, record) {
    var look = drawings.look(record.entry, frameClock);
    if (look.opacity !== record.opacity || look.trail !== record.trail) return false;
    if (record.data === record.entry.data) return true;
    if (!sameValues(record.values, kind.snapshot(record.entry.data))) return false;
    record.data = record.entry.data;
    return true;
  }

  // How many leading entries of the list the records still describe, or -1 when one of them
  // changed.
  function unchangedPrefix(kind, records, entries) {
    if (entries.length < records.length) return -1;
    for (var i = 0; i < records.length; i++) {
      if (records[i].entry !== entries[i] || !unchanged(kind, records[i])) return -1;
    }
    return records.length;
  }

  function cachedReaches(rects) {
    return drawingKinds.some(function (kind) {
      return cache.records[kind.name].some(function (record) { return overlapsAny(record.box, rects); });
    });
  }

  // A drawing in progress, in groups of pieces, so that a long stroke does not make the whole
  // rectangle around it a region to repaint.
  function itemRegions(kind, entry) {
    var boxes = kind.bounds(entry.data);
    if (!boxes.pieces) return boxes.box ? [boxes.box] : [];
    var out = [];
    for (var k = 1; k < boxes.pieces.length; k += PATCH_PIECES) {
      var group = boxes.pieces[k];
      for (var j = k + 1; j < Math.min(boxes.pieces.length, k + PATCH_PIECES); j++) group = union(group, boxes.pieces[j]);
      out.push(group);
    }
    return out;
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
        spotlight.background(surface, view.width / view.dpr, view.height / view.dpr);
      }
    } finally {
      surface.restore();
    }
  }

  // The context state the steps after the spotlight find in the reference frame: a fill with the
  // spotlight's gradient in force (any gradient fill has the same effect on them; this one is
  // transparent, changes no pixel and lies on the surface, so it is drawn), or the default state
  // when no hole was drawn.
  function enterSpotlightState(surface, view) {
    if (!view.holeDrawn) return;
    var gradient = surface.createRadialGradient(0, 0, 0, 0, 0, 1);
    gradient.addColorStop(0, 'rgba(0,0,0,0)');
    gradient.addColorStop(1, 'rgba(0,0,0,0)');
    surface.fillStyle = gradient;
    surface.fillRect(0, 0, 1, 1);
  }

  // The drawing steps draw on the global ctx (they take no surface argument), so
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
        runStep(spotlight.cutHole);
      } else {
        enterSpotlightState(surface, view);
      }
      draw();
    } finally {
      surface.restore();
      ctx = saved;
    }
  }

  // The finished items that reach the rectangles, in list order, whole and unclipped; of an item
  // that can be drawn piece by piece, only its pieces that reach them.
  function drawItemsIn(rects, records) {
    for (var i = 0; i < records.length; i++) {
      var record = records[i];
      if (!overlapsAny(record.box, rects)) continue;
      if (!record.piecewise) {
        drawings.paint(record.entry);
        continue;
      }
      var pieces = record.pieces;
      for (var k = 1; k < pieces.length; k++) {
        if (!overlapsAny(pieces[k], rects)) continue;
        var last = k;
        while (last + 1 < pieces.length && overlapsAny(pieces[last + 1], rects)) last++;
        drawings.paint(record.entry, k, last);
        k = last;
      }
    }
  }

  function drawCachedIn(rects) {
    drawingKinds.forEach(function (kind) { drawItemsIn(rects, cache.records[kind.name]); });
  }

  // ---- the cache of finished drawings ----

  function cacheBasis(view) {
    var on = Boolean(state.spotlightOn);
    var basis = [view.width, view.height, view.dpr, on, on ? state.dimAlpha : 0, view.holeDrawn];
    drawingKinds.forEach(function (kind) { basis = basis.concat(kind.basis(state)); });
    return basis;
  }

  function cacheHoldsDrawings() {
    return drawingKinds.some(function (kind) { return cache.records[kind.name].length > 0; });
  }

  function forgetCache() {
    drawingKinds.forEach(function (kind) { cache.records[kind.name] = []; });
    cache.basis = null;
    releaseSurface(cache);
    releaseSurface(scratch);
  }

  // Brings the cache up to date with the lists; returns true when its pixels changed.
  function syncCache(view) {
    var basis = cacheBasis(view);
    var sameBasis = sameValues(cache.basis, basis);
    var lists = drawingKinds.map(function (kind) { return drawings.finished(kind.name); });
    var kept = drawingKinds.map(function (kind, i) {
      return sameBasis ? unchangedPrefix(kind, cache.records[kind.name], lists[i]) : -1;
    });
    if (kept.every(function (n, i) { return n === lists[i].length; })) return false;
    var rebuild = kept.some(function (n) { return n < 0; }) || !cacheHoldsDrawings();
    if (lists.every(function (list) { return list.length === 0; })) {
      forgetCache();
      cache.basis = basis;
      return true;
    }
    cache.basis = basis;
    var surface = surfaceOfSize(cache, view);
    var added = drawingKinds.map(function (kind, i) {
      return lists[i].slice(rebuild ? 0 : kept[i]).map(function (entry) { return recordOf(kind, entry); });
    });
    if (rebuild) {
      counts.cacheBuilds++;
      drawingKinds.forEach(function (kind, i) { cache.records[kind.name] = added[i]; });
      fillBackground(surface, null, view);
      drawOn(surface, view, false, function () {
        drawingKinds.forEach(function (kind, i) {
          added[i].forEach(function (record) { drawings.paint(record.entry); });
        });
      });
      return true;
    }
    drawingKinds.forEach(function (kind, i) {
      var records = added[i];
      if (records.length === 0) return;
      counts[kind.name + 'Added'] += records.length;
      cache.records[kind.name] = cache.records[kind.name].concat(records);
      // The topmost kind's new items lie on top of everything in the cache.
      if (kind === topDrawings) {
        drawOn(surface, view, false, function () {
          records.forEach(function (record) { drawings.paint(record.entry); });
        });
        return;
      }
      // Those of a lower kind lie beneath the items above them: the region they reach is drawn again.
      var region = records.map(function (r) { return r.box; }).filter(Boolean);
      if (region.length === 0) return;
      var work = surfaceOfSize(scratch, view);
      fillBackground(work, region, view);
      drawOn(work, view, false, function () { drawCachedIn(region); });
      copyRegions(work, surface, region, view);
    });
    return true;
  }

  // ---- the frame ----

  // null when the reference frame must draw this state: a surface without pixels, or a spotlight
  // whose reach cannot be bounded or whose hole cannot be cut.
  function viewOfState() {
    var s = state;
    if (!(dpr > 0) || !Number.isFinite(dpr) || canvas.width === 0 || canvas.height === 0) return null;
    if (s.spotlightOn && !spotlight.usable(s)) return null;
    return {
      width: canvas.width,
      height: canvas.height,
      dpr: dpr,
      spotlightOn: s.spotlightOn,
      holeDrawn: Boolean(s.spotlightOn) && spotlight.holeDrawn(s, canvas.width, canvas.height, dpr),
      x: s.mouse.x,
      y: s.mouse.y,
      radius: s.spotlightRadius,
      dim: s.dimAlpha,
      blur: s.edgeBlur,
      keysOn: s.keysOn,
      // Live items and the top layer change with time alone; drawings in progress change in
      // place. While any is present every frame is painted.
      moving: layers.some(function (kind) {
        if (kind.role === 'drawings') return Boolean(drawings.current(kind.name));
        return kind.moving ? kind.moving(s) : false;
      }),
    };
  }

  // Everything but the cursor, which matters only to the spotlight.
  function sameButCursor(a, b) {
    return a.width === b.width && a.height === b.height && Object.is(a.dpr, b.dpr) &&
      Object.is(a.spotlightOn, b.spotlightOn) && Object.is(a.radius, b.radius) && Object.is(a.dim, b.dim) &&
      Object.is(a.blur, b.blur) && Object.is(a.keysOn, b.keysOn);
  }

  // Where the background under the finished drawings is not the cache's: the spotlight's hole,
  // the live items, the items in progress below the topmost drawings.
  function liveRegions() {
    var rects = [];
    if (state.spotlightOn) rects.push(spotlight.bounds(state.mouse.x, state.mouse.y));
    layers.forEach(function (kind) {
      if (kind.role === 'live') {
        kind.items(state).forEach(function (item) { rects.push(kind.bounds(item)); });
      } else if (kind.role === 'drawings' && kind !== topDrawings) {
        var current = drawings.current(kind.name);
        if (current) rects = rects.concat(itemRegions(kind, current));
      }
    });
    return rects;
  }

  // What a frame paints: null for nothing; otherwise `area` (rectangles, or null for the whole
  // surface) is laid from the cache and `live` regions are drawn again inside it.
  function planFrame(view) {
    var cacheChanged = syncCache(view);
    var before = lastPainted;
    // After a frame with something moving, the next one is painted too: what moved may be gone now
    // without a change this frame can see (a discarded arrow, pulses whose life is over).
    if (cacheChanged || view.moving || !before || before.moving || !sameButCursor(before, view)) {
      return { area: null, live: liveRegions() };
    }
    if (!view.spotlightOn || (Object.is(before.x, view.x) && Object.is(before.y, view.y))) return null;
    if (!spotlight.moveReaches(before, view, view.width, view.height)) return null;
    var now = spotlight.bounds(view.x, view.y);
    return { area: [spotlight.bounds(before.x, before.y), now], live: [now] };
  }

  // The live regions: where no finished drawing reaches them, what lies there is drawn directly on
  // the surface (it stays inside them); otherwise they are drawn again on the scratch surface, the
  // finished drawings included, and copied over. Layers in order, the hole already cut.
  function paintLive(live, view) {
    if (live.length === 0) return;
    var direct = !cachedReaches(live);
    var surface = direct ? ctx : surfaceOfSize(scratch, view);
    if (!direct) {
      counts.scratch++;
      fillBackground(surface, live, view);
    }
    drawOn(surface, view, true, function () {
      layers.forEach(function (kind) {
        if (kind.role === 'live') {
          kind.paint();
        } else if (kind.role === 'drawings') {
          if (!direct) drawItemsIn(live, cache.records[kind.name]);
          var current = drawings.current(kind.name);
          if (kind !== topDrawings && current) drawings.paint(current);
        }
      });
    });
    if (!direct) copyRegions(surface, ctx, live, view);
  }

  // Above everything cached, so drawn over whatever lies beneath: the item in progress of the
  // topmost drawings and the top layers.
  function paintTop(view) {
    drawOn(ctx, view, false, function () {
      var current = drawings.current(topDrawings.name);
      if (current) drawings.paint(current);
      layers.forEach(function (kind) {
        if (kind.role === 'top') kind.paint(view.width / view.dpr, view.height / view.dpr);
      });
    });
  }

  function paintSurface(plan, view) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (cacheHoldsDrawings()) {
      copyRegions(cache, ctx, plan.area || [[0, 0, view.width, view.height]], view);
    } else {
      fillBackground(ctx, plan.area, view);
    }
    paintLive(plan.live, view);
    // A frame with an area has nothing above the cache.
    if (!plan.area) paintTop(view);
  }

  function paintChanged() {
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
      counts.reference++;
      drawWholeFrame();
      return;
    }
    if (plan === null) {
      counts.idle++;
      return;
    }
    // Recorded before painting: a step that throws fails the same way next frame, so the picture
    // still matches these values.
    lastPainted = view;
    if (plan.area) counts.cursor++;
    else counts.full++;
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

  // Tests that create window.__glintdeckTestHooks before the page loads find the counts and the
  // cache there; without it nothing of them is reachable from outside.
  var hooks = window.__glintdeckTestHooks;
  if (hooks !== null && typeof hooks === 'object') {
    hooks.repaintCounts = counts;
    hooks.drawingsCache = cache;
  }

  return { paint: paintChanged };
})();
