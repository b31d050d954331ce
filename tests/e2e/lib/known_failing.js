'use strict';
// The cases known to fail on a release of a desktop, by the case's exact name, with the reason.
// Such a case still runs: node's test runner reports it as a todo with the reason, and the run does
// not fail for it (its report shows whether it failed or passed this time). Nothing is skipped.
//
// A test file of a desktop takes its `test` from here: `const test = desktopTest('gnome')`.
const { test: nodeTest } = require('node:test');
const { execFileSync } = require('node:child_process');

// The installed release of each desktop, by its Debian package (kwin_wayland itself cannot be run
// here to ask: it carries a file capability that these sandboxes refuse at exec).
const PACKAGES = { gnome: 'gnome-shell', kwin: 'kwin-wayland', sway: 'sway', picom: 'picom' };

function installedVersion(desktop) {
  try {
    const version = execFileSync('dpkg-query', ['-W', '-f=${Version}', PACKAGES[desktop]],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const m = /^(?:\d+:)?(\d+)\.(\d+)/.exec(version);
    return m ? [Number(m[1]), Number(m[2])] : null;
  } catch {
    return null;
  }
}

const atLeast = (major, minor = 0) => ([a, b]) => a > major || (a === major && b >= minor);

// Each row: a desktop, the releases it holds for, and its cases ('*' for every case of the desktop's
// files) with the reason.
const KNOWN = [
  {
    desktop: 'kwin', releases: () => true, name: 'KWin',
    cases: {
      'a click on the native window pulses where it happened':
        'KWin hands no program the left, right or middle button pressed over a native window: its scripts ' +
        'hear no buttons, and its Legacy X11 App Support forwards to XWayland only the other buttons, whatever ' +
        'kwinrc says (clicks over X11 windows pulse: kde_wayland.test.js)',
    },
  },
  {
    desktop: 'kwin', releases: atLeast(6), name: 'KWin 6',
    cases: {
      'at scale 2 the hole stays under the pointer':
        'the rig runs KWin 6 on its X11 backend to read its screen, and that backend lays its output out at ' +
        'scale 1 whatever --scale says (a 640-pixel window is drawn 640 pixels wide in the 2880-pixel output), ' +
        'so the rig cannot make a scale-2 output there yet',
    },
  },
  {
    desktop: 'kwin', releases: ([major, minor]) => major === 6 && minor === 3, name: 'KWin 6.3',
    cases: {
      'on a first start the first-run window stays in front of the overlay, undimmed':
        'about one run in four, the overlay\'s first frames there dim the rest of the screen twice (white reads ' +
        '52, 255 × 0.45²; 115 under the pointer\'s hole, so both layers are the live overlay\'s, and F5 twice ' +
        'leaves one): the page\'s partial repaint while the window is sized to the output and the first-run ' +
        'window comes up; the reference drawing (GLINTDECK_REFERENCE_RENDERING=1) passed 14 runs in a row',
    },
  },
  {
    // An X11 compositor: its cases are named by the desktop row they run in.
    desktop: 'picom', releases: atLeast(12), name: 'picom 12',
    cases: {
      'openbox + picom: on a first start the first-run window stays in front of the overlay, undimmed, through F5 and F1':
        'under openbox, picom 12 stops painting the first-run window\'s frame once the overlay unmaps (F5): the area ' +
        'shows black though the window is mapped, viewable and drawn (xwd reads its page), and picom\'s own trace ' +
        'leaves that area out of its repaint; with --no-use-damage it paints it (i3 + picom passes)',
    },
  },
];

// The reason a case of `desktop` is known to fail on the installed release, or false.
function knownFailing(desktop, name) {
  const version = installedVersion(desktop);
  if (!version) return false;
  for (const row of KNOWN) {
    if (row.desktop !== desktop || !row.releases(version)) continue;
    const reason = row.cases[name] || row.cases['*'];
    if (reason) return `known to fail on ${row.name}: ${reason}`;
  }
  return false;
}

// node:test's `test`, with every case of `desktop` known to fail on the installed release marked so.
function desktopTest(desktop) {
  return (name, ...rest) => {
    const fn = rest.pop();
    const options = rest[0] || {};
    const reason = knownFailing(desktop, name);
    return nodeTest(name, reason ? { ...options, todo: reason } : options, fn);
  };
}

module.exports = { desktopTest, knownFailing, KNOWN };
