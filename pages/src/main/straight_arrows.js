'use strict';
// Straight arrows: an arrow of the same look as the bowed ones (arrows.js) without the bend,
// drawn by drawStraightArrow and bounded from the same geometry, and the tool that draws them.

function drawStraightArrow(arrow) {
  paintArrow(arrow, overlayKinds.arrows.straightGeometry(arrow));
}

overlayKinds.straightArrows = (function () {
  var reach = overlayReach;
  var arrows = overlayKinds.arrows;

  function bounds(arrow) {
    if (!reach.isRecord(arrow)) return { box: reach.EVERYWHERE, pieces: null, piecewise: false };
    return arrows.boundsOf(arrow, arrows.straightGeometry(arrow));
  }

  return {
    role: 'drawings',
    steps: ['drawStraightArrow'],
    draw: function (arrow) {
      runStep(drawStraightArrow, arrow);
    },
    basis: function () {
      return [];
    },
    bounds: bounds,
    snapshot: arrows.snapshot,
    matches: arrows.matches,
  };
})();

// A drag begun with Shift held while annotation mode is on (the arrow key held) draws a straight
// arrow from the press to the pointer; without Shift the press goes to the bowed arrows.
overlayKinds.straightArrows.tool = {
  mode: 'annotationMode',
  finished: 'straightArrows',
  current: 'straightArrowCurrent',
  takes: function (modifiers) {
    return modifiers.shift;
  },
  keptAtModeEnd: overlayKinds.arrows.tool.keptAtModeEnd,
  start: overlayKinds.arrows.tool.start,
  grow: overlayKinds.arrows.tool.grow,
};
