'use strict';
// The overlay on every monitor, end to end on a desktop of real monitors (Xorg's dummy driver): the
// choice made in the settings page, kept across a restart, overlays made and destroyed as monitors
// come and go. Shared by the runs at scale 1 and at Xft.dpi 192; the rig also serves the run at mixed
// scales (all_displays_mixed.test.js).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDesktop, waitFor, sleep, setMonitors, GREY } = require('../../lib/desktop');
const { freePort, openPage } = require('../../lib/cdp');
const { DIM, near, line, arrowShown, darkRuns } = require('./scene');
const { waitForFirstRunInFront } = require('./first_run');

const TITLE = 'Oxlen Glintdeck';
const LEFT = { x: 0, y: 0, width: 1440, height: 900 };
const RIGHT = { x: 1440, y: 0, width: 1440, height: 900 };
const sideBySide = [LEFT, { ...RIGHT, primary: true }];

const choiceFile = (home) => path.join(home, '.local', 'share', 'com.oxlen.glintdeck', 'all-displays');

// The two-monitor desktop of a test file, and what its tests do with the program on it: start it
// with a choice written beforehand (and `env` added to its environment), list its mapped overlay
// windows, wait for them to cover the monitors exactly.
function allDisplaysRig({ dpi, env = {} } = {}, started = () => {}) {
  let desktop;
  useDesktop({ server: 'xorg-dummy', size: [2880, 900], monitors: sideBySide, dpi }, (d) => started((desktop = d)));

  async function start({ home, choice, onboarded = true } = {}) {
    const port = await freePort();
    const app = desktop.launchApp({ home, onboarded, env: { ...env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
    if (choice !== undefined) {
      fs.mkdirSync(path.dirname(choiceFile(app.home)), { recursive: true, mode: 0o700 });
      fs.writeFileSync(choiceFile(app.home), choice);
    }
    app.port = port;
    await app.waitForStderr(/keyboard thread up/, 60000);
    return app;
  }

  // Every mapped overlay window, sorted by position.
  async function overlays() {
    const ids = await desktop.windowsNamed(TITLE);
    const out = [];
    for (const id of ids) {
      // A window destroyed since the search is simply gone.
      const g = await desktop.geometry(id).catch(() => null);
      if (g) out.push({ id, ...g });
    }
    return out.sort((a, b) => a.x - b.x || a.y - b.y);
  }

  const covers = (g, m) => g.x === m.x && g.y === m.y && g.width === m.width && g.height === m.height && g.mapped;

  async function waitForOverlaysOn(monitors, what) {
    const wanted = [...monitors].sort((a, b) => a.x - b.x || a.y - b.y);
    let last;
    try {
      await waitFor(what, async () => {
        last = await overlays();
        return last.length === wanted.length && wanted.every((m, i) => covers(last[i], m));
      }, { timeout: 30000, interval: 200 });
    } catch (err) {
      err.message += `\nmapped overlays: ${JSON.stringify(last)}`;
      throw err;
    }
    return last;
  }

  // Repeats `act` until a capture shows what `seen` looks for: pulses and chips live shorter than a
  // loaded machine may take to capture a screen of 2880 px.
  async function actUntil(what, act, seen) {
    let acting = true;
    const actor = (async () => {
      while (acting) await act();
    })();
    try {
      return await waitFor(what, async () => seen(await desktop.screenshot()), { timeout: 120000, interval: 0 });
    } finally {
      acting = false;
      await actor;
    }
  }

  // Clicks at a root point until a capture shows a pulse there.
  async function pulseAt(x, y) {
    await actUntil(`a pulse at (${x}, ${y})`, async () => {
      await desktop.click(x, y, 1, 60);
      await sleep(100);
    }, (shot) => {
      const [r, g] = shot.pixel(x, y);
      return r - g > 12;
    });
  }

  return { start, overlays, waitForOverlaysOn, actUntil, pulseAt };
}

function defineAllDisplaysTests({ dpi }) {
  let desktop;
  const { start, overlays, waitForOverlaysOn, actUntil, pulseAt } = allDisplaysRig({ dpi }, (d) => (desktop = d));
  const scale = dpi ? dpi / 96 : 1;

  // The settings page once its script has asked the program for the choice.
  async function settingsPage(app) {
    const session = await openPage(app.port, 'settings.html');
    await waitFor('the settings page to load', () =>
      session.evaluate(() => document.readyState === 'complete' && !!document.getElementById('allDisplays')));
    return session;
  }
  const boxChecked = (session) => session.evaluate(() => document.getElementById('allDisplays').checked);

  // Ticks or unticks the box as a click does (its change handler runs) and waits for the answer.
  async function choose(session, enabled) {
    return session.evaluate(async (want) => {
      const box = document.getElementById('allDisplays');
      for (let i = 0; i < 100 && box.checked !== want; i++) {
        box.click();
        await new Promise((r) => setTimeout(r, 100));
      }
      return box.checked;
    }, enabled);
  }

  const extraLine = (label, m) =>
    `monitor (${label}): pos=(${m.x},${m.y}) size=(${m.width}x${m.height}) scale=${scale}\n`;

  test(`all displays at scale ${scale}: off by default, switched on and off from the settings page, kept across a restart`, async () => {
    await setMonitors(desktop, sideBySide);
    const app = await start();
    await waitForOverlaysOn([RIGHT], 'one overlay on the primary monitor');
    const session = await settingsPage(app);
    try {
      assert.equal(await boxChecked(session), false);
      assert.equal(await choose(session, true), true);
      await waitForOverlaysOn([LEFT, RIGHT], 'an overlay on each monitor');
      await app.waitForStderr(new RegExp(extraLine('overlay:M0', LEFT).replace(/[()]/g, '\\$&')));
      assert.equal(fs.readFileSync(choiceFile(app.home), 'utf8').trim(), 'on');
    } finally {
      session.close();
    }
    await app.stop();

    const again = await start({ home: app.home });
    await waitForOverlaysOn([LEFT, RIGHT], 'an overlay on each monitor after the restart');
    const second = await settingsPage(again);
    try {
      await waitFor('the box to show the kept choice', () => boxChecked(second));
      assert.equal(await choose(second, false), false);
      await waitForOverlaysOn([RIGHT], 'the primary overlay alone again');
      await again.waitForStderr(/overlay overlay:M0 removed\n/);
    } finally {
      second.close();
    }
  });

  // The first-run window, moved onto the monitor that has no overlay yet, stays in front of the
  // overlay made for that monitor when the user switches every monitor on.
  if (scale === 1) {
    test('all displays: on a first start the overlay made for another monitor goes behind the first-run window', async () => {
      await setMonitors(desktop, sideBySide);
      await desktop.xdotool('mousemove', '2800', '850');
      const app = await start({ onboarded: false });
      await waitForOverlaysOn([RIGHT], 'one overlay on the primary monitor');
      const [welcome] = await waitFor('the first-run window', () => desktop.windowsNamed('Welcome to Oxlen Glintdeck'),
        { timeout: 30000 });
      await desktop.xdotool('windowmove', welcome, '480', '70');
      await waitFor('the first-run window on the left monitor', async () => (await desktop.geometry(welcome)).x === 480);
      const session = await settingsPage(app);
      try {
        assert.equal(await choose(session, true), true);
      } finally {
        session.close();
      }
      await waitForOverlaysOn([LEFT, RIGHT], 'an overlay on each monitor');
      await waitForFirstRunInFront(desktop, 'the first-run window undimmed in front of the left monitor\'s dimming overlay');
    });
  }

  test(`all displays at scale ${scale}: a monitor plugged in gets an overlay, unplugged loses it`, async () => {
    const narrowLeft = { x: 0, y: 0, width: 720, height: 900 };
    const middle = { x: 720, y: 0, width: 720, height: 900 };
    await setMonitors(desktop, [narrowLeft, { ...RIGHT, primary: true }]);
    const app = await start({ choice: 'on\n' });
    await waitForOverlaysOn([narrowLeft, RIGHT], 'an overlay on each of two monitors');
    await setMonitors(desktop, [narrowLeft, { ...RIGHT, primary: true }, middle]);
    await waitForOverlaysOn([narrowLeft, middle, RIGHT], 'an overlay on the monitor plugged in');
    await setMonitors(desktop, [narrowLeft, { ...RIGHT, primary: true }]);
    await waitForOverlaysOn([narrowLeft, RIGHT], 'the unplugged monitor to lose its overlay');
    assert.ok(app.running);
  });

  test(`all displays at scale ${scale}: contents of the choice other than "on" mean off`, async () => {
    await setMonitors(desktop, sideBySide);
    for (const choice of ['off\n', 'yes']) {
      const app = await start({ choice });
      await waitForOverlaysOn([RIGHT], `one overlay with the choice ${JSON.stringify(choice)}`);
      await app.stop();
    }
  });

  test(`all displays at scale ${scale}: the hole where the pointer is, pulses, arrows and chips on their own monitor, Escape and F4 clear both`, async () => {
    await setMonitors(desktop, sideBySide);
    const move = (x, y) => desktop.xdotool('mousemove', String(x), String(y));
    await move(2160, 450);
    const app = await start({ choice: 'on\n' });
    await waitForOverlaysOn([LEFT, RIGHT], 'an overlay on each monitor');

    // The hole is clear at the pointer and fully dimmed just beyond its radius; the other monitor is
    // dimmed all over, its edge next to the pointer's monitor included.
    const R = 130 * scale;
    const holeAt = (shot, x, y) => near(shot.mean(x, y), GREY) && near(shot.mean(x + R + 12 * scale, y), DIM) &&
      near(shot.mean(x - R - 12 * scale, y), DIM);
    const dimmedAll = (shot, m) => [[40, 40], [m.width / 2, m.height / 2], [m.width - 10, m.height / 2], [m.width - 10, m.height - 10]]
      .every(([x, y]) => near(shot.mean(m.x + x, m.y + y), DIM));
    await waitFor('the hole on the right monitor, the left one dimmed', async () => {
      const shot = await desktop.screenshot();
      return holeAt(shot, 2160, 450) && dimmedAll(shot, LEFT);
    }, { timeout: 60000 });
    await move(720, 450);
    await waitFor('the hole on the left monitor, the right one dimmed', async () => {
      const shot = await desktop.screenshot();
      return holeAt(shot, 720, 450) && dimmedAll(shot, RIGHT);
    }, { timeout: 30000 });

    // A click pulses on the monitor where it happens.
    for (const [x, y] of [[500, 300], [1940, 300]]) await pulseAt(x, y);
    await sleep(700);

    // Chips show on the monitor under the pointer only.
    const rowY = Math.round(900 - 160 * scale - 14 * scale);
    for (const [m, other] of [[LEFT, RIGHT], [RIGHT, LEFT]]) {
      await move(m.x + 100, 100);
      await waitFor('earlier chips to fade', async () => darkRuns(await desktop.screenshot(), rowY).length === 0, { timeout: 30000 });
      const shot = await actUntil(`chips on the ${m === LEFT ? 'left' : 'right'} monitor`, async () => {
        await desktop.holdKey('a', 80);
        await sleep(250);
      }, (s) => darkRuns(s, rowY, m.x, m.x + m.width).length > 0 && s);
      assert.deepEqual(darkRuns(shot, rowY, other.x, other.x + other.width), [], 'no chip on the other monitor');
    }

    // F2 gives every overlay the pointer: an arrow drawn on each monitor stays on it, and F4 clears both.
    const frames = [LEFT, RIGHT].map((m) => ({ left: m.x, top: m.y, scale }));
    const at = (f, x, y) => [Math.round(f.left + x * scale), Math.round(f.top + y * scale)];
    await move(...at(frames[1], 300, 300));
    await desktop.xdotool('keydown', 'F2');
    const ids = (await overlays()).map((o) => o.id);
    for (const f of frames) {
      await move(...at(f, 300, 300));
      await waitFor('the overlay under the pointer to take it', async () => {
        const under = /window:(\d+)/.exec(await desktop.xdotool('getmouselocation'));
        return under && ids.includes(under[1]);
      }, { timeout: 30000 });
    }
    const drawBoth = async () => {
      for (const f of frames) await desktop.drag(line(at(f, 300, 300), at(f, 700, 300), 20), 0.015);
    };
    await drawBoth();
    // F2 is let go once both arrows show: an arrow whose release the page has not seen yet when the
    // mode ends is dropped, as a drag cut short.
    let shown = [];
    const bothArrows = async () => {
      const shot = await desktop.screenshot();
      shown = frames.map((f) => arrowShown(shot, f));
      return shown.every(Boolean);
    };
    const explain = (err) => {
      err.message += ` (arrows seen on the left, right monitor: ${shown})`;
      throw err;
    };
    await waitFor('an arrow on each monitor', bothArrows, { timeout: 30000 }).catch(explain);
    // Escape reaches only the overlay that has the keyboard, and clears the other one too.
    await desktop.holdKey('Escape');
    await waitFor('Escape to clear both arrows', async () => {
      const shot = await desktop.screenshot();
      return frames.every((f) => !arrowShown(shot, f));
    }, { timeout: 30000 });
    await drawBoth();
    await waitFor('an arrow on each monitor again', bothArrows, { timeout: 30000 }).catch(explain);
    await desktop.xdotool('keyup', 'F2');
    await move(...at(frames[1], 100, 100));
    await waitFor('both arrows to stay after the mode ends', bothArrows, { timeout: 30000 }).catch(explain);
    await desktop.holdKey('F4');
    await waitFor('both arrows cleared', async () => {
      const shot = await desktop.screenshot();
      return frames.every((f) => !arrowShown(shot, f));
    }, { timeout: 30000 });
    assert.ok(app.running);
  });

}

module.exports = { defineAllDisplaysTests, allDisplaysRig, choiceFile, TITLE, LEFT, RIGHT, sideBySide };
