'use strict';
// The drawing surface and the frame loop that paints `state` on it.
//
// Two ways to paint a frame. The reference way (page address with the query parameter
// `reference`) clears and redraws everything every frame, and its loop never rests. The default
// way (repaint.js) draws only what changed and must give the same pixels; the reference stays so
// that the saving can be measured and checked against it.
//
// The default loop rests: after a frame in which nothing is alive (no pulse, no chip on display
// still fading, no drag or stroke in progress) it requests no further frame, since the next one
// would paint the same picture. Every input that can change the picture wakes it from inside its
// handler, so the very next animation frame paints the change; so does every operation of the test
// hook (test_hook.js). A caller of drawFrame() from outside the loop gets a frame painted at once,
// and the loop woken.

var referenceRendering = new URLSearchParams(window.location.search).has('reference');

// Failures go to the console once per place and kind of error: a fault that repeats every frame
// would otherwise flood it sixty times a second (its message often varies, e.g. with the age of a
// pulse, so the message itself cannot be the key).
var reportedFailures = new Set();
function reportFailure(where, err) {
  var kind = where + ':' + (err && err.name ? err.name : typeof err);
  if (reportedFailures.has(kind)) return;
  reportedFailures.add(kind);
  console.error('[overlay] ' + where + ': ' + (err && err.message ? err.message : String(err)));
}

function sizeSurface() {
  wake();
  dpr = window.devicePixelRatio || 1;
  var w = window.innerWidth;
  var h = window.innerHeight;
  canvas.width = Math.trunc(w * dpr);
  canvas.height = Math.trunc(h * dpr);
  canvas.style.width = w + 'px';
  canvas.style.height = h + 'px';
}

// A drawing step that throws is reported and skipped for this frame; the later steps still run.
// The steps restore their own drawing state on the way out, so nothing leaks into the next step.
function runStep(step, a, b, c) {
  try {
    step(a, b, c);
  } catch (err) {
    reportFailure(step.name, err);
  }
}

// The moment the frame paints: what changes with time alone and is drawn by several steps (the
// opacity of fading drawings) is read at this one moment. Drawings whose fade is over leave the
// list before either way of painting reads it.
var frameClock = 0;

// One whole frame. Called from outside the frame loop, it also wakes the loop, first, so that even
// a frame that throws leaves it awake.
function drawFrame() {
  if (!insideFrame) wake();
  frameClock = performance.now();
  try {
    overlayDrawings.dropFaded(frameClock);
  } catch (err) {
    reportFailure('fade', err);
  }
  if (referenceRendering) drawWholeFrame();
  else overlayRepaint.paint();
}

// The reference frame: clear everything, then every layer in order.
function drawWholeFrame() {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.save();
  try {
    ctx.scale(dpr, dpr);
    var cssW = canvas.width / dpr;
    var cssH = canvas.height / dpr;
    var layers = overlayKinds.layers;
    for (var i = 0; i < layers.length; i++) {
      if (layers[i].role === 'drawings') overlayDrawings.paintLayer(layers[i]);
      else layers[i].paint(cssW, cssH);
    }
  } finally {
    ctx.restore();
  }
}

// Whether the picture can change with no input: something alive in any layer, or a drawing in
// progress or still fading.
function somethingAlive() {
  var now = performance.now();
  return overlayDrawings.alive(now) || overlayKinds.layers.some(function (kind) {
    return Boolean(kind.alive && kind.alive(state, now));
  });
}

var frameRequested = false;
var insideFrame = false;

// Requests the next animation frame unless one is already requested: any number of inputs before
// it cost one frame.
function wake() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(onAnimationFrame);
}

function onAnimationFrame() {
  frameRequested = false;
  insideFrame = true;
  // The loop goes on, or rests, whatever happened in this frame, so a fault never freezes the
  // overlay and never keeps it spinning.
  try {
    drawFrame();
  } catch (err) {
    reportFailure('frame', err);
  }
  insideFrame = false;
  if (referenceRendering || somethingAlive()) wake();
}
