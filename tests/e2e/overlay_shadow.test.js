'use strict';
// The overlay casts no shadow. On two monitors side by side (Xorg's dummy driver, the right one
// primary) a shadow around the overlay would fall on the other monitor, where a presenter's
// recording of it shows a dark band along the edge. Under each compositor that draws shadows by
// default, the pixels on both sides of the edge must be exactly what the desktop shows there,
// dimmed where an overlay covers them and untouched where none does, with the overlay on the
// primary monitor only and with one on every monitor.
const { describe, test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, startGroup } = require('../lib/desktop');
const { startWitness } = require('./lib/scene');

const TITLE = 'Oxlen Glintdeck';
const EDGE = 1440; // where the left monitor ends and the primary one begins
const LEFT = { x: 0, y: 0, width: EDGE, height: 900 };
const RIGHT = { x: EDGE, y: 0, width: 1440, height: 900 };
const DIMMING = 0.45; // what the default dimming of 0.55 leaves of a colour

// A user's picom: the shadows and fading of the sample configuration Debian ships with it, and
// windows without the focus drawn at 80 % (without the sample's marking of unmanaged windows as
// focused, which many configurations leave out).
const PICOM_CONFIG = `backend = "xrender";
vsync = false;
shadow = true;
shadow-radius = 7;
shadow-offset-x = -7;
shadow-offset-y = -7;
shadow-exclude = [ "name = 'Notification'", "class_g = 'Conky'", "_GTK_FRAME_EXTENTS@:c" ];
fading = true;
fade-in-step = 0.03;
fade-out-step = 0.03;
inactive-opacity = 0.8;
wintypes: { dock = { shadow = false; }; dnd = { shadow = false; }; };
`;

// `window`: the compositor paints no root background, so a shadow shows only on a window.
const RIGS = [
  // Shadows on and no configuration file, as the rig starts it: picom's own defaults.
  { name: 'openbox + picom with shadows', wm: 'openbox', compositor: 'picom' },
  { name: 'openbox + picom with a user\u2019s configuration', wm: 'openbox', compositor: false, picomConfig: PICOM_CONFIG },
  { name: 'xfwm4 compositing', wm: 'xfwm4', compositor: 'xfwm4', window: true },
  { name: 'kwin_x11 compositing', wm: 'kwin', compositor: 'kwin', window: true },
];

// A band of 48 px on each side of the edge, every 8th pixel, at rows over the desktop's root and,
// where a white window spans the edge, over that window.
const BAND = 48;
const ROWS = [40, 120, 330, 420, 510, 600, 860];
const probes = [];
for (const y of ROWS) for (let d = 1; d <= BAND; d += 8) probes.push({ x: EDGE - d, y }, { x: EDGE - 1 + d, y });

const homes = [];
afterEach(() => {
  for (const home of homes.splice(0)) fs.rmSync(home, { recursive: true, force: true });
});

for (const rig of RIGS) {
  describe(rig.name, () => {
    let desktop;
    let witness = null;
    useDesktop({ server: 'xorg-dummy', size: [2880, 900], monitors: [LEFT, { ...RIGHT, primary: true }], wm: rig.wm,
      compositor: rig.compositor }, (started) => (desktop = started));
    afterEach(() => {
      witness?.kill();
      witness = null;
    });
    if (rig.picomConfig) {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-picom-'));
      after(() => fs.rmSync(folder, { recursive: true, force: true }));
      before(async () => {
        const file = path.join(folder, 'picom.conf');
        fs.writeFileSync(file, rig.picomConfig);
        desktop.children.push(startGroup('picom', ['--config', file], desktop.env));
        await waitFor('picom', async () => /\d/.test(await desktop.xdotool('search', '--classname', 'picom').catch(() => '')),
          { timeout: 10000 });
      });
    }

    async function overlays() {
      const out = [];
      for (const id of await desktop.windowsNamed(TITLE)) {
        const g = await desktop.geometry(id).catch(() => null);
        if (g?.mapped) out.push(g);
      }
      return out;
    }

    // The screen along the edge as the desktop shows it before the program runs.
    async function desktopAlongTheEdge() {
      if (rig.window) await whiteWindowOverTheEdge();
      let last = null;
      // Taken once two captures agree: a compositor that has just drawn a new window may still be
      // fading it or its frame in.
      const values = await waitFor('the desktop to settle', async () => {
        const shot = await desktop.screenshot();
        const now = probes.map(({ x, y }) => shot.pixel(x, y)[1]);
        const same = last && now.every((v, i) => v === last[i]);
        last = now;
        return same ? now : null;
      }, { timeout: 20000, interval: 300 });
      if (rig.window) {
        const white = values.filter((v, i) => probes[i].y === 420);
        assert.ok(white.every((v) => v > 240), `the white window shows on both sides of the edge: ${white}`);
      }
      return values;
    }

    async function whiteWindowOverTheEdge() {
      witness = await startWitness(desktop, '300x400+1290+280', { border: 0 });
      const [id] = await desktop.windowsNamed('Event Tester');
      let g;
      // Moved again until it holds: a window manager may place a new window within one monitor.
      await waitFor('the white window to span the edge', async () => {
        await desktop.xdotool('windowmove', id, '1290', '280');
        g = await desktop.geometry(id);
        return g.x <= EDGE - BAND && g.x + g.width >= EDGE + BAND && g.y <= 330 && g.y + g.height >= 600;
      }, { interval: 200 }).catch((err) => {
        err.message += `: ${JSON.stringify(g)}`;
        throw err;
      });
    }

    // Dimmed where an overlay covers the desktop, the desktop's own value where none does: a
    // shadow darkens either side further, the neighbour monitor's most.
    async function waitForCleanEdge(baseline, allDisplays, when) {
      const expected = probes.map(({ x }, i) => (x >= EDGE || allDisplays ? baseline[i] * DIMMING : baseline[i]));
      let worst = null;
      try {
        await waitFor(`the edge with no shadow on either side ${when}`, async () => {
          const shot = await desktop.screenshot();
          worst = null;
          probes.forEach(({ x, y }, i) => {
            const got = shot.pixel(x, y)[1];
            const off = Math.abs(got - expected[i]);
            if (off > 3 && (!worst || off > worst.off))
              worst = { x, y, got, want: Math.round(expected[i]), before: baseline[i] };
          });
          return worst === null;
        }, { timeout: 30000, interval: 200 });
      } catch (err) {
        err.message += `; worst pixel ${JSON.stringify(worst)}`;
        throw err;
      }
    }

    async function checkEdge(allDisplays) {
      await desktop.xdotool('mousemove', '2600', '820');
      const baseline = await desktopAlongTheEdge();
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
      homes.push(home);
      if (allDisplays) {
        const data = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
        fs.mkdirSync(data, { recursive: true, mode: 0o700 });
        fs.writeFileSync(path.join(data, 'all-displays'), 'on\n');
      }
      const app = desktop.launchApp({ home, onboarded: true });
      await app.waitForStderr(/keyboard thread up/, 60000);
      const wanted = allDisplays ? 2 : 1;
      await waitFor(`${wanted} overlay(s) mapped`, async () => (await overlays()).length === wanted, { timeout: 60000 });

      await waitForCleanEdge(baseline, allDisplays, 'once the overlay shows');
      // A drawing mode changes the overlay's window while it runs: held, and let go.
      await desktop.xdotool('keydown', 'F2');
      await waitFor('an overlay to take the keyboard', async () =>
        (await desktop.windowsNamed(TITLE)).includes((await desktop.xdotool('getwindowfocus')).trim()), { timeout: 30000 });
      await waitForCleanEdge(baseline, allDisplays, 'while F2 is held');
      await desktop.xdotool('keyup', 'F2');
      await waitForCleanEdge(baseline, allDisplays, 'after F2');
      assert.ok(app.running);
    }

    test('one overlay on the primary monitor leaves the monitor beside it untouched up to the edge', () => checkEdge(false));
    test('an overlay on every monitor: each dims its own monitor evenly up to the edge', () => checkEdge(true));
  });
}
