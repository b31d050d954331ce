'use strict';
// The program on GNOME Shell 43 (Wayland, headless) before its Shell extension runs: installed
// but not enabled, the overlay stays unmapped, standard error says why, the native window below
// keeps all its input, and the settings window, open at start, enables the extension from its
// notice; once the program starts again, the overlay shows. Without the extension installed at
// all, it says so and offers nothing it cannot do. The extension then outlives the program.
const { before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('gnome');
const assert = require('node:assert/strict');
const { waitFor } = require('../lib/processes');
const { startGnome, PROGRAM_EXTENSION, WITNESS_TITLE } = require('../lib/desktops/gnome_wayland');
const { freePort, openPage } = require('../lib/cdp');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const NOT_ENABLED = /^\[oxlen-glintdeck\] the overlay stays hidden: the program's GNOME Shell extension \(glintdeck@oxlen\.com\) is not enabled, and without it the overlay would take every click from the desktop's own windows; enable it \(with the button here, or in the Extensions app\), then start the program again$/m;
const NOT_LOADED = /^\[oxlen-glintdeck\] the overlay stays hidden: GNOME Shell has not loaded the program's extension \(glintdeck@oxlen\.com\), and without it the overlay would take every click from the desktop's own windows; install it \(the program's package does, and so does make run\), log out and back in, then start the program again$/m;
const CONNECTED = /^\[oxlen-glintdeck\] the GNOME Shell extension is connected$/m;
const KEYSYM = { a: 0x61 };
const WHITE = 255;
const DIM = WHITE * 0.45;
const near = (value, expected, tolerance = 6) => Math.abs(value - expected) <= tolerance;

let desktop;
let witness;
const sessions = [];

before(async () => {
  desktop = await startGnome({ programExtension: 'installed' });
  witness = await desktop.startWitness();
});

after(async () => {
  for (const s of sessions) s.close();
  await witness?.stop();
  await desktop?.stop();
});

const programWindows = async (title) => (await desktop.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck' && (!title || w.title === title));

// The notice of the settings page as the reader sees it.
const noticeOf = (page) => page.evaluate(() => {
  const box = document.getElementById('overlayNotice');
  if (!box || box.hidden) return null;
  return {
    text: box.innerText.replace(/\s+/g, ' ').trim(),
    button: document.getElementById('overlayNoticeAction').hidden ? null : document.getElementById('overlayNoticeAction').textContent,
    result: document.getElementById('overlayNoticeResult').hidden ? null : document.getElementById('overlayNoticeResult').textContent,
  };
});

test('with the extension not enabled the overlay stays unmapped, the program says why, and the native window keeps its input', async () => {
  // 6: INITIALIZED, loaded by the Shell but never enabled.
  assert.equal((await desktop.extensionInfo(PROGRAM_EXTENSION)).state, 6, 'installed, not enabled');
  const port = await freePort();
  const app = desktop.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  await app.waitForStderr(/keyboard thread up/, 30000);
  assert.match(app.stderr, NOT_ENABLED);
  assert.equal(app.stderr.match(/overlay stays hidden/g).length, 1, 'said once');

  // The settings window opens by itself: the hotkeys are the extension's to hold.
  await waitFor('the settings window', async () => (await programWindows(SETTINGS)).length === 1, { timeout: 30000 });
  assert.deepEqual((await programWindows()).map((w) => w.title), [SETTINGS], 'no overlay is mapped');
  const shot = await desktop.screenshot();
  assert.ok(near(shot.mean(200, 300), WHITE), 'nothing dims the witness');

  await desktop.focus(WITNESS_TITLE);
  let from = witness.events.length;
  await desktop.pointer(150, 400);
  await desktop.click(150, 420);
  await witness.waitForEvent('the click', (e) => e.kind === 'release' && e.button === 'left' && e.y === 420 - witness.area.y, { from });
  from = witness.events.length;
  await desktop.tap('a');
  await witness.waitForEvent('the key a', (e) => e.kind === 'key-release' && e.keysym === KEYSYM.a, { from });

  // The notice's button asks the Shell to enable the extension.
  const settings = await openPage(port, 'settings.html');
  sessions.push(settings);
  const notice = await waitFor('the notice with its button', () => noticeOf(settings), { timeout: 20000 });
  assert.equal(notice.button, 'Enable the GNOME Shell extension');
  assert.match(notice.text, /^The overlay cannot be shown on this desktop yet\. The program's GNOME Shell extension \(glintdeck@oxlen\.com\) is not enabled/);
  await settings.evaluate(() => document.getElementById('overlayNoticeAction').click());
  const done = await waitFor('the answer under the button', async () => (await noticeOf(settings)).result, { timeout: 20000 });
  assert.equal(done, 'The extension is enabled: start the program again to show the overlay.');
  assert.equal((await desktop.extensionInfo(PROGRAM_EXTENSION)).state, 1, 'the Shell runs the extension now');
  // The Keystrokes tab tells where keys show on this desktop.
  const limit = await settings.evaluate(() => {
    const box = document.getElementById('keysNotice');
    return box.hidden ? null : box.innerText.replace(/\s+/g, ' ').trim();
  });
  assert.equal(limit, 'Keystroke chips are limited on this desktop. On GNOME (Wayland) keys typed show only while a '
    + 'window of the X11 kind (XWayland) has the keyboard: GNOME Shell lets no program see keys typed into other windows.');
  assert.ok(app.running);
  await app.stop();
  assert.deepEqual(desktop.shellErrors(), []);
});

test('started again, the program shows the overlay; the extension outlives it and greets the next one', async () => {
  for (let run = 0; run < 2; run++) {
    await desktop.pointer(1100, 700);
    const app = desktop.launchApp({ onboarded: true });
    await app.waitForStderr(CONNECTED, 30000);
    assert.doesNotMatch(app.stderr, /overlay stays hidden/);
    await waitFor(`the overlay to dim the witness (run ${run + 1})`, async () => {
      const shot = await desktop.screenshot();
      return near(shot.mean(300, 300), DIM) && near(shot.mean(1100, 700), WHITE);
    }, { timeout: 30000, interval: 200 });
    await app.stop();
    await waitFor('the overlay to go with the program', async () => (await programWindows()).length === 0);
    // With no program on the bus, a key the program held reaches the focused window.
    await desktop.focus(WITNESS_TITLE);
    const from = witness.events.length;
    await desktop.tap('F1');
    await desktop.tap('a');
    await witness.waitForEvent('a', (e) => e.kind === 'key-release' && e.keysym === KEYSYM.a, { from });
    assert.ok(witness.since(from).some((e) => e.kind === 'key-press' && e.keysym === 0xffbe), 'F1 is the window\'s again');
  }
  assert.equal((await desktop.extensionInfo(PROGRAM_EXTENSION)).state, 1);
  assert.deepEqual(desktop.shellErrors(), []);
});

test('without the extension installed the program says so and offers no button', async () => {
  const bare = await startGnome({ programExtension: 'absent' });
  try {
    const port = await freePort();
    const app = bare.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
    await app.waitForStderr(/keyboard thread up/, 30000);
    assert.match(app.stderr, NOT_LOADED);
    assert.deepEqual((await bare.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck'), [],
      'neither an overlay nor, with nothing to offer, the settings window');
    await app.stop();
  } finally {
    await bare.stop();
  }
});
