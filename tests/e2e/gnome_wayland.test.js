'use strict';
// What only GNOME on Wayland has (headless GNOME Shell with the program's extension enabled; the
// cases every desktop runs are lib/desktop_suite.js's, in wayland_desktops.test.js): the overlay is
// an XWayland window the extension makes click-through, over a native Wayland window (the input
// witness) that fills the screen. Input comes through Mutter's remote-desktop interface, pixels
// through the Shell's own screenshots.
const { before, after, afterEach } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('gnome');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { waitFor } = require('../lib/processes');
const { startGnome, WITNESS_TITLE } = require('../lib/desktops/gnome_wayland');

const WHITE = 255;
const DIM = WHITE * 0.45; // the white witness under the default dimming of 0.55
const near = (value, expected, tolerance = 6) => Math.abs(value - expected) <= tolerance;
const TEST_WINDOW = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');
// The chips' row lies 160 px above the bottom edge; its text, dark, a little above that.
const CHIP_ROW = 900 - 160 - 14;
const CONNECTED = /^\[oxlen-glintdeck\] the GNOME Shell extension is connected$/m;
const KEYSYM = { a: 0x61, F1: 0xffbe, F2: 0xffbf, F5: 0xffc2 };
// Mutter's layer of the windows no window manager manages, the overlay's, above every managed one.
const OVERRIDE_REDIRECT_LAYER = 7;

let desktop;
let witness;

before(async () => {
  desktop = await startGnome();
  witness = await desktop.startWitness();
});

afterEach(async () => {
  await desktop?.stopApps();
});

after(async () => {
  await witness?.stop();
  await desktop?.stop();
});

const overlays = async () => (await desktop.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck' && w.layer === OVERRIDE_REDIRECT_LAYER);

// The program with the pointer at `pointer`, once its overlay dims the witness far from it and
// the extension talks to it.
async function startProgram(pointer = [1100, 700]) {
  await desktop.pointer(...pointer);
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(CONNECTED, 30000);
  await waitFor('the overlay to dim the witness', async () => {
    const shot = await desktop.screenshot();
    return near(shot.mean(300, 300), DIM) && near(shot.mean(...pointer), WHITE);
  }, { timeout: 30000, interval: 200 });
  return app;
}

// Types `name` into the focused witness and waits for its release there.
async function typeIntoWitness(name) {
  const from = witness.events.length;
  await desktop.tap(name);
  await witness.waitForEvent(`the release of ${name}`, (e) => e.kind === 'key-release' && e.keysym === KEYSYM[name], { from });
}

test('the overlay is an XWayland window above every managed one, in no window list and not in the overview', async () => {
  const app = await startProgram();
  assert.match(app.stderr, /^\[oxlen-glintdeck\] GNOME on Wayland: the overlay runs through XWayland/m);
  assert.doesNotMatch(app.stderr, /overlay stays hidden/);
  const [overlay] = await overlays();
  assert.ok(overlay && overlay.x11 && overlay.visible && !overlay.takesPointer, JSON.stringify(overlay));
  // Above every window the Shell manages, on every workspace, in no window list.
  assert.ok(overlay.sticky && overlay.skipTaskbar, JSON.stringify(overlay));
  const switcher = await desktop.shellEval('global.display.get_tab_list(imports.gi.Meta.TabList.NORMAL_ALL, null).map((w) => w.get_title())');
  assert.ok(switcher.includes(WITNESS_TITLE) && !switcher.includes('Oxlen Glintdeck'), JSON.stringify(switcher));

  // The overview shows windows as thumbnails of its own: the overlay is none of them and is not drawn there.
  const overlayShownInOverview = `(() => {
    const a = global.get_window_actors().find((w) => w.meta_window.get_wm_class() === 'Oxlen Glintdeck');
    return a.is_mapped();
  })()`;
  await desktop.shellEval('Main.overview.show()');
  await waitFor('the overview', async () => (await desktop.shellEval('Main.overview.visible')) === true);
  assert.equal(await desktop.shellEval(overlayShownInOverview), false);
  await waitFor('the overview to close', async () => {
    await desktop.shellEval('Main.overview.hide()');
    return (await desktop.shellEval(`!Main.overview.visible && ${overlayShownInOverview}`)) === true;
  });
  assert.deepEqual(desktop.shellErrors(), []);
});

// The overlay takes the keyboard while F2 is held; once it is released, keys go to the window the
// user was typing into again, with no click to bring them back: a native window, and an X11 one,
// whose keys XWayland delivers by its own focus, which the overlay took at the press.
test('after F2 is released, keys reach the window that had the keyboard before, native or X11', async () => {
  await startProgram([1300, 800]);
  await desktop.focus(WITNESS_TITLE);
  await typeIntoWitness('a');
  const f2 = async () => {
    await desktop.key('F2', true);
    await waitFor('the overlay to take the pointer', async () => (await overlays())[0]?.takesPointer);
    await desktop.key('F2', false);
    await waitFor('the overlay to let the pointer through again', async () => !(await overlays())[0]?.takesPointer);
  };
  await f2();
  await typeIntoWitness('a');

  const xev = spawn('xev', ['-name', 'x11 typing', '-geometry', '400x200+150+150', '-event', 'keyboard'],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    let out = '';
    xev.stdout.on('data', (d) => (out += d.toString()));
    const presses = () => (out.match(/KeyPress event/g) || []).length;
    await waitFor('the X11 window', async () => (await desktop.windows()).some((w) => w.title === 'x11 typing'), { timeout: 20000 });
    await desktop.focus('x11 typing');
    // XWayland may learn of the focus after the Shell says so: typed again until it arrives.
    await waitFor('a key typed into the X11 window', async () => {
      await desktop.tap('a');
      return waitFor('its press', () => presses() > 0, { timeout: 1000, interval: 50 }).then(() => true, () => false);
    }, { timeout: 20000, interval: 200 });
    await f2();
    const before = presses();
    await desktop.tap('a');
    await waitFor('a key typed into the X11 window after F2', () => presses() > before, { timeout: 5000, interval: 50 });
  } finally {
    xev.kill();
  }
  assert.deepEqual(desktop.shellErrors(), []);
});

// GNOME lets no program see keys typed into native windows; XWayland sees those typed into its own.
test('keys typed into an X11 window show as chips, keys typed into the native window do not', async () => {
  await startProgram([1300, 800]);
  const terminal = spawn(TEST_WINDOW, ['--class', 'xterm,XTerm', '--net-name', 'terminal', '--geometry', '500x300+100+100'],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    let out = '';
    terminal.stdout.on('data', (d) => (out += d.toString()));
    await waitFor('the X11 window', () => /ready/.test(out), { timeout: 20000 });
    // A chip is dark and translucent: over the dimmed white witness (115) it reads about 50.
    const chipsShown = async () => {
      const shot = await desktop.screenshot();
      let dark = 0;
      for (let x = 0; x < shot.width; x++) if (shot.pixel(x, CHIP_ROW)[0] < 80) dark++;
      return dark >= 20;
    };

    await desktop.focus(WITNESS_TITLE);
    const from = witness.events.length;
    await desktop.key('b', true);
    await witness.waitForEvent('b held', (e) => e.kind === 'key-press' && e.keysym === 0x62, { from });
    const overNative = await chipsShown();
    await desktop.key('b', false);
    assert.equal(overNative, false, 'no chip for a key typed into the native window');

    await desktop.focus('terminal');
    // XWayland may learn of the focus after the Shell says so: a key pressed before that is not one
    // it sees, so the hand types it again until a chip shows.
    await waitFor('the chip of a', async () => {
      await desktop.key('a', true);
      try {
        return await waitFor('the chip', chipsShown, { timeout: 1500, interval: 100 }).then(() => true, () => false);
      } finally {
        await desktop.key('a', false);
      }
    }, { timeout: 20000, interval: 200 });
  } finally {
    terminal.kill();
  }
});
