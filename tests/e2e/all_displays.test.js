'use strict';
// The overlay on every monitor at scale 1 (see lib/all_displays.js).
const { defineAllDisplaysTests } = require('./lib/all_displays');

defineAllDisplaysTests({});
