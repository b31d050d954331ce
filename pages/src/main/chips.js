'use strict';
// The keystroke chips: a centred row of the six most recent living chips, each fading out linearly
// over keyFadeMs. The row's layout is worked out once and both drawn and bounded from it.

overlayKinds.chips = (function () {
  var SHOWN = 6;
  var FONT = '600 22px -apple-system, "Segoe UI", system-ui, sans-serif';
  var PAD_X = 14;
  var HEIGHT = 44;
  var RADIUS = 10;
  var GAP = 6;
  var ROW_TOP = 100;
  var ROW_FROM_BOTTOM = 160;
  var SHADOW_BLUR = 12;

  // The chip's measures at the chip size chosen (chipScale 1: the ones above), scaled together
  // about the row's centre line, which stays where it is.
  function sized() {
    var k = state.chipScale;
    return {
      font: '600 ' + 22 * k + 'px -apple-system, "Segoe UI", system-ui, sans-serif',
      padX: PAD_X * k, height: HEIGHT * k, radius: RADIUS * k, gap: GAP * k, shadowBlur: SHADOW_BLUR * k,
    };
  }

  function drawKeystrokes(cssW, cssH) {
    var now = performance.now();
    // Ages are measured against the current fade time, so changing it re-times chips on screen.
    var fadeMs = state.keyFadeMs;
    state.keyChips = state.keyChips.filter(function (chip) {
      return now - chip.bornAt < fadeMs;
    });
    if (state.keyChips.length === 0) return;
    var shown = state.keyChips.slice(-SHOWN);

    ctx.save();
    try {
      var size = sized();
      useTextStyle(ctx, size.font, size.shadowBlur);
      var row = layout(ctx, shown, cssW, cssH, size);
      var x = row.x;
      for (var j = 0; j < shown.length; j++) {
        var alpha = 1 - (now - shown[j].bornAt) / fadeMs;
        var width = row.widths[j];
        ctx.fillStyle = 'rgba(28,28,32,' + 0.85 * alpha + ')';
        ctx.strokeStyle = 'rgba(255,255,255,' + 0.18 * alpha + ')';
        ctx.lineWidth = 1;
        roundedRect(ctx, x, row.y - size.height / 2, width, size.height, size.radius);
        ctx.fill();
        ctx.stroke();
        ctx.fillStyle = 'rgba(255,255,255,' + alpha + ')';
        ctx.textAlign = 'center';
        ctx.fillText(shown[j].label, x + width / 2, row.y);
        x += width + size.gap;
      }
    } finally {
      ctx.restore();
    }
  }

  // The chip look of text on the context: used by the keystroke row and by anything else drawn in
  // the chip style (the labels beside click pulses). The caller saves and restores.
  function useTextStyle(g, font, blur) {
    g.font = font;
    g.textBaseline = 'middle';
    g.shadowColor = 'rgba(0,0,0,0.5)';
    g.shadowBlur = blur;
    g.shadowOffsetX = 0;
    g.shadowOffsetY = 0;
  }

  // Each arcTo first draws the straight edge to its tangent point, so four arcs make the outline.
  function roundedRect(surface, x, y, w, h, r) {
    surface.beginPath();
    surface.moveTo(x + r, y);
    surface.arcTo(x + w, y, x + w, y + h, r);
    surface.arcTo(x + w, y + h, x, y + h, r);
    surface.arcTo(x, y + h, x, y, r);
    surface.arcTo(x, y, x + w, y, r);
    surface.closePath();
  }

  // Widths of the chips, the left edge of the row and its centre line. surface must have the chip
  // font set. x may be negative when the row is wider than the screen; the row stays centred.
  function layout(surface, shown, cssW, cssH, size) {
    var widths = [];
    var rowWidth = size.gap * (shown.length - 1);
    for (var i = 0; i < shown.length; i++) {
      widths.push(surface.measureText(shown[i].label).width + 2 * size.padX);
      rowWidth += widths[i];
    }
    return {
      widths: widths,
      width: rowWidth,
      x: (cssW - rowWidth) / 2,
      y: state.keysPos === 'top' ? ROW_TOP : cssH - ROW_FROM_BOTTOM,
    };
  }

  // The row of the chips now in the list (those a frame at this moment would show), its border's
  // half pixel and the rim added; null when there are none.
  function bounds(cssW, cssH) {
    var now = performance.now();
    var shown = state.keyChips.filter(function (chip) {
      return now - chip.bornAt < state.keyFadeMs;
    }).slice(-SHOWN);
    if (shown.length === 0) return null;
    ctx.save();
    try {
      var size = sized();
      ctx.font = size.font;
      var row = layout(ctx, shown, cssW, cssH, size);
      return overlayReach.deviceBox(row.x, row.y - size.height / 2, row.x + row.width, row.y + size.height / 2, 1, overlayReach.glowMargin(size.shadowBlur));
    } finally {
      ctx.restore();
    }
  }

  // Drops the chips whose fade is over. A frame that draws chips drops them too, but while the
  // display is off or the overlay hidden no frame draws them, so each new chip is added to a list
  // pruned here.
  function prune(s, now) {
    s.keyChips = s.keyChips.filter(function (chip) {
      return now - chip.bornAt < s.keyFadeMs;
    });
  }

  // Chips are kept only while they can be seen: keys typed while the display is off or the overlay
  // hidden (a password, say) leave nothing behind that would show when it comes back.
  function shown() {
    return Boolean(state.keysOn) && document.visibilityState !== 'hidden';
  }

  function drop() {
    if (state.keyChips.length > 0) state.keyChips = [];
  }

  // Labels that are not text make no chip.
  function add(labels, now) {
    if (!shown()) return;
    prune(state, now);
    for (var i = 0; i < labels.length; i++) {
      var label = labels[i];
      if (typeof label !== 'string') continue;
      state.keyChips.push({ label: label, bornAt: now });
      wake();
    }
  }

  // A chip on display fades with its age; hidden chips wait without changing anything on screen.
  function alive(s, now) {
    return Boolean(s.keysOn) && s.keyChips.some(function (chip) {
      return now - chip.bornAt < s.keyFadeMs;
    });
  }

  return {
    role: 'top',
    draw: drawKeystrokes,
    roundedRect: roundedRect,
    useTextStyle: useTextStyle,
    layout: layout,
    paint: function (cssW, cssH) {
      if (state.keysOn) runStep(overlayKinds.chips.draw, cssW, cssH);
    },
    moving: function (s) {
      return Boolean(s.keysOn && s.keyChips.length > 0);
    },
    alive: alive,
    bounds: bounds,
    prune: prune,
    add: add,
    drop: drop,
  };
})();

// The settings channel and the start-up drop the chips by this name.
function dropChips() {
  overlayKinds.chips.drop();
}
