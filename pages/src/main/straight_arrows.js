'use strict';
// Straight arrows: an arrow of the same look as the bowed ones (arrows.js) without the bend,
// drawn by drawStraightArrow and bounded from the same geometry, and the tool that draws them.

overlayKinds.straightArrows = (function () {
  var arrows = overlayKinds.arrows;

  function drawStraightArrow(arrow) {
    arrows.paintArrow(arrow, arrows.straightGeometry(arrow));
  }

  return {
    role: 'drawings',
    draw: drawStraightArrow,
    basis: function () {
      return [];
    },
    bounds: function (arrow) {
      return arrows.boundsOf(arrow, arrows.straightGeometry(arrow));
    },
    snapshot: arrows.snapshot,
    // A drag begun with Shift held while annotation mode is on (the arrow key held) draws a
    // straight arrow from the press to the pointer; without Shift the press goes to the bowed
    // arrows.
    tool: {
      mode: 'annotationMode',
      takes: function (modifiers) {
        return modifiers.shift;
      },
      keptAtModeEnd: arrows.tool.keptAtModeEnd,
      start: arrows.tool.start,
      grow: arrows.tool.grow,
    },
  };
})();
