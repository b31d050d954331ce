'use strict';
// Shapes drawn while the paint key is held: a straight line, a rectangle, or an ellipse fitted in
// the dragged box, in the paint's colour, width and glow. drawShape draws one; its bounds come from
// the same box.

overlayKinds.shapes = (function () {
  var reach = overlayReach;
  var SHAPES = ['line', 'rectangle', 'ellipse'];
  // A drag shorter than this both ways is a click: it draws nothing.
  var MIN_EXTENT = 2;
  var GLOW_BLUR = overlayKinds.strokes.GLOW_BLUR;

  function drawShape(shape) {
    var g = geometry(shape);
    if (g === null) return;
    ctx.save();
    try {
      ctx.strokeStyle = shape.color;
      ctx.lineWidth = lineWidth();
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.shadowColor = shape.color;
      ctx.shadowBlur = GLOW_BLUR;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      ctx.beginPath();
      if (shape.shape === 'line') {
        ctx.moveTo(shape.x1, shape.y1);
        ctx.lineTo(shape.x2, shape.y2);
      } else if (shape.shape === 'rectangle') {
        ctx.rect(g.left, g.top, g.right - g.left, g.bottom - g.top);
      } else {
        ctx.ellipse((g.left + g.right) / 2, (g.top + g.bottom) / 2, (g.right - g.left) / 2, (g.bottom - g.top) / 2, 0, 0, Math.PI * 2);
      }
      ctx.stroke();
    } finally {
      ctx.restore();
    }
  }

  // The dragged box, or null for a shape that draws nothing (too small, or of no known shape).
  // The tests are written negated so an extent that is not a number also draws nothing.
  function geometry(shape) {
    if (SHAPES.indexOf(shape.shape) < 0) return null;
    var w = Math.abs(shape.x2 - shape.x1);
    var h = Math.abs(shape.y2 - shape.y1);
    if (!(w >= MIN_EXTENT || h >= MIN_EXTENT)) return null;
    return {
      left: Math.min(shape.x1, shape.x2),
      top: Math.min(shape.y1, shape.y2),
      right: Math.max(shape.x1, shape.x2),
      bottom: Math.max(shape.y1, shape.y2),
    };
  }

  // The paint's widest line: a shape is drawn slowly by definition. A width the canvas would refuse
  // draws 1 px wide.
  function lineWidth() {
    var w = state.paintMaxWidth;
    return Number.isFinite(w) && w > 0 ? w : 1;
  }

  // Every shape lies inside its dragged box; the line adds half its width (round caps and joins
  // too) and the rim a pixel.
  function bounds(shape) {
    if (geometry(shape) === null) return { box: null, pieces: null, piecewise: false };
    var ends = [shape.x1, shape.y1, shape.x2, shape.y2];
    return { box: reach.ofPoints(ends, lineWidth() / 2 + 1, reach.glowMargin(GLOW_BLUR)), pieces: null, piecewise: false };
  }

  function snapshot(shape) {
    return [shape.shape, shape.x1, shape.y1, shape.x2, shape.y2, shape.color];
  }

  // Shift alone a line, Ctrl alone a rectangle, both an ellipse.
  function shapeFor(modifiers) {
    if (modifiers.ctrl) return modifiers.shift ? 'ellipse' : 'rectangle';
    return 'line';
  }

  return {
    role: 'drawings',
    GLOW_BLUR: GLOW_BLUR,
    geometry: geometry,
    lineWidth: lineWidth,
    draw: drawShape,
    // What the cached pixels of finished shapes depend on besides the shapes themselves.
    basis: function (s) {
      return [s.paintMaxWidth];
    },
    bounds: bounds,
    snapshot: snapshot,
    // A drag begun with Shift or Ctrl held while paint mode is on (the paint key held) draws a
    // shape from the press to the pointer, chosen by the modifiers at the press; without them the
    // press goes to the freehand strokes.
    tool: {
      mode: 'paintMode',
      takes: function (modifiers) {
        return modifiers.shift || modifiers.ctrl;
      },
      // Like a stroke, a shape in progress is kept when the mode ends.
      keptAtModeEnd: true,
      start: function (points, color, modifiers) {
        var first = points[0];
        var last = points[points.length - 1];
        return { shape: shapeFor(modifiers), x1: first.x, y1: first.y, x2: last.x, y2: last.y, color: color };
      },
      grow: function (shape, point) {
        shape.x2 = point.x;
        shape.y2 = point.y;
      },
    },
  };
})();
