'use strict';
// The settings window and the first-run window as a user meets them, under a window manager.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDesktop, waitFor, sleep, GREY } = require('../lib/desktop');
const { DIM, near } = require('./lib/scene');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const WELCOME = 'Welcome to Oxlen Glintdeck';

let desktop;
useDesktop({ wm: true }, (started) => (desktop = started));

async function launch(options, { waitForOverlay = true } = {}) {
  const app = desktop.launchApp(options);
  await app.waitForStderr(/keyboard thread up/);
  if (waitForOverlay)
    await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(1400, 60), DIM), { timeout: 30000 });
  return app;
}

// The window with the keyboard focus, as the X server has it.
async function focused() {
  return (await desktop.x('xdotool', 'getwindowfocus')).trim();
}

async function mapped(title) {
  const ids = await desktop.windowsNamed(title);
  return ids.length ? ids[0] : null;
}

// A sample of a window's pixels, and how many of two samples differ by more than a few levels.
function crop(shot, g) {
  const out = [];
  for (let y = g.y + 10; y < g.y + g.height - 10; y += 3)
    for (let x = g.x + 10; x < g.x + g.width - 10; x += 3) out.push(shot.pixel(x, y));
  return out;
}
const differing = (a, b) => a.filter((p, i) => p.some((v, c) => Math.abs(v - b[i][c]) > 8)).length;

// A window's pixels once its page has rendered and stopped changing: two samples in a row agree
// and the page is not blank.
async function settled(id, { unlike } = {}) {
  let last = null;
  return waitFor('the window to settle', async () => {
    const sample = crop(await desktop.screenshot(), await desktop.geometry(id));
    const blank = sample.every((p) => p.join() === sample[0].join());
    const stable = last && differing(sample, last) === 0;
    last = sample;
    return !blank && stable && (!unlike || differing(sample, unlike) > 200) ? sample : null;
  }, { timeout: 20000, interval: 200 });
}

test('F6 opens the settings window; closing it hides it; F6 brings the same window back on the same tab', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const app = await launch({ onboarded: true });
  assert.equal(await mapped(SETTINGS), null, 'hidden at start');

  await desktop.holdKey('F6');
  const id = await waitFor('the settings window', () => mapped(SETTINGS));
  await waitFor('the keyboard focus', async () => (await focused()) === id, { timeout: 5000 });
  const spotlightTab = await settled(id);
  // Third tab, by keyboard as a user without a mouse would.
  await desktop.xdotool('key', '--delay', '60', 'Tab', 'Tab', 'Tab', 'space');
  const keystrokesTab = await settled(id, { unlike: spotlightTab });

  await desktop.askToClose(SETTINGS);
  await waitFor('the settings window to hide', async () => !(await mapped(SETTINGS)));
  await sleep(300);
  assert.ok(app.running, 'closing settings does not end the program');

  await desktop.holdKey('F6');
  const again = await waitFor('the settings window again', () => mapped(SETTINGS));
  assert.equal(again, id, 'the same window');
  const reopened = await settled(again);
  // Only a focus ring may differ: the panel is the one left open, with its values.
  assert.ok(differing(reopened, keystrokesTab) < differing(reopened, spotlightTab) / 10, 'same tab, same values');
});

test('the spotlight radius changed with the keyboard in the settings window changes the hole on screen', async () => {
  await desktop.xdotool('mousemove', '200', '200');
  await launch({ onboarded: true });
  const far = [200, 400]; // 200 px below the pointer: dimmed at radius 130, clear at 300
  assert.ok(near((await desktop.screenshot()).mean(...far), DIM));

  await desktop.holdKey('F6');
  await settled(await waitFor('the settings window', () => mapped(SETTINGS)));
  // Five tab buttons, then the first control of the Spotlight panel: the radius slider.
  await desktop.xdotool('key', '--delay', '60', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'End');
  await waitFor('the wider hole', async () => near((await desktop.screenshot()).mean(...far), GREY));
});

test('a first start shows the first-run window; "Bắt đầu dùng" sets the flag and closes it; the next start shows none', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  // Under this desktop's compositor a window above the full-screen overlay blacks the overlay out,
  // so nothing here reads the overlay's pixels while the first-run window is up.
  const app = await launch({}, { waitForOverlay: false });
  const id = await waitFor('the first-run window', () => mapped(WELCOME), { timeout: 20000 });
  await waitFor('the keyboard focus', async () => (await focused()) === id, { timeout: 5000 });
  await settled(id);
  // The link, "Để sau", then "Bắt đầu dùng".
  await desktop.xdotool('key', '--delay', '60', 'Tab', 'Tab', 'Tab', 'space');
  await waitFor('the first-run window to close', async () => !(await mapped(WELCOME)), { timeout: 20000 });

  const flag = path.join(app.home, '.local', 'share', 'com.oxlen.glintdeck', 'onboarded');
  assert.equal(fs.readFileSync(flag, 'latin1'), '1');
  await sleep(300);
  assert.ok(app.running);
  await app.stop();

  await launch({ home: app.home });
  await sleep(1000);
  assert.equal(await mapped(WELCOME), null, 'no first-run window once the flag is set');
});
