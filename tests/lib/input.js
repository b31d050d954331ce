'use strict';
// Input as a hand gives it, through XTest (xdotool): every press is held long enough for the
// samplers, which poll every 16 ms (buttons) and 33 ms (keys), to see it down. Methods of Desktop,
// for any object with `xdotool(...args)`.
const input = {
  holdKey(key, ms = 80) {
    return this.xdotool('keydown', key, 'sleep', String(ms / 1000), 'keyup', key);
  },
  click(x, y, button = 1, ms = 80) {
    return this.xdotool('mousemove', String(x), String(y), 'mousedown', String(button), 'sleep', String(ms / 1000),
      'mouseup', String(button));
  },
  // A drag through the points with a fixed pause between moves, in one xdotool run so the pace holds.
  drag(points, stepSeconds, button = 1) {
    const args = ['mousemove', String(points[0][0]), String(points[0][1]), 'mousedown', String(button)];
    for (const [px, py] of points.slice(1)) args.push('sleep', String(stepSeconds), 'mousemove', String(px), String(py));
    args.push('sleep', '0.05', 'mouseup', String(button));
    return this.xdotool(...args);
  },
};

module.exports = { input };
