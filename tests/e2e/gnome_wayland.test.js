'use strict';
// The program on GNOME Shell 43 (Wayland, headless) with its Shell extension enabled: the overlay is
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
const pink = ([r, g]) => r - g > 120; // the left-click colour #ff3da7
const TEST_WINDOW = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');
// The chips' row lies 160 px above the bottom edge; its text, dark, a little above that.
const CHIP_ROW = 900 - 160 - 14;
const CONNECTED = /^\[oxlen-glintdeck\] the GNOME Shell extension is connected$/m;
const KEYSYM = { a: 0x61, F1: 0xffbe, F2: 0xffbf, F5: 0xffc2 };
// Mutter's layer of the windows no window manager manages, the overlay's, above every managed one.
const OVERRIDE_REDIRECT_LAYER = 7;

let desktop;
let witness;
let area;

before(async () => {
  desktop = await startGnome();
  witness = await desktop.startWitness();
  area = witness.area;
});

afterEach(async () => {
  await desktop?.stopApps();
});

after(async () => {
  await witness?.stop();
  await desktop?.stop();
});

const overlays = async () => (await desktop.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck' && w.layer === OVERRIDE_REDIRECT_LAYER);
const keyPresses = (from) => witness.since(from).filter((e) => e.kind === 'key-press').map((e) => e.keysym);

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

test('the overlay dims the native window and its hole follows the pointer, while that window gets hover, clicks and keys', async () => {
  const app = await startProgram();
  assert.match(app.stderr, /^\[oxlen-glintdeck\] GNOME on Wayland: the overlay runs through XWayland/m);
  assert.doesNotMatch(app.stderr, /overlay stays hidden/);
  const [overlay] = await overlays();
  assert.ok(overlay && overlay.x11 && overlay.visible && !overlay.takesPointer, JSON.stringify(overlay));
  // Above every window the Shell manages, on every workspace, in no window list.
  assert.ok(overlay.sticky && overlay.skipTaskbar, JSON.stringify(overlay));
  const switcher = await desktop.shellEval('global.display.get_tab_list(imports.gi.Meta.TabList.NORMAL_ALL, null).map((w) => w.get_title())');
  assert.ok(switcher.includes(WITNESS_TITLE) && !switcher.includes('Oxlen Glintdeck'), JSON.stringify(switcher));

  await desktop.pointer(400, 500);
  await waitFor('the hole to follow the pointer', async () => {
    const shot = await desktop.screenshot();
    return near(shot.mean(400, 500), WHITE) && near(shot.mean(1100, 700), DIM);
  }, { timeout: 10000, interval: 100 });

  let from = witness.events.length;
  await desktop.pointer(420, 520);
  await witness.waitForEvent('hover', (e) => e.kind === 'move' && e.x === 420 - area.x && e.y === 520 - area.y, { from });
  from = witness.events.length;
  await desktop.click(420, 520);
  await witness.waitForEvent('the click', (e) => e.kind === 'release' && e.button === 'left' && e.x === 420 - area.x, { from });
  from = witness.events.length;
  await typeIntoWitness('a');
  assert.deepEqual(keyPresses(from), [KEYSYM.a]);
  assert.ok(app.running);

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

test('F1 switches the dimming off and on, F5 hides and shows the overlay, and the native window never gets those keys', async () => {
  await startProgram();
  await desktop.focus(WITNESS_TITLE);
  const from = witness.events.length;
  const dimmedAt = async () => (await desktop.screenshot()).mean(300, 300);
  await desktop.tap('F1');
  await waitFor('the dimming to go', async () => near(await dimmedAt(), WHITE), { timeout: 10000, interval: 100 });
  await desktop.tap('F1');
  await waitFor('the dimming to return', async () => near(await dimmedAt(), DIM), { timeout: 10000, interval: 100 });
  await desktop.tap('F5');
  await waitFor('the overlay to hide', async () => (await overlays()).length === 0 && near(await dimmedAt(), WHITE),
    { timeout: 10000, interval: 100 });
  await desktop.tap('F5');
  await waitFor('the overlay to return', async () => near(await dimmedAt(), DIM), { timeout: 10000, interval: 100 });
  // Shown again, it lets input through again.
  await waitFor('the overlay back, click-through', async () => {
    const [overlay] = await overlays();
    return overlay && !overlay.takesPointer;
  });
  await typeIntoWitness('a');
  assert.deepEqual(keyPresses(from), [KEYSYM.a], 'the witness got a, and none of F1 and F5');
  const seen = witness.events.length;
  await desktop.click(600, 600);
  await witness.waitForEvent('the click after F5', (e) => e.kind === 'release' && e.button === 'left', { from: seen });
});

test('a click on the native window pulses where it happened', async () => {
  await startProgram([500, 400]);
  // Tinted towards the left-click colour #ff3da7: red kept, green taken.
  const tint = async () => {
    const [r, g] = (await desktop.screenshot()).pixel(500, 400);
    return r - g;
  };
  // A pulse lives 500 ms and the Shell's screenshots take a quarter of that or more, so a shot can
  // land after it on a busy machine: a click is tried again until a shot catches its pulse, and
  // each one must still reach the window below.
  await waitFor('a pulse at a click', async () => {
    const seen = witness.events.length;
    await desktop.click(500, 400);
    const clickedAt = Date.now();
    let pulsed = false;
    while (!pulsed && Date.now() - clickedAt < 400) pulsed = (await tint()) > 12;
    await witness.waitForEvent('the click itself', (e) => e.kind === 'release' && e.button === 'left', { from: seen });
    return pulsed;
  }, { timeout: 30000, interval: 600 });
  await waitFor('the pulse to go', async () => Math.abs(await tint()) <= 3, { timeout: 5000, interval: 100 });
});

// The drag's press comes with no move after F2 goes down, and a click with none after F2 comes up:
// each must reach what the overlay's new state puts under the pointer. F2 comes up straight after
// the button, as when both are let go together: its end reaches the page by the Shell, the bus and
// the program, often before the release does by XWayland, and the arrow must still be kept.
test('holding F2 and dragging draws an arrow; the native window gets neither the drag nor F2, and its input comes back after', async () => {
  await startProgram([1300, 800]);
  await desktop.focus(WITNESS_TITLE);
  const seen = witness.events.length;
  await desktop.pointer(300, 300);
  await desktop.key('F2', true);
  await waitFor('the overlay to take the pointer', async () => (await overlays())[0]?.takesPointer);
  await desktop.button('left', true);
  for (let x = 320; x <= 700; x += 20) await desktop.pointer(x, 300);
  await desktop.button('left', false);
  await desktop.key('F2', false);
  await waitFor('the overlay to let the pointer through again', async () => !(await overlays())[0]?.takesPointer);
  const released = witness.events.length;
  await desktop.button('left', true);
  await desktop.waitButtons(0x100, true);
  await desktop.button('left', false);
  await witness.waitForEvent('a click where the drag ended', (e) => e.kind === 'press' && e.button === 'left' &&
    e.x === 700 - area.x && e.y === 300 - area.y, { from: released });
  await desktop.pointer(1300, 800);
  // The arrow bends below its chord: pink 40 px under the middle of the drag, not on the chord.
  await waitFor('the arrow', async () => {
    const shot = await desktop.screenshot();
    return pink(shot.pixel(500, 340)) && !pink(shot.pixel(500, 300));
  }, { timeout: 10000, interval: 100 });
  const during = witness.events.slice(seen, released);
  assert.deepEqual(during.filter((e) => ['press', 'release', 'key-press', 'key-release'].includes(e.kind)), [],
    'the witness got no press, release or key while F2 was held');
  await typeIntoWitness('a');
  const after = witness.events.length;
  await desktop.click(1300, 800);
  await witness.waitForEvent('a click after the drawing', (e) => e.kind === 'press' && e.button === 'left', { from: after });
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
