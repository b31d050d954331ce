'use strict';
// Keys chosen as a user chooses them: the settings window's Shortcuts tab clicked and typed into
// with real input, the chosen key heard through the real grabs, another X client grabbing the key
// the program gave back, the choice read again by a second start on the same home, and a key
// another program holds shown on the tab.
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { waitFor, sleep, GREY } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { DIM, near, overlayStage } = require('./lib/scene');

const TEST_WINDOW = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');
const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';

let desktop;
const { start } = overlayStage({ wm: true }, (started) => (desktop = started));

let grabbers = [];
afterEach(async () => {
  for (const g of grabbers) await g.end();
  grabbers = [];
});

// Another program taking `combination` (xdotool's key names) as its global shortcut: resolves
// with whether the X server let it, and keeps the grab until end().
async function grabElsewhere(combination) {
  const child = spawn(TEST_WINDOW, ['--geometry', '1x1+0+0', '--grab-key', combination],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d.toString()));
  child.stderr.on('data', (d) => (err += d.toString()));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const grabber = {
    async end() {
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await exited;
    },
  };
  grabbers.push(grabber);
  grabber.got = await waitFor(`another program's grab of ${combination}`, () => {
    if (/ready/.test(out)) return 'grabbed';
    if (child.exitCode !== null) {
      assert.match(err, /cannot grab the key/, 'the grab was refused, nothing else went wrong');
      return 'refused';
    }
    return null;
  });
  return grabber;
}

// Waits until another program can grab `key`, which the program lends while a field records, and
// lets it go again.
async function lentKey(key) {
  await waitFor(`${key} to be lent`, async () => {
    const grabber = await grabElsewhere(key);
    await grabber.end();
    grabbers = grabbers.filter((g) => g !== grabber);
    return grabber.got === 'grabbed';
  });
}

const dimmed = async () => near((await desktop.screenshot()).mean(200, 200), DIM);
const lit = async () => near((await desktop.screenshot()).mean(200, 200), GREY);

// The program on `home` (a fresh one when none), reachable by the debugging endpoint, once it dims
// the screen.
async function startOn(home) {
  const port = await freePort();
  const env = { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (!home) return { app: await start({ env }), port };
  await desktop.xdotool('mousemove', '1300', '820');
  const app = desktop.launchApp({ home, onboarded: true, env });
  await app.waitForStderr(/keyboard thread up/);
  await waitFor('the overlay page', dimmed, { timeout: 30000 });
  return { app, port };
}

// The settings window opened with F6 on its Shortcuts tab: its page, and clicks on its elements
// by selector at their place on the screen.
async function openShortcutsTab(port) {
  await desktop.holdKey('F6');
  const id = await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS))[0], { timeout: 20000 });
  const page = await openPage(port, 'settings.html');
  await waitFor('the settings page', () =>
    page.evaluate(() => document.readyState === 'complete' && typeof bind === 'function').catch(() => false),
  { timeout: 60000, interval: 200 });
  const clickOn = async (selector) => {
    const g = await desktop.geometry(id);
    const [x, y] = await page.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }, selector);
    await desktop.click(Math.round(g.x + x), Math.round(g.y + y));
  };
  await clickOn('.tabs .tab[data-tab="shortcuts"]');
  await waitFor('the shortcut rows', () => page.evaluate(() =>
    document.querySelectorAll('#shortcutRows .row').length > 0 &&
    document.getElementById('shortcutRows').getBoundingClientRect().width > 0));
  // [field text, note] of one action's row.
  const row = (action) => page.evaluate((a) => {
    const r = document.querySelector(`#shortcutRows .row[data-action="${a}"]`);
    return [r.querySelector('.keyfield').textContent, r.querySelector('.shortcut-note').textContent];
  }, action);
  const field = (action) => `#shortcutRows .row[data-action="${action}"] .keyfield`;
  const record = async (action) => {
    await clickOn(field(action));
    await waitFor(`the ${action} field recording`, async () => (await row(action))[0] === 'Press a key\u2026');
  };
  const close = async () => {
    page.close();
    await desktop.askToClose(SETTINGS);
    await waitFor('the settings window to close', async () => (await desktop.windowsNamed(SETTINGS)).length === 0);
  };
  return { page, row, record, close };
}

test('Ctrl+Alt+S chosen for the spotlight on the Shortcuts tab toggles it, frees F1 for another program, and holds after a restart', async () => {
  const { app, port } = await startOn();
  assert.equal((await grabElsewhere('F1')).got, 'refused', 'the program holds F1 at first');

  const tab = await openShortcutsTab(port);
  await tab.record('spotlight');
  await desktop.xdotool('key', 'ctrl+alt+s');
  await waitFor('the field to show the new key', async () => (await tab.row('spotlight'))[0] === 'Ctrl+Alt+S');
  assert.deepEqual(await tab.row('spotlight'), ['Ctrl+Alt+S', ''], 'taken, no complaint');
  await tab.close();

  // F1 is another program's now: its presses reach that program, not the spotlight. Had F1 still
  // toggled the spotlight, the toggle by the new key would bring the dimming back instead.
  assert.equal((await grabElsewhere('F1')).got, 'grabbed', 'another program can take F1');
  await desktop.holdKey('F1');
  await desktop.xdotool('key', 'ctrl+alt+s');
  await waitFor('Ctrl+Alt+S to lift the dimming', lit);
  await desktop.xdotool('key', 'ctrl+alt+s');
  await waitFor('Ctrl+Alt+S to bring the dimming back', dimmed);
  for (const g of grabbers.splice(0)) await g.end();

  // A second start on the same home reads the choice: F1 stays free, Ctrl+Alt+S toggles.
  await desktop.stopApps();
  await startOn(app.home);
  assert.equal((await grabElsewhere('F1')).got, 'grabbed', 'F1 stays free after a restart');
  await desktop.xdotool('key', 'ctrl+alt+s');
  await waitFor('Ctrl+Alt+S to lift the dimming after the restart', lit);
});

test('a chosen key another program holds at start is left unbound and shown on the Shortcuts tab as taken by another program', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  try {
    const dataDir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
    fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(dataDir, 'shortcuts'), 'spotlight=Ctrl+Alt+S\n');
    assert.equal((await grabElsewhere('ctrl+alt+s')).got, 'grabbed');

    const { app, port } = await startOn(home);
    assert.match(app.stderr, /\[oxlen-glintdeck\] the key chosen for spotlight is left unbound: /);
    const tab = await openShortcutsTab(port);
    assert.deepEqual(await tab.row('spotlight'), ['Ctrl+Alt+S', 'Ctrl+Alt+S: taken by another program']);
    assert.deepEqual(await tab.row('toggle'), ['F5', ''], 'the other keys are the program\'s');
    await tab.close();
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('a letter or Enter alone in the shortcuts file is named on standard error and never grabbed: typing keeps it, the action keeps its default', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  try {
    const dataDir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
    fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(dataDir, 'shortcuts'), 'spotlight=A\nclear=Enter\ntoggle=Ctrl+Alt+H\n');
    const { app, port } = await startOn(home);
    assert.match(app.stderr, /\[oxlen-glintdeck\] shortcuts: ignored "spotlight=A": a key alone must be F1–F12 or carry Ctrl, Alt or Super\n/);
    assert.match(app.stderr, /\[oxlen-glintdeck\] shortcuts: ignored "clear=Enter": /);
    // Another program can have A and Enter: the program holds neither.
    assert.equal((await grabElsewhere('a')).got, 'grabbed', 'A is free');
    assert.equal((await grabElsewhere('Return')).got, 'grabbed', 'Enter is free');
    for (const g of grabbers.splice(0)) await g.end();
    await desktop.holdKey('a');
    await sleep(500);
    assert.ok(await dimmed(), 'A toggles nothing');
    await desktop.holdKey('F1');
    await waitFor('F1, the default, to lift the dimming', lit);
    const tab = await openShortcutsTab(port);
    assert.deepEqual(await tab.row('spotlight'), ['F1', '']);
    assert.deepEqual(await tab.row('toggle'), ['Ctrl+Alt+H', ''], 'the sound line of the same file holds');
    await tab.close();
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('while a key field records, the keys the program holds reach the field instead of their actions, and come back however it ends', async () => {
  const { port } = await startOn();
  const overlayMapped = async () => (await desktop.windowsNamed('Oxlen Glintdeck')).length > 0;
  const tab = await openShortcutsTab(port);

  // F5 (hide / show) pressed into the spotlight's field is heard there, and the overlay stays.
  // The field asks for the keys as it starts recording: once another program could grab F5, the
  // program has let it go.
  await tab.record('spotlight');
  await lentKey('F5');
  await desktop.holdKey('F5');
  await waitFor('the field to name F5\'s action', async () =>
    (await tab.row('spotlight'))[1] === 'F5: already used for Hide / show the overlay');
  assert.equal((await tab.row('spotlight'))[0], 'F1', 'the old key kept');
  assert.ok(await overlayMapped(), 'F5 did not hide the overlay');
  assert.ok(await dimmed(), 'nor did anything else change under it');

  // Recording ended with the key: F1 is the program's again.
  await desktop.holdKey('F1');
  await waitFor('F1 to lift the dimming once the recording ended', lit);
  await desktop.holdKey('F1');
  await waitFor('F1 to bring the dimming back', dimmed);

  // Recording ended by closing the window: F5 hides the overlay again.
  await tab.record('paint');
  await lentKey('F5');
  await tab.close();
  assert.equal((await grabElsewhere('F5')).got, 'refused', 'F5 taken again once the window closed');
  await desktop.holdKey('F5');
  await waitFor('F5 to hide the overlay', async () => !(await overlayMapped()));
});
