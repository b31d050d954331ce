'use strict';
// The overlay on every monitor with the X11 scale of 200 % (Xft.dpi 192; see lib/all_displays.js).
const { defineAllDisplaysTests } = require('./lib/all_displays');

defineAllDisplaysTests({ dpi: 192 });
