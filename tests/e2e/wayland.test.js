'use strict';
// A Wayland session (headless sway with XWayland). The program takes Qt's X11 platform although
// Qt's Wayland platform is installed, but this desktop has no way to let input through an X11
// window to the native windows below it: the overlay stays unmapped, the program says why, and
// the settings window (an ordinary window) still opens and says so too. A native Wayland window
// (the input witness) lies where the overlay would, and keeps getting hover, clicks and keys
// while the program runs.
const { before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('sway');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { waitFor } = require('../lib/desktop');
const { startSway, nodes } = require('../lib/desktops/sway');
const { startWaylandWitness } = require('../lib/input_witness');
const { freePort, openPage } = require('../lib/cdp');

const OVERLAY = 'Oxlen Glintdeck';
const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const XWAYLAND_NOTE = /^\[oxlen-glintdeck\] Wayland session: running through XWayland, so pointer, keys and hotkeys are seen only while an X11 window is under the pointer or focused$/m;
const WITHHELD_NOTE = /^\[oxlen-glintdeck\] the overlay stays hidden: in a Wayland session it would take every click from the desktop's own windows, and this desktop has no way yet to let them through; log in to an X11 session to use the overlay$/m;

let desktop;
let witness;
let app;
let port;
const helpers = [];
const sessions = [];

async function windowsOf(kind) {
  return nodes(await desktop.tree()).filter((n) => n.type === 'con' || n.type === 'floating_con').filter(kind);
}

// X11 windows named exactly `title`, mapped or not.
async function xWindowsNamed(title) {
  try {
    return (await desktop.x('xdotool', 'search', '--name', `^${title}$`)).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

const inside = (r, x, y) => x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;

// The witness as sway shows it, and points of it that no other window (the floating settings
// window) covers, in output coordinates.
async function witnessSpots() {
  const [shown] = await windowsOf((n) => n.app_id === 'glintdeck-witness');
  const others = (await windowsOf((n) => n.type === 'floating_con')).map((n) => n.rect);
  const r = shown.rect;
  const spots = [[0.25, 0.25], [0.75, 0.25], [0.25, 0.9], [0.75, 0.9]]
    .map(([fx, fy]) => [Math.round(r.x + r.width * fx), Math.round(r.y + r.height * fy)])
    .filter(([x, y]) => !others.some((o) => inside(o, x, y)));
  assert.ok(spots.length >= 2, `free points of the witness at ${JSON.stringify(r)}`);
  return { shown, spots };
}

before(async () => {
  desktop = await startSway();
  // The witness first, so that it lies under the whole of the overlay's area (the output) before
  // the program starts; an X11 window beside it takes the keyboard for the program's hotkeys,
  // which XWayland hears only while one of its windows is focused.
  witness = await startWaylandWitness(desktop.env);
  const x11 = spawn('xev', ['-event', 'keyboard'], { env: desktop.env, stdio: 'ignore' });
  helpers.push(x11);
  await waitFor('the X11 window', async () => (await windowsOf((n) => n.name === 'Event Tester')).length > 0);

  port = await freePort();
  app = desktop.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  await app.waitForStderr(/keyboard thread up/, 30000);
  // The program has made its overlay window by now (before its hotkeys are up).
  await waitFor('the overlay\'s X11 window', async () => (await xWindowsNamed(OVERLAY)).length > 0);

  // F6 with the X11 window focused. Its settings window comes after the overlay on the program's
  // one X connection, so once the settings window is viewable every request about the overlay
  // made before it (its mapping included) has been carried out.
  await desktop.focus('[title="^Event Tester$"]');
  await waitFor('the settings window to open on F6', async () => {
    if ((await desktop.windowsNamed(SETTINGS)).length) return true;
    await desktop.tap('F6');
    return false;
  }, { timeout: 20000, interval: 1000 });
});

after(async () => {
  for (const s of sessions) s.close();
  for (const h of helpers) h.kill();
  await witness?.stop();
  await desktop?.stop();
});

test('under sway the program runs through XWayland, keeps the overlay unmapped and says why', async () => {
  assert.match(app.stderr, XWAYLAND_NOTE);
  assert.match(app.stderr, WITHHELD_NOTE);
  assert.equal(app.stderr.match(/overlay stays hidden/g).length, 1, 'said once');
  assert.doesNotMatch(app.stderr, /no compositing manager/);

  // The overlay is an X11 window that exists but is never mapped: sway shows no such window.
  const [id] = await xWindowsNamed(OVERLAY);
  assert.ok(id, 'the overlay\'s X11 window exists');
  assert.equal((await desktop.geometry(id)).mapped, false, 'the overlay is not mapped');
  assert.deepEqual(await windowsOf((n) => n.name === OVERLAY), [], 'sway shows no overlay');
  assert.equal((await windowsOf((n) => n.name === SETTINGS && n.shell === 'xwayland')).length, 1,
    'the settings window is an X11 window sway shows');
  // Nothing dims the white witness: no overlay is drawn over it.
  const { spots } = await witnessSpots();
  const shot = await desktop.screenshot();
  for (const [x, y] of spots) assert.ok(shot.mean(x, y) > 250, `the witness at ${x},${y} reads ${shot.mean(x, y)}`);
});

test('the settings window opens on F6 and tells, at the top, that the overlay cannot be shown here and why', async () => {
  const settings = await openPage(port, 'settings.html');
  sessions.push(settings);
  const notice = await waitFor('the notice in the settings page', () => settings.evaluate(() => {
    const box = document.getElementById('overlayNotice');
    if (!box || box.hidden) return null;
    const r = box.getBoundingClientRect();
    return {
      text: box.innerText.replace(/\s+/g, ' ').trim(),
      top: r.top,
      height: r.height,
      aboveTabs: r.bottom <= document.querySelector('.tabs').getBoundingClientRect().top,
      visible: getComputedStyle(box).display !== 'none',
    };
  }), { timeout: 20000 });
  assert.equal(notice.text, 'The overlay cannot be shown on this desktop yet. In a Wayland session it would take '
    + 'every click from the desktop\'s own windows, and this desktop has no way yet to let them through. '
    + 'Log in to an X11 session to use the overlay.');
  assert.ok(notice.visible && notice.height > 0 && notice.top < 20 && notice.aboveTabs, JSON.stringify(notice));
});

test('a native Wayland window under the overlay\'s area gets hover, clicks and keys while the program runs', async () => {
  assert.ok(app.running, 'the program runs');
  const { shown, spots } = await witnessSpots();
  assert.equal(shown.shell, 'xdg_shell', 'the witness is a native Wayland window');
  const r = shown.rect;
  const [[x1, y1], [x2, y2]] = spots;
  const local = (x, y) => [x - r.x, y - r.y];
  const near = (e, [lx, ly]) => Math.abs(e.x - lx) <= 1 && Math.abs(e.y - ly) <= 1;

  let from = witness.events.length;
  await desktop.pointer(x1, y1);
  await desktop.pointer(x2, y2);
  await witness.waitForEvent(`hover at ${local(x2, y2)}`, (e) => e.kind === 'move' && near(e, local(x2, y2)), { from });

  from = witness.events.length;
  await desktop.click(x1, y1);
  const press = await witness.waitForEvent('a left press', (e) => e.kind === 'press', { from });
  assert.equal(press.button, 'left');
  assert.ok(near(press, local(x1, y1)), `pressed at ${press.x},${press.y}, not ${local(x1, y1)}`);
  await witness.waitForEvent('the left release', (e) => e.kind === 'release' && e.button === 'left', { from });

  // The witness takes the keyboard, as a click on it or sway's focus command gives it.
  from = witness.events.length;
  await desktop.focus('[app_id="glintdeck-witness"]');
  await desktop.tap('a');
  const key = await witness.waitForEvent('the key a', (e) => e.kind === 'key-press', { from });
  assert.deepEqual([key.keysym, key.text], [0x61, 'a']);
  await witness.waitForEvent('the release of a', (e) => e.kind === 'key-release' && e.keysym === 0x61, { from });
  assert.ok(app.running, 'the program still runs');
});
