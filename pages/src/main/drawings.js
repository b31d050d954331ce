'use strict';
// The drawings of every drawing kind in one ordered list, `state.drawings`: each entry is
// { kind: the kind's name, data: what its tool made, releasedAt: when the drag that made it was
// released, or null while it is being drawn }. Finished entries stand in the order they were
// released, which is the order undo takes them back and the bounds drop them; each kind's layer is
// drawn from the entries of that kind, in list order. At most one entry of each kind is in
// progress. Only the functions here change the list, and a finished drawing's data is never
// changed in place (the repaint's cache relies on it): only its tool changes the data of the
// drawing in progress.

var overlayDrawings = (function () {
  // How long a fading drawing takes to go, once it starts.
  var FADE_OUT_MS = 500;
  // What a long session may pile up: every frame compares every finished drawing, and every point
  // of every stroke, with what it last painted. Past a bound the oldest go first: the oldest
  // drawings, and the oldest points of the stroke being drawn.
  var MAX_DRAWINGS = 500;
  var MAX_PAINT_POINTS = 20000;
  var MAX_STROKE_POINTS = 10000;

  function list() {
    return state.drawings;
  }

  // The finished entries of a kind, in list order.
  function finished(kind) {
    return state.drawings.filter(function (entry) { return entry.kind === kind && entry.releasedAt !== null; });
  }

  // The entry of a kind being drawn, or null.
  function current(kind) {
    var all = state.drawings;
    for (var i = 0; i < all.length; i++) if (all[i].kind === kind && all[i].releasedAt === null) return all[i];
    return null;
  }

  function remove(entry) {
    var at = state.drawings.indexOf(entry);
    if (at >= 0) state.drawings.splice(at, 1);
  }

  // A new drawing in progress; one of the same kind in progress is replaced without being kept.
  function start(kind, data) {
    var before = current(kind);
    if (before) remove(before);
    var entry = { kind: kind, data: data, releasedAt: null };
    state.drawings.push(entry);
    return entry;
  }

  // The entry in progress becomes the newest finished drawing.
  function finish(entry, now) {
    remove(entry);
    entry.releasedAt = now;
    state.drawings.push(entry);
    keepBounded();
  }

  // A finished drawing put straight into the list, released at `releasedAt` (the test hook's way).
  // The bounds are left to the next drawing a tool finishes, so a benchmark can load more.
  function add(kind, data, releasedAt) {
    state.drawings.push({ kind: kind, data: data, releasedAt: releasedAt });
  }

  function clear() {
    state.drawings = [];
  }

  // Keeps the newest points of a list that grows with every move.
  function keepPointsBounded(points) {
    if (points.length > MAX_STROKE_POINTS) points.splice(0, points.length - MAX_STROKE_POINTS);
  }

  function pointsOf(entry) {
    var kind = overlayKinds[entry.kind];
    return kind.points ? kind.points(entry.data) : 0;
  }

  // At most MAX_DRAWINGS finished drawings, holding at most MAX_PAINT_POINTS points; the oldest go
  // first.
  function keepBounded() {
    var done = state.drawings.filter(function (entry) { return entry.releasedAt !== null; });
    var count = done.length;
    var points = 0;
    done.forEach(function (entry) { points += pointsOf(entry); });
    if (count <= MAX_DRAWINGS && points <= MAX_PAINT_POINTS) return;
    var gone = new Set();
    for (var k = 0; k < done.length && (count > MAX_DRAWINGS || points > MAX_PAINT_POINTS); k++) {
      gone.add(done[k]);
      count--;
      points -= pointsOf(done[k]);
    }
    state.drawings = state.drawings.filter(function (entry) { return !gone.has(entry); });
  }

  // Takes back the drawing released last.
  function undo() {
    for (var k = state.drawings.length - 1; k >= 0; k--) {
      if (state.drawings[k].releasedAt !== null) {
        state.drawings.splice(k, 1);
        return;
      }
    }
  }

  // A finished drawing's opacity at `now`: 1 until drawingsFadeS seconds after its release (or
  // after fading was turned on, if that came later), then falling to 0 over FADE_OUT_MS.
  function opacity(entry, now) {
    var seconds = state.drawingsFadeS;
    if (!(seconds > 0) || entry.releasedAt === null) return 1;
    var start = Math.max(entry.releasedAt, state.fadeSince) + seconds * 1000;
    if (now < start) return 1;
    return Math.max(0, 1 - (now - start) / FADE_OUT_MS);
  }

  // Whether a finished drawing will still change by fading: it keeps the frame loop running.
  function willFade(entry, now) {
    return state.drawingsFadeS > 0 && entry.releasedAt !== null && opacity(entry, now) > 0;
  }

  // Removes the drawings whose fade is over, so undo and the bounds work on what is still there.
  function dropFaded(now) {
    if (!(state.drawingsFadeS > 0)) return;
    var gone = function (entry) { return opacity(entry, now) <= 0; };
    if (state.drawings.some(gone)) state.drawings = state.drawings.filter(function (entry) { return !gone(entry); });
  }

  // A drag or a stroke in progress keeps the frame loop running, as the user sees it grow; so does
  // a finished drawing still fading.
  function alive(now) {
    return state.drawings.some(function (entry) { return entry.releasedAt === null || willFade(entry, now); });
  }

  // Fading belongs to finished drawings of every kind: each is drawn at its opacity of the frame's
  // moment (frameClock, frame_loop.js), both ways of painting alike. A kind whose parts fade on
  // their own time (a paint stroke's trail) draws them by its `runs`.
  function paint(entry, firstPiece, lastPiece) {
    var kind = overlayKinds[entry.kind];
    var alpha = opacity(entry, frameClock);
    var before = ctx.globalAlpha;
    if (alpha < 1) ctx.globalAlpha = before * alpha;
    try {
      var runs = kind.runs ? kind.runs(entry, firstPiece, lastPiece, frameClock) : null;
      if (!runs) {
        runStep(kind.draw, entry.data, firstPiece, lastPiece);
        return;
      }
      var faded = ctx.globalAlpha;
      try {
        runs.forEach(function (run) {
          ctx.globalAlpha = faded * run.alpha;
          runStep(kind.draw, entry.data, run.first, run.last);
        });
      } finally {
        ctx.globalAlpha = faded;
      }
    } finally {
      ctx.globalAlpha = before;
    }
  }

  // A kind's layer as the reference draws it: its finished drawings in list order, then the one in
  // progress.
  function paintLayer(kind) {
    finished(kind.name).forEach(function (entry) { paint(entry); });
    var drawing = current(kind.name);
    if (drawing) paint(drawing);
  }

  // What the pixels of a finished drawing depend on at `now`, besides its kind's snapshot of its
  // data: its opacity and how its trail stands (null: drawn whole, not in runs).
  function look(entry, now) {
    var kind = overlayKinds[entry.kind];
    var runs = kind.runs ? kind.runs(entry, undefined, undefined, now) : null;
    var trail = runs ? runs.map(function (run) { return run.first + '-' + run.last + ':' + run.alpha; }).join(',') : null;
    return { opacity: opacity(entry, now), trail: trail };
  }

  return {
    FADE_OUT_MS: FADE_OUT_MS,
    MAX_DRAWINGS: MAX_DRAWINGS,
    MAX_PAINT_POINTS: MAX_PAINT_POINTS,
    MAX_STROKE_POINTS: MAX_STROKE_POINTS,
    list: list,
    finished: finished,
    current: current,
    start: start,
    finish: finish,
    add: add,
    remove: remove,
    clear: clear,
    undo: undo,
    keepPointsBounded: keepPointsBounded,
    opacity: opacity,
    dropFaded: dropFaded,
    alive: alive,
    paint: paint,
    paintLayer: paintLayer,
    look: look,
  };
})();
