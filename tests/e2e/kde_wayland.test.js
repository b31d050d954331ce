'use strict';
// What only KDE Plasma on Wayland has (headless KWin with XWayland; the cases every desktop runs
// are lib/desktop_suite.js's, in wayland_desktops.test.js). A native Wayland window, the input
// witness, lies under the overlay's area; input comes through KWin's fake-input protocol and the
// screen as KWin composes it, so what is asserted is what a user at that desktop would see and do.
const { before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('kwin');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile, spawn } = require('node:child_process');
const { waitFor } = require('../lib/processes');
const { startKwinWayland } = require('../lib/desktops/kwin_wayland');
const { freePort, openPage } = require('../lib/cdp');

// The witness is white; the spotlight's dimming (0.55 black) leaves 45 % of it.
const WHITE = 250;
const DIMMED = [100, 130];
const dimmed = (v) => v >= DIMMED[0] && v <= DIMMED[1];

let desktop;
let witness;
let app;

before(async () => {
  desktop = await startKwinWayland();
  witness = await desktop.startWitness();
});

after(async () => {
  await app?.stop();
  await witness?.stop();
  await desktop?.stop();
});

// The witness's content on the desktop (its rig reads it off the screen) and two points of it far
// enough apart that the spotlight's hole around one leaves the other dimmed.
function witnessPlace(on = desktop, seen = witness) {
  const { x, y, width, height } = seen.area;
  return { left: x, top: y, near: [x + 100, y + 100], far: [x + width - 100, y + height - 100] };
}

// Screenshots until `check` accepts one (the compositor shows a change a frame or two later).
async function screenUntil(what, check, timeout = 15000, on = desktop) {
  let last;
  try {
    return await waitFor(what, async () => {
      last = await on.screenshot();
      return check(last) ? last : null;
    }, { timeout, interval: 100 });
  } catch (err) {
    if (last && process.env.GLINTDECK_KEEP_SHOTS) last.save(path.join(process.env.GLINTDECK_KEEP_SHOTS, `failed-${Date.now()}.png`));
    throw err;
  }
}

async function startApp(options = {}) {
  await app?.stop();
  app = desktop.launchApp({ onboarded: true, ...options });
  return app;
}

test('the rig: fake input reaches a native window and its screenshot sees it', async () => {
  const { left, top, near: [x1, y1], far: [x2, y2] } = witnessPlace();
  let from = witness.events.length;
  await desktop.pointer(x1, y1);
  await desktop.pointer(x2, y2);
  await witness.waitForEvent('hover', (e) => e.kind === 'move' && e.x === x2 - left && e.y === y2 - top, { from });
  from = witness.events.length;
  await desktop.click(x1, y1);
  await witness.waitForEvent('a left press', (e) => e.kind === 'press' && e.button === 'left', { from });
  await desktop.tap('a');
  await witness.waitForEvent('the key a', (e) => e.kind === 'key-press' && e.text === 'a', { from });
  const shot = await desktop.screenshot();
  assert.deepEqual([shot.width, shot.height], [desktop.width, desktop.height]);
  assert.ok(shot.mean(x1, y1) > WHITE, `the white witness at ${x1},${y1} reads ${shot.mean(x1, y1)}`);
});

test('a KWin script that cannot be loaded leaves the overlay hidden with one line, and the desktop usable', async () => {
  // KWin reads the script as the session's user, who cannot enter a folder of root's alone.
  const closed = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-closed-'));
  fs.chmodSync(closed, 0o700);
  try {
    const { left, top, near, far } = witnessPlace();
    await desktop.pointer(...near);
    await startApp({ env: { TMPDIR: closed } });
    await app.waitForStderr(/the overlay stays hidden/);
    const lines = app.stderr.split('\n').filter((l) => /overlay stays hidden|no compositing manager/.test(l));
    assert.equal(lines.length, 1, app.stderr);
    assert.match(lines[0], /^\[oxlen-glintdeck\] the overlay stays hidden: the KWin script did not start, so nothing would keep it above the other windows$/);
    await app.waitForStderr(/mouse thread up/);
    const shot = await desktop.screenshot();
    assert.ok(shot.mean(...far) > WHITE, `no dimming at ${far}: ${shot.mean(...far)}`);
    const from = witness.events.length;
    await desktop.click(...far);
    await witness.waitForEvent('a click', (e) => e.kind === 'press' && e.x === far[0] - left && e.y === far[1] - top, { from });
    assert.ok(app.running, 'the program keeps running');
  } finally {
    await app.stop();
    fs.rmSync(closed, { recursive: true, force: true });
  }
});

test('at exit the program takes its KWin script and its hotkeys out again', async () => {
  const { near, far } = witnessPlace();
  // The spotlight's hole follows the pointer: away from the spot read for the dimming, whatever
  // test ran before.
  await desktop.pointer(...near);
  await startApp();
  await screenUntil('the overlay up', (s) => dimmed(s.mean(...far)));
  const loaded = () => desktop.dbus('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting.isScriptLoaded', 'com.oxlen.glintdeck');
  assert.equal((await loaded()).trim(), '(true,)');
  // The settings window open and left for the witness: windows that go at exit while another had
  // the keyboard are what the script must not hand it to.
  // A strip of the witness beside the settings window, which opens in the middle of the output.
  const { left, top } = witnessPlace();
  const beside = [left + 15, top + 240];
  await desktop.click(...beside);
  const opened = witness.events.length;
  await desktop.tap('F6');
  await witness.waitForEvent('the settings window to take the keyboard', (e) => e.kind === 'focus-out', { from: opened, timeout: 20000 });
  await desktop.click(...beside);
  await witness.waitForEvent('the keyboard back', (e) => e.kind === 'focus-in', { from: opened });
  await app.stop();
  assert.equal((await loaded()).trim(), '(false,)');
  // F1 is nobody's hotkey any more: the focused window gets it.
  await desktop.click(...far);
  const from = witness.events.length;
  await desktop.tap('F1');
  await witness.waitForEvent('F1 itself', (e) => e.kind === 'key-press' && e.keysym === 0xffbe, { from });
});

test('its KWin script taken out of KWin while F2 holds the pointer: one line, the overlay hidden, the desktop usable', async () => {
  const { left, top, near, far } = witnessPlace();
  await desktop.pointer(...near);
  await startApp();
  await screenUntil('the overlay up', (s) => dimmed(s.mean(...far)));
  await app.waitForStderr(/mouse thread up/);
  // While F2 is down the overlay takes every click: the moment a vanished script would leave the
  // desktop unusable if nothing noticed.
  await desktop.key('F2', true);
  try {
    await desktop.dbus('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting.unloadScript', 'com.oxlen.glintdeck');
    await app.waitForStderr(/the overlay stays hidden/);
    await screenUntil('the overlay gone', (s) => s.mean(...far) > WHITE && s.mean(...near) > WHITE);
    const from = witness.events.length;
    await desktop.click(...far);
    await witness.waitForEvent('a click with F2 still down', (e) => e.kind === 'press' && e.x === far[0] - left && e.y === far[1] - top, { from });
    await desktop.tap('a');
    await witness.waitForEvent('a key', (e) => e.kind === 'key-press' && e.text === 'a', { from });
  } finally {
    await desktop.key('F2', false);
  }
  const lines = app.stderr.split('\n').filter((l) => /overlay stays hidden|no compositing manager/.test(l));
  assert.deepEqual(lines, ['[oxlen-glintdeck] the overlay stays hidden: the KWin script was taken out of KWin, so nothing would keep it above the other windows'], app.stderr);
  assert.ok(app.running, 'the program keeps running');
  await app.stop();
});

// What the settings window's Keystrokes and Mouse Clicks tabs show, by the notice's id and tab.
async function unseenNotices(settings) {
  return settings.evaluate(async () => {
    const seen = {};
    for (const [tab, id, command] of [['keys', 'keysNotice', 'keystrokes_unseen'], ['clicks', 'clicksNotice', 'clicks_unseen']]) {
      document.querySelector(`.tabs .tab[data-tab="${tab}"]`).click();
      // Answered after the page's own question at its start, so the notice is settled by then.
      const answer = await window.glintdeck.invoke(command, {});
      const box = document.getElementById(id);
      seen[tab] = {
        answered: answer !== null,
        shown: !box.hidden && box.getBoundingClientRect().height > 0,
        text: box.innerText.replace(/\s+/g, ' ').trim(),
      };
    }
    return seen;
  });
}

test('keys typed into the native window show as chips only while KWin lets XWayland hear them all; the settings window says what cannot be seen', async () => {
  const { near } = witnessPlace();
  // The mouse setting on in both: KWin 5.27 ignores it, and later KWin forwards with it only the
  // buttons beyond the left, right and middle ones.
  for (const [eavesdrops, mouse] of [['All', 'true'], ['None', 'true']]) {
    await desktop.kwinConfig('Xwayland', 'XwaylandEavesdrops', eavesdrops);
    await desktop.kwinConfig('Xwayland', 'XwaylandEavesdropsMouse', mouse);
    const port = await freePort();
    // The program reads KWin's settings where the session's user keeps them, as it does when it
    // runs as that user.
    await startApp({ env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, XDG_CONFIG_HOME: path.join(desktop.home, '.config') } });
    await app.waitForStderr(/mouse thread up/);
    const overlay = await openPage(port, 'index.html');
    try {
      await waitFor('the overlay page\'s bridge', () => overlay.evaluate(() => !!window.glintdeck));
      await overlay.evaluate(() => {
        window.__heard = [];
        return window.glintdeck.listen('keys-pressed', (payload) => window.__heard.push(...payload.keys)).then(() => true);
      });
      await desktop.click(...near);
      const from = witness.events.length;
      for (const key of ['a', 's', 'd']) await desktop.tap(key);
      await witness.waitForEvent('the keys typed', (e) => e.kind === 'key-release' && e.text === 'd', { from });
      if (eavesdrops === 'All') {
        await waitFor('chips of the keys typed', async () =>
          (await overlay.evaluate(() => window.__heard.join(' '))) === 'A S D');
        const chips = await overlay.evaluate(() => glintdeckTest.read().keyChips.map((c) => c.label));
        assert.ok(['A', 'S', 'D'].every((k) => chips.includes(k)), `chips: ${chips.join(' ')}`);
        assert.match(app.stderr, /keyboard thread up/);
      } else {
        // Nothing can be heard: no keyboard source runs at all, so no chip can be drawn.
        assert.doesNotMatch(app.stderr, /keyboard thread up/);
        assert.deepEqual(await overlay.evaluate(() => [window.__heard, glintdeckTest.read().keyChips.length]), [[], 0]);
      }
      // The Keystrokes and Mouse Clicks tabs of the settings window say what cannot be seen and
      // what to turn on, or nothing where it is on.
      await desktop.tap('F6');
      const settings = await waitFor('the settings page', () => openPage(port, 'settings.html').catch(() => null));
      try {
        await waitFor('the settings page\'s bridge', () => settings.evaluate(() => !!window.glintdeck));
        const seen = await unseenNotices(settings);
        if (eavesdrops === 'All') {
          assert.deepEqual(seen.keys, { answered: false, shown: false, text: seen.keys.text });
        } else {
          assert.equal(seen.keys.shown, true, JSON.stringify(seen));
          assert.match(seen.keys.text, /^Keystroke chips are limited on this desktop\. KDE Plasma keeps the keys typed into its own windows from other programs, so no keystroke chips can be drawn\. To show them, let legacy X11 apps read all keys \(System Settings, Legacy X11 App Support, then start the program again\)\.$/);
        }
        // Whatever kwinrc says: KWin forwards to XWayland no left, right or middle button pressed
        // over its own windows, so there is nothing to turn on.
        assert.equal(seen.clicks.shown, true, JSON.stringify(seen));
        assert.match(seen.clicks.text, /^Click pulses are limited on this desktop\. KWin shows no program the mouse buttons pressed over its own windows, so clicks there do not pulse; clicks over X11 apps' windows still do\.$/);
      } finally {
        settings.close();
      }
    } finally {
      overlay.close();
      await app.stop();
    }
  }
});

// KWin hands XWayland no left, right or middle button pressed over a native window, so the shared
// suite's pulse case cannot hold here; but XWayland hears the clicks on its own windows, and those
// pulse. The X11 window is managed (an unmanaged one would lie above the overlay); where KWin put
// it is asked of XWayland, whose pixels are KWin's logical ones at scale 1.
test('a click on an X11 window pulses where it happened', async () => {
  const testWindow = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');
  const x11 = spawn(testWindow, ['--class', 'clicks,Clicks', '--net-name', 'x11 clicks', '--geometry', '300x200+40+40'],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  x11.stdout.on('data', (d) => (out += d.toString()));
  const exited = new Promise((resolve) => x11.on('exit', resolve));
  try {
    await waitFor('the X11 window', () => /ready/.test(out), { timeout: 20000 });
    const id = /ready (0x[0-9a-f]+)/.exec(out)[1];
    const at = await waitFor('where KWin put the X11 window', () => new Promise((resolve) =>
      execFile('xwininfo', ['-id', id], { env: desktop.env }, (err, stdout) => {
        const x = /Absolute upper-left X:\s+(-?\d+)/.exec(stdout || '');
        const y = /Absolute upper-left Y:\s+(-?\d+)/.exec(stdout || '');
        const mapped = /Map State: IsViewable/.test(stdout || '');
        resolve(!err && x && y && mapped ? [Number(x[1]) + 150, Number(y[1]) + 100] : null);
      })), { timeout: 10000 });
    await desktop.pointer(at[0] + 400, at[1] + 300);
    await startApp();
    await app.waitForStderr(/mouse thread up/);
    await waitFor('a pulse at a click on the X11 window', async () => {
      await desktop.click(...at);
      const clickedAt = Date.now();
      while (Date.now() - clickedAt < 400) {
        const [r, g] = (await desktop.screenshot()).pixel(...at);
        if (r - g > 12) return true;
      }
      return false;
    }, { timeout: 30000, interval: 600 });
  } finally {
    await app?.stop();
    if (x11.exitCode === null && x11.signalCode === null) x11.kill();
    await exited;
  }
});

test('a hotkey another KGlobalAccel component holds is taken: the program says so as on X11', async () => {
  const accel = (method, ...args) => desktop.dbus('org.kde.kglobalaccel', '/kglobalaccel', `org.kde.KGlobalAccel.${method}`, ...args);
  const other = "['other-program', 'toggle', 'Other program', 'Toggle']";
  await accel('doRegister', other);
  // Qt::Key_F1 in KGlobalAccel's key sequence (four key codes); set now and kept from later loading.
  const given = await accel('setShortcutKeys', other, '[([16777264, 0, 0, 0],)]', 'uint32 6');
  assert.match(given, /16777264/, 'the other component holds F1');
  try {
    await startApp();
    const { code } = await app.waitForExit(30000);
    assert.notEqual(code, 0);
    assert.match(app.stderr, /^Failed to setup app: F1 is already taken by another program$/m);
  } finally {
    await accel('unregister', 'other-program', 'toggle');
  }
});

test('at scale 2 the hole stays under the pointer', async () => {
  const hidpi = await startKwinWayland({ scale: 2 });
  let seen;
  let program;
  try {
    seen = await hidpi.startWitness();
    const { near, far } = witnessPlace(hidpi, seen);
    await hidpi.pointer(...near);
    program = hidpi.launchApp({ onboarded: true });
    // Screenshots count device pixels: twice the logical ones.
    const device = ([x, y]) => [x * 2, y * 2];
    await screenUntil('the hole under the pointer at scale 2',
      (s) => s.width === 2880 && s.mean(...device(near)) > WHITE && dimmed(s.mean(...device(far))), 20000, hidpi);
    assert.match(program.stderr, /mouse thread up, scale=2$/m);
    await hidpi.pointer(...far);
    await screenUntil('the hole to follow at scale 2',
      (s) => s.mean(...device(far)) > WHITE && dimmed(s.mean(...device(near))), 15000, hidpi);
  } finally {
    await program?.stop();
    await seen?.stop();
    await hidpi.stop();
  }
});

test('with Show on all displays a second output gets its own overlay, the hole where the pointer is', async () => {
  const two = await startKwinWayland({ outputs: 2 });
  let seen;
  let program;
  try {
    // KWin opens a window on the output under the pointer: the witness goes to the second one.
    await two.pointer(1440 + 720, 450);
    seen = await two.startWitness();
    const { near, far } = witnessPlace(two, seen);
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
    const data = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
    fs.mkdirSync(data, { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(data, 'all-displays'), 'on');
    await two.pointer(...near);
    program = two.launchApp({ onboarded: true, home });
    await screenUntil('the second output\'s overlay, its hole under the pointer',
      (s) => s.width === 2880 && s.mean(...near) > WHITE && dimmed(s.mean(...far)), 20000, two);
    // On the first output the pointer leaves the whole second output dimmed.
    await two.pointer(300, 300);
    await screenUntil('the second output dimmed whole', (s) => dimmed(s.mean(...near)) && dimmed(s.mean(...far)), 15000, two);
    fs.rmSync(home, { recursive: true, force: true });
  } finally {
    await program?.stop();
    await seen?.stop();
    await two.stop();
  }
});

test('the overlay never keeps the keyboard: the focused native window gets the keys after the start and after F5', async () => {
  const { near, far } = witnessPlace();
  await desktop.click(...near);
  await startApp();
  await screenUntil('the overlay up', (s) => dimmed(s.mean(...far)));
  const typed = async (when) => {
    const from = witness.events.length;
    await desktop.tap('a');
    await witness.waitForEvent(`the key a ${when}, with no click first`, (e) => e.kind === 'key-press' && e.text === 'a', { from });
  };
  await typed('once the overlay is shown');
  await desktop.tap('F5');
  await screenUntil('the overlay hidden', (s) => s.mean(...far) > WHITE);
  await desktop.tap('F5');
  await screenUntil('the overlay shown again', (s) => dimmed(s.mean(...far)));
  await typed('once the overlay is shown again');
});
