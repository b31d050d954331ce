'use strict';
// The overlay on every monitor, end to end on a desktop of real monitors (Xorg's dummy driver): the
// choice made in the settings page, kept across a restart, overlays made and destroyed as monitors
// come and go. Shared by the runs at scale 1 and at Xft.dpi 192.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDesktop, waitFor, setMonitors } = require('../../lib/desktop');
const { freePort, openPage } = require('../../lib/cdp');

const TITLE = 'Oxlen Glintdeck';
const LEFT = { x: 0, y: 0, width: 1440, height: 900 };
const RIGHT = { x: 1440, y: 0, width: 1440, height: 900 };
const sideBySide = [LEFT, { ...RIGHT, primary: true }];

function defineAllDisplaysTests({ dpi }) {
  let desktop;
  useDesktop({ server: 'xorg-dummy', size: [2880, 900], monitors: sideBySide, dpi }, (started) => (desktop = started));
  const scale = dpi ? dpi / 96 : 1;

  const choiceFile = (home) => path.join(home, '.local', 'share', 'com.oxlen.glintdeck', 'all-displays');

  async function start({ home, choice } = {}) {
    const port = await freePort();
    const app = desktop.launchApp({ home, onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
    if (choice !== undefined) {
      fs.mkdirSync(path.dirname(choiceFile(app.home)), { recursive: true });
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
    for (const id of ids) out.push({ id, ...(await desktop.geometry(id)) });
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

  return { get desktop() { return desktop; }, start, overlays, waitForOverlaysOn, LEFT, RIGHT, sideBySide };
}

module.exports = { defineAllDisplaysTests };
