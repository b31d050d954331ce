'use strict';
// Click pulses: a disc with a ring that grows and fades where a button went down. The radius
// follows the pulse's age; its bounds take the largest radius it can reach.

overlayKinds.pulses = (function () {
  var LIFE_MS = 500;
  var GLOW_BLUR = 18;
  var RING_WIDTH = 2;

  // Size is read every frame so a clickMaxSize change reaches pulses already on screen.
  function radiusAt(t) {
    return state.clickMaxSize * (0.3 + 0.7 * t);
  }

  // A click's label: a chip in the keystroke chips' style, smaller, its top left corner below and
  // right of the pointer's tip. surface must have the label font set.
  var LABEL_FONT = '600 16px -apple-system, "Segoe UI", system-ui, sans-serif';
  var LABEL_PAD_X = 10;
  var LABEL_HEIGHT = 30;
  var LABEL_RADIUS = 8;
  var LABEL_OFFSET = 18;
  var LABEL_SHADOW_BLUR = 12;

  function labelBox(surface, pulse) {
    return {
      x: pulse.x + LABEL_OFFSET,
      y: pulse.y + LABEL_OFFSET,
      width: surface.measureText(pulse.label).width + 2 * LABEL_PAD_X,
      height: LABEL_HEIGHT,
    };
  }

  function drawClicks() {
    var now = performance.now();
    state.clicks = state.clicks.filter(function (pulse) {
      return now - pulse.bornAt < LIFE_MS;
    });
    var list = state.clicks;
    for (var i = 0; i < list.length; i++) {
      var pulse = list[i];
      var t = (now - pulse.bornAt) / LIFE_MS;
      var radius = radiusAt(t);
      var alpha = 0.55 * (1 - t);
      ctx.save();
      try {
        ctx.fillStyle = hexToRgba(pulse.color, alpha);
        // No offset: the shadow is a glow around the disc and the ring. Blur is in backing-store pixels.
        ctx.shadowColor = hexToRgba(pulse.color, 0.6);
        ctx.shadowBlur = GLOW_BLUR;
        ctx.shadowOffsetX = 0;
        ctx.shadowOffsetY = 0;
        ctx.beginPath();
        ctx.arc(pulse.x, pulse.y, radius, 0, Math.PI * 2);
        ctx.fill();
        ctx.strokeStyle = hexToRgba(pulse.color, alpha + 0.15);
        ctx.lineWidth = RING_WIDTH;
        ctx.stroke();
      } finally {
        ctx.restore();
      }
      if (typeof pulse.label === 'string') drawClickLabel(pulse, 1 - t);
    }
  }

  // The label of a click made with modifiers ("Ctrl+Click"), a chip beside the pulse, fading with it.
  function drawClickLabel(pulse, alpha) {
    ctx.save();
    try {
      overlayKinds.chips.useTextStyle(ctx, LABEL_FONT, LABEL_SHADOW_BLUR);
      var box = labelBox(ctx, pulse);
      ctx.fillStyle = 'rgba(28,28,32,' + 0.85 * alpha + ')';
      ctx.strokeStyle = 'rgba(255,255,255,' + 0.18 * alpha + ')';
      ctx.lineWidth = 1;
      overlayKinds.chips.roundedRect(ctx, box.x, box.y, box.width, box.height, LABEL_RADIUS);
      ctx.fill();
      ctx.stroke();
      ctx.fillStyle = 'rgba(255,255,255,' + alpha + ')';
      ctx.textAlign = 'center';
      ctx.fillText(pulse.label, box.x + box.width / 2, box.y + box.height / 2);
    } finally {
      ctx.restore();
    }
  }

  // Only "#rrggbb" or "rrggbb" (either case) converts; anything else takes the default left-click
  // colour, whichever button the pulse belongs to.
  function hexToRgba(text, alpha) {
    var match = typeof text === 'string' ? /^#?([0-9a-fA-F]{6})$/.exec(text) : null;
    if (!match) return 'rgba(255,61,167,' + alpha + ')';
    var n = parseInt(match[1], 16);
    return 'rgba(' + ((n >> 16) & 255) + ',' + ((n >> 8) & 255) + ',' + (n & 255) + ',' + alpha + ')';
  }

  // The radius is linear in the age, so its largest size is at one end of the life; the ring adds
  // half its width and the rim a pixel. A label adds its chip, its border's half pixel and the rim.
  function bounds(pulse) {
    var reach = Math.max(Math.abs(radiusAt(0)), Math.abs(radiusAt(1))) + RING_WIDTH / 2 + 1;
    var box = overlayReach.ofPoints([pulse.x, pulse.y], reach, overlayReach.glowMargin(GLOW_BLUR));
    if (typeof pulse.label !== 'string' || box === overlayReach.EVERYWHERE) return box;
    ctx.save();
    try {
      ctx.font = LABEL_FONT;
      var chip = labelBox(ctx, pulse);
      var label = overlayReach.deviceBox(chip.x, chip.y, chip.x + chip.width, chip.y + chip.height, 1, overlayReach.glowMargin(LABEL_SHADOW_BLUR));
      if (label === overlayReach.EVERYWHERE) return label;
      return [Math.min(box[0], label[0]), Math.min(box[1], label[1]), Math.max(box[2], label[2]), Math.max(box[3], label[3])];
    } finally {
      ctx.restore();
    }
  }

  // A pulse that reaches no pixel of the surface changes nothing on it while it lives: with an
  // overlay on every monitor, a click on one gives each of the others such a pulse, and they must
  // not paint frames for it. Its reach is read again every frame, as its size can change meanwhile.
  function onSurface(pulse) {
    return overlayReach.meets(bounds(pulse), canvas.width, canvas.height);
  }

  // A pulse changes with its age until it is gone.
  function alive(s, now) {
    return s.clicks.some(function (pulse) {
      return now - pulse.bornAt < LIFE_MS && onSurface(pulse);
    });
  }

  // Drops the pulses whose life is over. Only a frame that draws pulses drops them otherwise, and
  // an overlay that hears clicks on other monitors paints no such frame, so each new pulse is
  // added to a list pruned here.
  function prune(s, now) {
    s.clicks = s.clicks.filter(function (pulse) {
      return now - pulse.bornAt < LIFE_MS;
    });
  }

  return {
    role: 'live',
    LIFE_MS: LIFE_MS,
    LABEL_FONT: LABEL_FONT,
    labelBox: labelBox,
    radiusAt: radiusAt,
    hexToRgba: hexToRgba,
    draw: drawClicks,
    // Through the kind, so that a step replaced at run time is the one that runs.
    paint: function () {
      runStep(overlayKinds.pulses.draw);
    },
    items: function (s) {
      return s.clicks;
    },
    moving: function (s) {
      return s.clicks.some(onSurface);
    },
    alive: alive,
    bounds: bounds,
    prune: prune,
  };
})();
