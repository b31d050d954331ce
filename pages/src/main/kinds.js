'use strict';
// The layers of the overlay, bottom to top: the reference frame draws them in this order and the
// repaint planning walks them in this order. Each entry is the kind its own file defines; what an
// entry provides depends on its role:
//
//   every kind   draw: its drawing step (on the global ctx; a step that throws is reported under
//                its name and skipped); optional alive(state, now): whether its picture changes
//                with time alone, which keeps the frame loop running.
//   background   the spotlight: paint(cssW, cssH) the layer, background(surface, cssW, cssH) the
//                dimming the finished drawings are cached on, cutHole() the hole, bounds(x, y)
//                the hole's square, reaches(x, y, width, height) whether that square meets the
//                surface, moveReaches(from, to, width, height) whether a move between two points
//                does, holeDrawn(state, width, height, ratio) whether cutting the hole draws at
//                all, usable(state) whether it can be cut and bounded.
//   live         drawn again wherever they are, every frame they exist: paint(), items(state),
//                bounds(item), moving(state).
//   drawings     entries of state.drawings (drawings.js): draw(data, firstPiece, lastPiece) one
//                drawing, bounds(data) -> { box, pieces, piecewise }, snapshot(data) the values
//                its pixels depend on (compared value by value), basis(state) what else the cached
//                drawings of the kind depend on, tool (see tools.js), optional points(data) and
//                runs(entry, firstPiece, lastPiece, now) for parts that fade on their own time.
//   top          drawn over everything in every full frame: paint(cssW, cssH), moving(state).
overlayKinds.layers = ['spotlight', 'pulses', 'strokes', 'shapes', 'arrows', 'straightArrows', 'wheel', 'chips'].map(function (name) {
  overlayKinds[name].name = name;
  return overlayKinds[name];
});
