'use strict';
// Curved arrows: the geometry of one arrow (its curve and its head), drawn by drawArrow and
// bounded from the same numbers, and the tool that draws them.

overlayKinds.arrows = (function () {
  var reach = overlayReach;
  var MIN_LENGTH = 4;
  var LINE_WIDTH = 6;
  var SHADOW = 'rgba(0,0,0,0.35)';
  var SHADOW_BLUR = 10;
  var MAX_BEND = 80;
  var BEND_SHARE = 0.22;
  var HEAD_LENGTH = 22;
  var HEAD_SPREAD = Math.PI / 7;

  // The control point of the curve and the two back corners of the head [x, y, x, y]; null for an
  // arrow too short to draw. The test is written negated so a length that is not a number also
  // draws nothing. A straight arrow's control point is the middle of its shaft.
  function shapeOf(arrow, bowed) {
    var dx = arrow.x2 - arrow.x1;
    var dy = arrow.y2 - arrow.y1;
    var len = Math.sqrt(dx * dx + dy * dy);
    if (!(len >= MIN_LENGTH)) return null;
    // The normal (-dy, dx) points right of the drag direction on a y-down screen, so every arrow
    // bows to its right.
    var mx = (arrow.x1 + arrow.x2) / 2;
    var my = (arrow.y1 + arrow.y2) / 2;
    var bend = bowed ? Math.min(MAX_BEND, len * BEND_SHARE) : 0;
    var cx = mx + (-dy / len) * bend;
    var cy = my + (dx / len) * bend;
    // The head follows the curve's tangent at its end, not the straight start-to-end direction.
    var theta = Math.atan2(arrow.y2 - cy, arrow.x2 - cx);
    var head = [
      arrow.x2 - HEAD_LENGTH * Math.cos(theta - HEAD_SPREAD),
      arrow.y2 - HEAD_LENGTH * Math.sin(theta - HEAD_SPREAD),
      arrow.x2 - HEAD_LENGTH * Math.cos(theta + HEAD_SPREAD),
      arrow.y2 - HEAD_LENGTH * Math.sin(theta + HEAD_SPREAD),
    ];
    return { cx: cx, cy: cy, head: head };
  }

  function geometry(arrow) {
    return shapeOf(arrow, true);
  }

  function straightGeometry(arrow) {
    return shapeOf(arrow, false);
  }

  // The curve lies inside its control polygon and the head is its own triangle; the shaft adds
  // half the line width (its round caps too) and the rim a pixel.
  function boundsOf(arrow, g) {
    if (g === null) return { box: null, pieces: null, piecewise: false };
    var points = [arrow.x1, arrow.y1, g.cx, g.cy, arrow.x2, arrow.y2].concat(g.head);
    return { box: reach.ofPoints(points, LINE_WIDTH / 2 + 1, reach.glowMargin(SHADOW_BLUR)), pieces: null, piecewise: false };
  }

  function bounds(arrow) {
    return boundsOf(arrow, geometry(arrow));
  }

  function snapshot(arrow) {
    return [arrow.x1, arrow.y1, arrow.x2, arrow.y2, arrow.color];
  }

  function drawArrow(arrow) {
    paintArrow(arrow, geometry(arrow));
  }

  // An arrow's shaft and head from its geometry (`geometry` or `straightGeometry`):
  // bowed and straight arrows look alike but for the bend.
  function paintArrow(arrow, g) {
    if (g === null) return;
    ctx.save();
    try {
      ctx.strokeStyle = arrow.color;
      ctx.fillStyle = arrow.color;
      ctx.lineWidth = LINE_WIDTH;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.shadowColor = SHADOW;
      ctx.shadowBlur = SHADOW_BLUR;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;

      ctx.beginPath();
      ctx.moveTo(arrow.x1, arrow.y1);
      ctx.quadraticCurveTo(g.cx, g.cy, arrow.x2, arrow.y2);
      ctx.stroke();

      ctx.beginPath();
      ctx.moveTo(arrow.x2, arrow.y2);
      ctx.lineTo(g.head[0], g.head[1]);
      ctx.lineTo(g.head[2], g.head[3]);
      ctx.closePath();
      ctx.fill();
    } finally {
      ctx.restore();
    }
  }

  // A drag while annotation mode is on (the arrow key held) draws an arrow from the press to the
  // pointer.
  var tool = {
    mode: 'annotationMode',
    // An arrow is finished only by a release; leaving the mode mid-drag discards it. One too short
    // to draw is kept all the same, so the list matches what the user did.
    keptAtModeEnd: false,
    start: function (points, color) {
      var first = points[0];
      var last = points[points.length - 1];
      return { x1: first.x, y1: first.y, x2: last.x, y2: last.y, color: color, bornAt: first.t };
    },
    grow: function (arrow, point) {
      arrow.x2 = point.x;
      arrow.y2 = point.y;
    },
  };

  return {
    role: 'drawings',
    straightGeometry: straightGeometry,
    boundsOf: boundsOf,
    paintArrow: paintArrow,
    draw: drawArrow,
    basis: function () {
      return [];
    },
    bounds: bounds,
    snapshot: snapshot,
    tool: tool,
  };
})();
