'use strict';
// The layers of the overlay, bottom to top: the reference frame draws them in this order and the
// repaint planning walks them in this order. Each entry is the kind its own file defines beside
// its drawing step; what an entry provides depends on its role:
//
//   every kind   steps: the page globals that draw it (one replaced at run time sends frames the
//                reference way); paint(cssW, cssH): the whole layer as the reference draws it;
//                optional alive(state, now): whether its picture changes with time alone, which
//                keeps the frame loop running.
//   background   the spotlight: background(surface, cssW, cssH) is the dimming the finished
//                drawings are cached on, cutHole() the hole, bounds(x, y) the hole's square,
//                reaches(x, y, width, height) whether that square meets the surface,
//                moveReaches(from, to, width, height) whether a move between two points does, and
//                holeDrawn(state, width, height, ratio) whether cutting the hole draws at all.
//   live         drawn again wherever they are, every frame they exist: items(state),
//                bounds(item), valid(state), moving(state).
//   drawings     finished items cached, the item in progress drawn live: tool (the drawing tool
//                that makes them, see tools.js, whose `state` fields finished(state) and
//                current(state) read), draw(item, firstPiece, lastPiece), bounds(item) ->
//                { box, pieces, piecewise }, basis(state), snapshot(item), matches(copy, item).
//   top          drawn over everything in every full frame: valid(state), moving(state).
var OVERLAY_LAYERS = ['spotlight', 'pulses', 'strokes', 'shapes', 'arrows', 'straightArrows', 'wheel', 'chips'].map(function (name) {
  overlayKinds[name].name = name;
  return overlayKinds[name];
});

// Finished items in list order, then the item in progress; a drag or a stroke in progress keeps
// the frame loop running, as the user sees it grow.
OVERLAY_LAYERS.forEach(function (kind) {
  if (kind.role !== 'drawings') return;
  kind.finished = function (s) {
    return s[kind.tool.finished];
  };
  kind.current = function (s) {
    return s[kind.tool.current];
  };
  kind.paint = function () {
    var items = kind.finished(state);
    for (var i = 0; i < items.length; i++) kind.draw(items[i]);
    var current = kind.current(state);
    if (current) kind.draw(current);
  };
  kind.alive = function (s, now) {
    if (kind.current(s)) return true;
    var items = kind.finished(s);
    return s.drawingsFadeS > 0 && Array.isArray(items) && items.some(function (item) { return drawingWillFade(item, now); });
  };
});

// Fading belongs to finished drawings of every kind: each is drawn at its opacity of the frame's
// moment (frameClock, frame_loop.js), both ways of painting alike, and a cached item whose
// opacity changed counts as edited, so the cache is drawn again while anything fades.
OVERLAY_LAYERS.forEach(function (kind) {
  if (kind.role !== 'drawings') return;
  var draw = kind.draw;
  var snapshot = kind.snapshot;
  var matches = kind.matches;
  kind.draw = function (item, firstPiece, lastPiece) {
    var opacity = drawingOpacity(item, frameClock);
    if (opacity >= 1) {
      draw(item, firstPiece, lastPiece);
      return;
    }
    var before = ctx.globalAlpha;
    ctx.globalAlpha = before * opacity;
    try {
      draw(item, firstPiece, lastPiece);
    } finally {
      ctx.globalAlpha = before;
    }
  };
  // A kind whose parts fade on their own time (a paint stroke's trail) names how they stand.
  var trailKey = kind.trailKey || function () { return ''; };
  kind.snapshot = function (item) {
    return { item: snapshot(item), opacity: drawingOpacity(item, frameClock), trail: trailKey(item, frameClock) };
  };
  kind.matches = function (copy, item) {
    return copy.opacity === drawingOpacity(item, frameClock) && copy.trail === trailKey(item, frameClock) &&
      matches(copy.item, item);
  };
});
