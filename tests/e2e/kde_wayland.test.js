'use strict';
// KDE Plasma on Wayland (headless KWin 5.27 with XWayland). A native Wayland window, the input
// witness, lies under the overlay's area; input comes through KWin's fake-input protocol and the
// screen through spectacle, so what is asserted is what a user at that desktop would see and do.
const { before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('kwin');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { waitFor } = require('../lib/processes');
const { startKwinWayland } = require('../lib/desktops/kwin_wayland');
const { startWaylandWitness } = require('../lib/input_witness');
const { freePort, openPage } = require('../lib/cdp');

const KDE_NOTE = /^\[oxlen-glintdeck\] KDE Plasma \(Wayland\): the overlay is a native window that KWin keeps above, clicks passing through$/m;
// The witness is white; the spotlight's dimming (0.55 black) leaves 45 % of it.
const WHITE = 250;
const DIMMED = [100, 130];
const dimmed = (v) => v >= DIMMED[0] && v <= DIMMED[1];

let desktop;
let witness;
let app;

before(async () => {
  desktop = await startKwinWayland();
  witness = await startWaylandWitness(desktop.env);
  await locateWitness(desktop, witness);
});

after(async () => {
  await app?.stop();
  await witness?.stop();
  await desktop?.stop();
});

// The witness's content on the desktop and two points of it far enough apart that the spotlight's
// hole around one leaves the other dimmed (locateWitness finds it first).
function witnessPlace(on = desktop, seen = witness) {
  if (!seen.place) throw new Error('the witness was not located on the screen');
  return { ...seen.place, near: [...seen.place.near], far: [...seen.place.far] };
}

// Where the witness's content lies, read off the screen before any overlay dims it: the white it
// paints, whatever decorations the toolkit draws around it (Qt 6.8 draws its own where KWin 6
// offers none) and wherever KWin put the frame. Screenshots count device pixels, `on.scale` to a
// logical one.
async function locateWitness(on, seen) {
  const shown = seen.events.find((e) => e.kind === 'shown');
  const place = await waitFor('the witness on the screen', async () => {
    const shot = await on.screenshot();
    const scale = on.scale || 1;
    const [width, height] = [shown.width * scale, shown.height * scale];
    // The rows that hold a white run as wide as the content (decorations may have white bits of
    // their own, never a run that wide), and where that run starts.
    const rows = [];
    for (let y = 0; y < shot.height; y++) {
      let run = 0;
      for (let x = 0; x < shot.width; x++) {
        const [r, g, b] = shot.pixel(x, y);
        run = r >= 250 && g >= 250 && b >= 250 ? run + 1 : 0;
        if (Math.abs(run - width) <= 1 && (x + 1 === shot.width || shot.pixel(x + 1, y)[0] < 250)) {
          rows.push([y, x + 1 - run]);
          break;
        }
      }
    }
    if (rows.length < height - 2) return null;
    return { left: Math.round(rows[0][1] / scale), top: Math.round(rows[0][0] / scale) };
  }, { timeout: 15000, interval: 200 });
  const { left, top } = place;
  seen.place = { left, top, near: [left + 100, top + 100], far: [left + shown.width - 100, top + shown.height - 100] };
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

test('the rig: fake input reaches a native window and spectacle sees it', async () => {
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

test('the overlay lies above the native window and its spotlight\'s hole follows the pointer', async () => {
  const { near, far } = witnessPlace();
  await desktop.pointer(...near);
  await startApp();
  await screenUntil('the witness dimmed but under the pointer',
    (s) => s.mean(...near) > WHITE && dimmed(s.mean(...far)));
  assert.match(app.stderr, KDE_NOTE);
  assert.doesNotMatch(app.stderr, /overlay stays hidden|no compositing manager/);

  await desktop.pointer(...far);
  await screenUntil('the hole to follow the pointer', (s) => s.mean(...far) > WHITE && dimmed(s.mean(...near)));
});

test('the native window under the overlay gets hover, clicks and keys while the program runs', async () => {
  assert.ok(app?.running, 'the program runs');
  const { left, top, near: [x1, y1], far: [x2, y2] } = witnessPlace();
  let from = witness.events.length;
  await desktop.pointer(x1, y1);
  await desktop.pointer(x2, y2);
  await witness.waitForEvent('hover under the overlay', (e) => e.kind === 'move' && e.x === x2 - left && e.y === y2 - top, { from });
  from = witness.events.length;
  await desktop.click(x1, y1);
  const press = await witness.waitForEvent('a left press', (e) => e.kind === 'press', { from });
  assert.deepEqual([press.button, press.x, press.y], ['left', x1 - left, y1 - top]);
  await witness.waitForEvent('the release', (e) => e.kind === 'release' && e.button === 'left', { from });
  await desktop.tap('a');
  await witness.waitForEvent('the key a', (e) => e.kind === 'key-press' && e.text === 'a', { from });
});

test('F1 turns the spotlight off and on, F5 hides the overlay, and the witness gets neither key', async () => {
  assert.ok(app?.running, 'the program runs');
  const { near, far } = witnessPlace();
  await desktop.pointer(...near);
  await screenUntil('the spotlight on', (s) => dimmed(s.mean(...far)));
  const from = witness.events.length;
  await desktop.tap('F1');
  await screenUntil('the spotlight off on F1', (s) => s.mean(...far) > WHITE);
  await desktop.tap('F1');
  await screenUntil('the spotlight on again', (s) => dimmed(s.mean(...far)));
  await desktop.tap('F5');
  await screenUntil('the overlay hidden on F5', (s) => s.mean(...far) > WHITE);
  await desktop.tap('F5');
  await screenUntil('the overlay shown again on F5', (s) => dimmed(s.mean(...far)));
  const pressed = witness.since(from).filter((e) => e.kind === 'key-press');
  assert.deepEqual(pressed, [], 'KGlobalAccel keeps the hotkeys\' presses from the focused window');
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

test('holding F2 and dragging draws an arrow, and the witness gets neither the drag nor F2', async () => {
  const { near, far } = witnessPlace();
  await desktop.pointer(...near);
  await startApp();
  await screenUntil('the spotlight on', (s) => dimmed(s.mean(...far)));
  await desktop.tap('F1');
  await screenUntil('the spotlight off', (s) => s.mean(...far) > WHITE);
  const from = witness.events.length;
  await desktop.key('F2', true);
  // The overlay takes the pointer while F2 is down: its page hears the press.
  await desktop.pointer(near[0] + 1, near[1]);
  await desktop.button('left', true);
  for (let i = 1; i <= 10; i++)
    await desktop.pointer(near[0] + ((far[0] - near[0]) * i) / 10, near[1] + ((far[1] - near[1]) * i) / 10);
  await desktop.button('left', false);
  await desktop.key('F2', false);
  // The arrow bends, so it is looked for in the box the drag spans: pixels of its colour there.
  const inkIn = (s) => {
    let n = 0;
    for (let y = near[1]; y <= far[1]; y += 2)
      for (let x = near[0]; x <= far[0]; x += 2) {
        const [r, g] = s.pixel(x, y);
        if (r > 180 && g < 120) n++;
      }
    return n;
  };
  const shot = await screenUntil('an arrow along the drag', (s) => inkIn(s) > 50);
  assert.ok(shot.mean(near[0], far[1]) > WHITE, 'the witness keeps its white off the arrow');
  const during = witness.since(from);
  // Given back at F2's release: the witness gets the next click.
  const afterDrag = witness.events.length;
  await desktop.click(near[0], far[1]);
  await witness.waitForEvent('the click after F2', (e) => e.kind === 'press', { from: afterDrag });
  // KGlobalAccel keeps a held key's press from the focused window but lets its release through.
  assert.deepEqual(during.filter((e) => /press|release|move/.test(e.kind) && e.kind !== 'key-release'), [],
    'no press, release or move of the drag, and not F2\'s press, reached the witness');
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
  // KWin 5.27 ignores the mouse setting, so its buttons stay unheard whatever it says; the program
  // still reads it as a later KWin means it.
  for (const [eavesdrops, mouse] of [['All', 'true'], ['None', 'false']]) {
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
        const chips = await overlay.evaluate(() => state.keyChips.map((c) => c.label));
        assert.ok(['A', 'S', 'D'].every((k) => chips.includes(k)), `chips: ${chips.join(' ')}`);
        assert.match(app.stderr, /keyboard thread up/);
      } else {
        // Nothing can be heard: no keyboard source runs at all, so no chip can be drawn.
        assert.doesNotMatch(app.stderr, /keyboard thread up/);
        assert.deepEqual(await overlay.evaluate(() => [window.__heard, state.keyChips.length]), [[], 0]);
      }
      // The Keystrokes and Mouse Clicks tabs of the settings window say what cannot be seen and
      // what to turn on, or nothing where it is on.
      await desktop.tap('F6');
      const settings = await waitFor('the settings page', () => openPage(port, 'settings.html').catch(() => null));
      try {
        await waitFor('the settings page\'s bridge', () => settings.evaluate(() => !!window.glintdeck));
        const seen = await unseenNotices(settings);
        if (eavesdrops === 'All') {
          assert.deepEqual(seen, {
            keys: { answered: false, shown: false, text: seen.keys.text },
            clicks: { answered: false, shown: false, text: seen.clicks.text },
          });
        } else {
          assert.equal(seen.keys.shown, true, JSON.stringify(seen));
          assert.match(seen.keys.text, /^Keystroke chips are limited on this desktop\. KDE Plasma keeps the keys typed into its own windows from other programs, so no keystroke chips can be drawn\. To show them, let legacy X11 apps read all keys \(System Settings, Legacy X11 App Support, then start the program again\)\.$/);
          assert.equal(seen.clicks.shown, true, JSON.stringify(seen));
          assert.match(seen.clicks.text, /^Click pulses are limited on this desktop\. KWin shows no program the mouse buttons pressed over its own windows, so clicks there do not pulse\. On Plasma 6\.1 or later, let legacy X11 apps read the mouse too \(System Settings, Legacy X11 App Support, then start the program again\)\.$/);
        }
      } finally {
        settings.close();
      }
    } finally {
      overlay.close();
      await app.stop();
    }
  }
});

test('keys typed into a native window that asks for a password never show, as KWin reports it active', async () => {
  await desktop.kwinConfig('Xwayland', 'XwaylandEavesdrops', 'All');
  const port = await freePort();
  await startApp({ env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, XDG_CONFIG_HOME: path.join(desktop.home, '.config') } });
  await app.waitForStderr(/keyboard thread up/);
  const overlay = await openPage(port, 'index.html');
  const prompt = await startWaylandWitness(desktop.env, { title: 'Enter your password' });
  try {
    await waitFor('the overlay page\'s bridge', () => overlay.evaluate(() => !!window.glintdeck));
    await overlay.evaluate(() => {
      window.__heard = [];
      return window.glintdeck.listen('keys-pressed', (payload) => window.__heard.push(...payload.keys)).then(() => true);
    });
    const { near } = witnessPlace();
    await desktop.click(...near);
    for (const key of ['s', 'd']) await desktop.tap(key);
    await prompt.waitForEvent('the secret typed', (e) => e.kind === 'key-release' && e.text === 'd');
    await prompt.stop();
    // The same keys in the witness again, once the prompt is gone, do show: the keys before were
    // heard and kept back.
    await desktop.click(...near);
    const from = witness.events.length;
    await desktop.tap('a');
    await witness.waitForEvent('a key in the witness', (e) => e.kind === 'key-release' && e.text === 'a', { from });
    await waitFor('the chip of that key', async () => (await overlay.evaluate(() => window.__heard)).includes('A'));
    assert.deepEqual(await overlay.evaluate(() => window.__heard), ['A'], 'only the key typed outside the prompt');
  } finally {
    await prompt.stop();
    overlay.close();
    await app.stop();
    await desktop.kwinConfig('Xwayland', 'XwaylandEavesdrops', 'None');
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
    seen = await startWaylandWitness(hidpi.env);
    await locateWitness(hidpi, seen);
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
    seen = await startWaylandWitness(two.env);
    await locateWitness(two, seen);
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
