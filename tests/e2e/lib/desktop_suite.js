'use strict';
// The cases every Wayland desktop path of the program runs, written once against the rigs' one
// contract: start() gives a desktop with pointer(x, y), button(name, down), click(x, y), key(name,
// down) and tap(name) by one key vocabulary (desktops/evdev_keys.js), screenshot(), launchApp(),
// stop(); startWitness({ title }) a native window whose content's area it knows, with the keyboard;
// focusWitness(witness); programUp(app) once the program's own path on that desktop runs;
// startTypingWindow(title) a window with the keyboard whose keys the program can hear there, and
// hearAllKeys(on) where the desktop must be told to let keys through to the program, programEnv()
// what the program needs to read that; programLeftovers() what the program left in the desktop
// after it ended.
//
// A desktop's own file runs the suite with its rig (desktopSuite); cases known to fail on a
// release of a desktop are named in lib/known_failing.js and still run. What only one desktop has
// stays in that desktop's own file.
const { before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const { waitFor } = require('../../lib/processes');
const { freePort, openPage } = require('../../lib/cdp');
const { desktopTest } = require('./known_failing');
const { readFirstRun, inside } = require('./first_run');

const LIT = 240; // the white witness where nothing dims it
const lit = (v) => v >= LIT;
const dimmed = (v) => v >= 100 && v <= 130; // the white witness under the default dimming of 0.55
const pink = ([r, g]) => r - g > 120; // the left-click colour #ff3da7

// Registers the suite on `desktop` (the known-failing table's name of the desktop) with its rig.
function desktopSuite({ desktop: kind, start }) {
  const test = desktopTest(kind);
  let desktop;
  let witness;
  let app;

  before(async () => {
    desktop = await start();
    witness = await desktop.startWitness();
  });
  afterEach(async () => {
    await desktop?.stopApps();
    app = null;
  });
  after(async () => {
    await witness?.stop();
    await desktop?.stop();
  });

  // Two points of the witness far enough apart that the spotlight's hole around one leaves the
  // other dimmed.
  const points = () => {
    const { x, y, width, height } = witness.area;
    return { near: [x + 100, y + 100], far: [x + width - 100, y + height - 100] };
  };
  const screenUntil = (what, check, timeout = 15000) => waitFor(what, async () => {
    const shot = await desktop.screenshot();
    return check(shot) ? shot : null;
  }, { timeout, interval: 100 });

  // The program with the pointer on `at`, once its overlay dims the witness away from it.
  async function startProgram(at = points().near, options = {}) {
    await desktop.pointer(...at);
    app = desktop.launchApp({ onboarded: true, ...options, env: { ...desktop.programEnv?.(), ...options.env } });
    await desktop.programUp(app);
    const { far } = points();
    await screenUntil('the overlay dimming the witness, the hole under the pointer',
      (s) => lit(s.mean(...at)) && dimmed(s.mean(...far)), 30000);
    return app;
  }

  // A first start: the first-run window, shown after the overlay and above others like it, is in
  // front of it, undimmed away from the pointer, also once F5 has shown the overlay again.
  test('on a first start the first-run window stays in front of the overlay, undimmed', async () => {
    const { x, y, width, height } = witness.area;
    const pointer = [x + 40, y + 40];
    await desktop.pointer(...pointer);
    app = desktop.launchApp({ env: desktop.programEnv?.() });
    await desktop.programUp(app);
    // The witness dimmed where the first-run window does not cover it, far from the pointer: the
    // overlay is up.
    const corners = [[x + width - 40, y + 40], [x + 40, y + height - 40], [x + width - 40, y + height - 40]];
    const outside = (area) => corners.find((c) => !inside(c, area));
    const read = (s) => {
      const window = readFirstRun(s);
      const probe = window && outside(window.area);
      return { window, probe, overlayUp: !!probe && dimmed(s.mean(...probe)) };
    };
    const undimmed = (what) => screenUntil(what, (s) => {
      const { window, overlayUp } = read(s);
      return overlayUp && window.undimmed;
    }, 30000).catch(async (err) => {
      const { window, probe } = read(await desktop.screenshot());
      err.message += `: ${window ? `${window.text}, witness at ${probe}` : 'no first-run window'}`;
      throw err;
    });
    await undimmed('the first-run window undimmed in front of the dimming overlay');
    const far = read(await desktop.screenshot()).probe;
    await desktop.tap('F5');
    await screenUntil('the overlay hidden on F5', (s) => lit(s.mean(...far)));
    await desktop.tap('F5');
    await undimmed('the first-run window undimmed after F5 showed the overlay again');
  });

  // A key held as long as a hand holds it: the program polls the keys' state (every 33 ms), and a
  // press and release sent back to back would come and go between two polls.
  async function hold(name) {
    await desktop.key(name, true);
    await new Promise((resolve) => setTimeout(resolve, 80));
    await desktop.key(name, false);
  }

  // Types `name` into the witness, which has the keyboard, and waits for its release there.
  async function typeIntoWitness(name) {
    const from = witness.events.length;
    await desktop.tap(name);
    return witness.waitForEvent(`the witness to get ${name}`, (e) => e.kind === 'key-release' && e.text === name, { from });
  }

  test('the overlay dims the native window and its hole follows the pointer', async () => {
    const { near, far } = points();
    await startProgram(near);
    await desktop.pointer(...far);
    await screenUntil('the hole to follow the pointer', (s) => lit(s.mean(...far)) && dimmed(s.mean(...near)));
    assert.ok(app.running);
  });

  test('the native window under the overlay gets hover, clicks and keys while the program runs', async () => {
    const { near, far } = points();
    const { x, y } = witness.area;
    await startProgram(near);
    await desktop.focusWitness(witness);
    let from = witness.events.length;
    await desktop.pointer(...far);
    await witness.waitForEvent('hover under the overlay', (e) => e.kind === 'move' && e.x === far[0] - x && e.y === far[1] - y, { from });
    from = witness.events.length;
    await desktop.click(...near);
    const press = await witness.waitForEvent('a left press', (e) => e.kind === 'press', { from });
    assert.deepEqual([press.button, press.x, press.y], ['left', near[0] - x, near[1] - y]);
    await witness.waitForEvent('the release', (e) => e.kind === 'release' && e.button === 'left', { from });
    await typeIntoWitness('a');
  });

  test('F1 turns the spotlight off and on, F5 hides and shows the overlay, and the native window gets neither key', async () => {
    const { near, far } = points();
    await startProgram(near);
    await desktop.focusWitness(witness);
    const from = witness.events.length;
    await desktop.tap('F1');
    await screenUntil('the spotlight off on F1', (s) => lit(s.mean(...far)));
    await desktop.tap('F1');
    await screenUntil('the spotlight on again', (s) => dimmed(s.mean(...far)));
    await desktop.tap('F5');
    await screenUntil('the overlay hidden on F5', (s) => lit(s.mean(...far)));
    await desktop.tap('F5');
    await screenUntil('the overlay shown again on F5', (s) => dimmed(s.mean(...far)));
    // Shown again, it lets input through again.
    await desktop.click(...far);
    await witness.waitForEvent('a click after F5', (e) => e.kind === 'press', { from });
    await typeIntoWitness('a');
    const keys = witness.since(from).filter((e) => e.kind === 'key-press').map((e) => e.text);
    assert.deepEqual(keys, ['a'], 'the witness got a, and neither F1 nor F5');
  });

  // The drag's press comes with no move after F2 goes down, and a click with none after F2 comes
  // up: each must reach what the overlay's new state puts under the pointer.
  test('holding F2 and dragging draws an arrow the native window never gets, and the next click reaches it', async () => {
    const { x, y, width } = witness.area;
    const [from0, to] = [[x + 100, y + 200], [x + Math.min(500, width - 100), y + 200]];
    await startProgram([x + width - 100, y + 100]);
    await desktop.focusWitness(witness);
    const seen = witness.events.length;
    await desktop.pointer(...from0);
    await desktop.key('F2', true);
    try {
      // The overlay takes the pointer. GNOME's window below sees it leave at once; KWin looks the
      // pointer up again at its next move.
      await witness.waitForEvent('the overlay to take the pointer', (e) => e.kind === 'leave', { from: seen, timeout: 1000 })
        .catch(() => {});
      await desktop.pointer(from0[0] + 1, from0[1]);
      await desktop.button('left', true);
      for (let px = from0[0] + 20; px <= to[0]; px += 20) await desktop.pointer(px, from0[1]);
      await desktop.button('left', false);
    } finally {
      await desktop.key('F2', false);
    }
    // The arrow bends below its chord: pink under the middle of the drag, not on the chord.
    const middle = Math.round((from0[0] + to[0]) / 2);
    const sag = Math.round((to[0] - from0[0]) / 10);
    await screenUntil('an arrow along the drag', (s) => pink(s.pixel(middle, from0[1] + sag)) && !pink(s.pixel(middle, from0[1])));
    // KDE's global shortcuts keep a hotkey's press from the focused window but not its release.
    const during = witness.since(seen).filter((e) => ['press', 'release', 'key-press'].includes(e.kind));
    assert.deepEqual(during, [], 'the witness got no press, release or key while F2 was held');
    // The window the user is in may hand the keyboard over once for the drag, never more.
    const lost = witness.since(seen).filter((e) => e.kind === 'focus-out').length;
    assert.ok(lost <= 1, `the witness lost the keyboard ${lost} times during one drag`);
    // The click right where the drag ended reaches the witness.
    await waitFor('a click where the drag ended to reach the witness', async () => {
      const from = witness.events.length;
      await desktop.click(...to);
      return witness.waitForEvent('the click', (e) => e.kind === 'press' && e.x === to[0] - x, { from, timeout: 2000 })
        .then(() => true, () => false);
    }, { timeout: 15000, interval: 0 });
  });

  // A pulse lives 500 ms and a screenshot may take a quarter of that or more, so a shot can land
  // after it on a busy machine: a click is tried again until a shot catches its pulse, and each
  // one must still reach the window below.
  test('a click on the native window pulses where it happened', async () => {
    const { near, far } = points();
    await startProgram(near);
    const tint = async () => {
      const [r, g] = (await desktop.screenshot()).pixel(...far);
      return r - g;
    };
    await waitFor('a pulse at a click', async () => {
      const seen = witness.events.length;
      await desktop.click(...far);
      const clickedAt = Date.now();
      let pulsed = false;
      while (!pulsed && Date.now() - clickedAt < 400) pulsed = (await tint()) > 12;
      await witness.waitForEvent('the click itself', (e) => e.kind === 'release' && e.button === 'left', { from: seen });
      return pulsed;
    }, { timeout: 30000, interval: 600 });
  });

  // Read from the overlay page: every key it is told was pressed. A window not titled as a prompt
  // is the control: its key does show.
  test('keys typed into a window titled as a password prompt never show', async () => {
    await desktop.hearAllKeys?.(true);
    const port = await freePort();
    let page;
    try {
      await startProgram(points().near, { env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
      page = await openPage(port, 'index.html');
      await waitFor('the overlay page\'s bridge', () => page.evaluate(() => !!window.glintdeck));
      await page.evaluate(() => {
        window.__heard = [];
        return window.glintdeck.listen('keys-pressed', (payload) => window.__heard.push(...payload.keys)).then(() => true);
      });
      const heard = () => page.evaluate(() => window.__heard);
      const prompt = await desktop.startTypingWindow('Enter your password');
      try {
        for (const key of ['s', 'd']) await hold(key);
        await new Promise((resolve) => setTimeout(resolve, 1000));
      } finally {
        await prompt.close();
      }
      assert.deepEqual(await heard(), [], 'nothing typed into the prompt was told to the page');
      const other = await desktop.startTypingWindow('Notes');
      try {
        await waitFor('the key typed into another window to show', async () => {
          await hold('b');
          return waitFor('its chip', async () => (await heard()).includes('B'), { timeout: 1500, interval: 100 })
            .then(() => true, () => false);
        }, { timeout: 20000, interval: 0 });
      } finally {
        await other.close();
      }
      assert.ok(!(await heard()).some((k) => k === 'S' || k === 'D'), 'still nothing of the prompt');
    } finally {
      page?.close();
      await desktop.stopApps();
      await desktop.hearAllKeys?.(false);
    }
  });

  // Any process of the user can call the program's service; only the desktop's own connection may
  // report to it. Forged from another: the drawing key held, the pointer elsewhere.
  test('reports from a process other than the desktop change nothing', async () => {
    const { near, far } = points();
    await startProgram(near);
    const call = (method, ...args) => new Promise((resolve) => execFile('gdbus', ['call', '--session',
      '--dest', 'com.oxlen.glintdeck', '--object-path', '/com/oxlen/glintdeck',
      '--method', `com.oxlen.glintdeck.Desktop.${method}`, ...args], { env: desktop.env },
    (err, stdout, stderr) => resolve({ err, out: stdout + stderr })));
    for (const forged of [['ShortcutEvent', 'F2', 'true'], ['Pointer', `${far[0]}.0`, `${far[1]}.0`]]) {
      const { err, out } = await call(...forged);
      assert.ok(err, `${forged[0]} was accepted`);
      assert.match(out, /AccessDenied/, forged[0]);
    }
    assert.match((await call('OverlayTakesInput')).out, /\(false,\)/);
    // The hole stays under the real pointer and a click still reaches the witness.
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shot = await desktop.screenshot();
    assert.ok(lit(shot.mean(...near)) && dimmed(shot.mean(...far)), 'the hole moved to the forged pointer');
    const from = witness.events.length;
    await desktop.click(...near);
    await witness.waitForEvent('the click', (e) => e.kind === 'press' && e.button === 'left', { from });
  });

  test('at exit nothing of the program is left in the desktop', async () => {
    const { near, far } = points();
    await startProgram(near);
    await app.stop();
    assert.deepEqual(await desktop.programLeftovers(), []);
    await screenUntil('the witness undimmed', (s) => lit(s.mean(...far)) && lit(s.mean(...near)));
    // F1 is nobody's hotkey any more: the focused window gets it.
    await desktop.focusWitness(witness);
    const from = witness.events.length;
    await desktop.tap('F1');
    await witness.waitForEvent('F1 itself', (e) => e.kind === 'key-press' && e.keysym === 0xffbe, { from });
  });
}

module.exports = { desktopSuite };
