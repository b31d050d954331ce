'use strict';
// The cases every Wayland desktop path runs (lib/desktop_suite.js), one row a desktop: the release
// is the one CI's root of each Debian release installs, and a case known to fail on it is named in
// lib/known_failing.js. A new desktop is one row here and one rig under tests/lib/desktops/.
const { describe } = require('node:test');
const { desktopSuite } = require('./lib/desktop_suite');
const { startGnome } = require('../lib/desktops/gnome_wayland');
const { startKwinWayland } = require('../lib/desktops/kwin_wayland');

const DESKTOPS = [
  { name: 'GNOME (Wayland)', desktop: 'gnome', start: () => startGnome() },
  { name: 'KDE Plasma (Wayland)', desktop: 'kwin', start: () => startKwinWayland() },
];

for (const row of DESKTOPS) describe(row.name, () => desktopSuite(row));
