'use strict';
// Wheel turns (showWheel): a small chevron beside the pointer for each run of wheel steps in one
// direction, with the run's count ("×3") once it has more than one step, fading out over
// LIFE_MS from its latest step. Vertical runs sit right of the pointer, horizontal runs below
// them, so one of each axis can show at once. The chevron and its count are laid out once and
// both drawn and bounded from that layout.

overlayKinds.wheel = (function () {
  var reach = overlayReach;
  var LIFE_MS = 400;
  var OFFSET_X = 28; // from the pointer to the chevron's centre, clear of the arrow pointer
  var OFFSET_Y = 8;
  var AXIS_GAP = 24; // a horizontal run sits this far below a vertical one
  var HALF = 7; // half the chevron's width
  var DEPTH = 4; // half the chevron's height
  var LINE_WIDTH = 3;
  var TEXT_GAP = 5;
  var FONT = '600 14px -apple-system, "Segoe UI", system-ui, sans-serif';
  var FONT_SIZE = 14;
  var SHADOW_BLUR = 6;

  // The chevron's three points [x, y, x, y, x, y] pointing in the mark's direction, its centre, and
  // the count's text and left edge (no text for a single step). surface needs no state: the count's
  // width is measured with the count's own font, set and restored here.
  function layout(surface, mark) {
    var vertical = mark.direction === 'up' || mark.direction === 'down';
    var cx = mark.x + OFFSET_X;
    var cy = mark.y + OFFSET_Y + (vertical ? 0 : AXIS_GAP);
    var sign = mark.direction === 'up' || mark.direction === 'left' ? -1 : 1;
    var chevron = vertical
      ? [cx - HALF, cy - sign * DEPTH, cx, cy + sign * DEPTH, cx + HALF, cy - sign * DEPTH]
      : [cx - sign * DEPTH, cy - HALF, cx + sign * DEPTH, cy, cx - sign * DEPTH, cy + HALF];
    var count = mark.count > 1 ? '\u00d7' + mark.count : '';
    var textX = cx + HALF + TEXT_GAP;
    var textWidth = 0;
    if (count) {
      surface.save();
      try {
        surface.font = FONT;
        textWidth = surface.measureText(count).width;
      } finally {
        surface.restore();
      }
    }
    return { chevron: chevron, cx: cx, cy: cy, count: count, textX: textX, textWidth: textWidth };
  }

  function drawWheelMarks() {
    var now = performance.now();
    state.wheelMarks = state.wheelMarks.filter(function (mark) {
      return now - mark.bornAt < LIFE_MS;
    });
    var marks = state.wheelMarks;
    for (var i = 0; i < marks.length; i++) {
      var mark = marks[i];
      var alpha = 1 - (now - mark.bornAt) / LIFE_MS;
      var g = layout(ctx, mark);
      ctx.save();
      try {
        ctx.shadowColor = 'rgba(0,0,0,' + 0.6 * alpha + ')';
        ctx.shadowBlur = SHADOW_BLUR;
        ctx.shadowOffsetX = 0;
        ctx.shadowOffsetY = 0;
        ctx.strokeStyle = 'rgba(255,255,255,' + alpha + ')';
        ctx.lineWidth = LINE_WIDTH;
        ctx.lineCap = 'round';
        ctx.lineJoin = 'round';
        ctx.beginPath();
        ctx.moveTo(g.chevron[0], g.chevron[1]);
        ctx.lineTo(g.chevron[2], g.chevron[3]);
        ctx.lineTo(g.chevron[4], g.chevron[5]);
        ctx.stroke();
        if (g.count) {
          ctx.font = FONT;
          ctx.textBaseline = 'middle';
          ctx.textAlign = 'left';
          ctx.fillStyle = 'rgba(255,255,255,' + alpha + ')';
          ctx.fillText(g.count, g.textX, g.cy);
        }
      } finally {
        ctx.restore();
      }
    }
  }

  // The chevron's points and the count's box, grown by half the line (its round caps too) and a
  // pixel of rim, and by the shadow's reach.
  function markBox(mark) {
    var g = layout(ctx, mark);
    var points = g.chevron.slice();
    if (g.count) {
      points.push(g.textX, g.cy - FONT_SIZE, g.textX + g.textWidth, g.cy + FONT_SIZE);
    }
    return reach.ofPoints(points, LINE_WIDTH / 2 + 1, reach.glowMargin(SHADOW_BLUR));
  }

  // The marks a frame at this moment would show; null when there are none.
  function bounds() {
    var now = performance.now();
    var box = null;
    state.wheelMarks.forEach(function (mark) {
      if (!(now - mark.bornAt < LIFE_MS)) return;
      var b = markBox(mark);
      box = box ? [Math.min(box[0], b[0]), Math.min(box[1], b[1]), Math.max(box[2], b[2]), Math.max(box[3], b[3])] : b;
    });
    return box;
  }

  function alive(s, now) {
    return s.wheelMarks.some(function (mark) {
      return now - mark.bornAt < LIFE_MS;
    });
  }

  // Steps of one direction join the run of that axis while it is still showing, which then moves
  // to the pointer and fades from this step; a step the other way starts that axis afresh.
  function addSteps(s, direction, steps, x, y, now) {
    var vertical = direction === 'up' || direction === 'down';
    var marks = s.wheelMarks;
    for (var i = 0; i < marks.length; i++) {
      var mark = marks[i];
      var sameAxis = (mark.direction === 'up' || mark.direction === 'down') === vertical;
      if (!sameAxis) continue;
      if (mark.direction === direction && now - mark.bornAt < LIFE_MS) {
        mark.count += steps;
        mark.bornAt = now;
        mark.x = x;
        mark.y = y;
        return;
      }
      marks.splice(i, 1);
      break;
    }
    marks.push({ x: x, y: y, direction: direction, count: steps, bornAt: now });
  }

  return {
    role: 'top',
    LIFE_MS: LIFE_MS,
    layout: layout,
    addSteps: addSteps,
    draw: drawWheelMarks,
    paint: function () {
      runStep(overlayKinds.wheel.draw);
    },
    moving: function (s) {
      return s.wheelMarks.length > 0;
    },
    alive: alive,
    bounds: bounds,
  };
})();
