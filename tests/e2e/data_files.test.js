'use strict';
// The program's files in the application data folder, planted by someone else or made odd: the
// program neither waits on them nor takes a folder that is not the user's alone.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { useDesktop, waitFor, GREY } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { DIM, near } = require('./lib/scene');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const WELCOME = 'Welcome to Oxlen Glintdeck';

let desktop;
useDesktop({}, (started) => (desktop = started));

const homes = [];
process.on('exit', () => {
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

// A home whose data folder is made beforehand, as `plant` leaves it.
function homeWith(plant) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  homes.push(home);
  const dir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  plant(dir);
  return home;
}

async function mapped(title) {
  const ids = await desktop.windowsNamed(title);
  return ids.length ? ids[0] : null;
}

// The choice is read on the main thread while the program starts, and again when the settings
// page asks for it: a FIFO there must not stop either.
test('a FIFO in place of the all-displays choice stops neither the start nor F6', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const home = homeWith((dir) => {
    fs.writeFileSync(path.join(dir, 'onboarded'), '1');
    execFileSync('mkfifo', [path.join(dir, 'all-displays')]);
  });
  const app = desktop.launchApp({ home });
  await app.waitForStderr(/keyboard thread up/, 60000);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(700, 500), DIM), { timeout: 30000 });

  await desktop.holdKey('F6');
  const settings = await waitFor('the settings window', () => mapped(SETTINGS), { timeout: 30000 });
  // A point of the overlay that neither the settings window nor the spotlight's hole covers.
  const g = await desktop.geometry(settings);
  const [x, y] = [[1380, 60], [60, 840], [1380, 840]].find(([px, py]) =>
    px + 20 < g.x || px - 20 > g.x + g.width || py + 20 < g.y || py - 20 > g.y + g.height);
  assert.ok(near((await desktop.screenshot()).mean(x, y), DIM));
  await desktop.holdKey('F1');
  await waitFor('F1 after the settings page asked for the choice', async () => near((await desktop.screenshot()).mean(x, y), GREY));
  assert.ok(app.running);
  assert.ok(fs.lstatSync(path.join(home, '.local', 'share', 'com.oxlen.glintdeck', 'all-displays')).isFIFO(), 'left as it was');
});

// Another user's folder may hold their first-run flag (hiding the welcome) and links that turn
// the program's writes against the user's files. Root gives the folder away; anyone else makes it
// writable by all, which is refused the same way.
test('a data folder of another user is refused: one line on standard error, the first-run window shows', async () => {
  const foreign = process.getuid() === 0;
  let dir;
  const home = homeWith((d) => {
    dir = d;
    fs.writeFileSync(path.join(d, 'onboarded'), '1');
    if (foreign) fs.chownSync(d, 65534, 65534);
    else fs.chmodSync(d, 0o777);
  });
  const app = desktop.launchApp({ home });
  await app.waitForStderr(/keyboard thread up/, 60000);
  const reason = foreign ? 'owned by user 65534' : 'writable by other users';
  const lines = app.stderr.split('\n').filter((l) => l.includes('application data folder'));
  assert.deepEqual(lines, [`[oxlen-glintdeck] application data folder ${dir} refused (${reason}): running without it`]);
  await waitFor('the first-run window', () => mapped(WELCOME), { timeout: 30000 });
  assert.deepEqual(fs.readdirSync(dir), ['onboarded'], 'nothing written into it');
});

// A data home that is a file leaves the program without its folder: it says so in one line, as of
// a refused folder, and the first-run window shows since no flag can be kept.
test('a file where the data home should be: one line on standard error, the first-run window shows', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  homes.push(home);
  fs.mkdirSync(path.join(home, '.local'));
  fs.writeFileSync(path.join(home, '.local', 'share'), 'not a folder');
  const app = desktop.launchApp({ home });
  await app.waitForStderr(/keyboard thread up/, 60000);
  const dir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
  const lines = app.stderr.split('\n').filter((l) => l.includes('application data folder'));
  assert.deepEqual(lines, [`[oxlen-glintdeck] application data folder ${dir} cannot be made (Not a directory): running without it`]);
  await waitFor('the first-run window', () => mapped(WELCOME), { timeout: 30000 });
  assert.equal(fs.readFileSync(path.join(home, '.local', 'share'), 'utf8'), 'not a folder');
});

// The start-at-login folder as a link into another user's folder (root gives the folder away;
// anyone else makes it writable by all, which is refused the same way): switching start at login
// on or off from the settings page fails with the reason and writes nothing there.
test('a start-at-login folder of another user is neither written nor emptied; the settings page hears why', async () => {
  const foreign = process.getuid() === 0;
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  homes.push(home);
  const theirs = path.join(home, 'other-user', 'autostart');
  fs.mkdirSync(theirs, { recursive: true });
  if (foreign) fs.chownSync(theirs, 65534, 65534);
  else fs.chmodSync(theirs, 0o777);
  fs.mkdirSync(path.join(home, '.config'));
  const folder = path.join(home, '.config', 'autostart');
  fs.symlinkSync(theirs, folder);
  const port = await freePort();
  const app = desktop.launchApp({ home, onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  await app.waitForStderr(/keyboard thread up/, 60000);
  const settings = await openPage(port, 'settings.html');
  try {
    await waitFor('the settings page', () => settings.evaluate(() => document.readyState === 'complete' &&
      typeof window.glintdeck === 'object').catch(() => false), { timeout: 60000, interval: 200 });
    const call = (enabled) => settings.evaluate((on) => window.glintdeck.invoke('autostart_set', { enabled: on }).then(
      (value) => ({ value }), (rejected) => ({ rejected })), enabled);
    const reason = foreign ? 'owned by user 65534' : 'writable by other users';
    assert.deepEqual(await call(true),
      { rejected: `write autostart entry: autostart folder ${folder} refused (${reason})` });
    assert.deepEqual(fs.readdirSync(theirs), [], 'nothing written into the other user\'s folder');
    fs.writeFileSync(path.join(theirs, 'Oxlen Glintdeck.desktop'), '[Desktop Entry]\nExec=/usr/bin/theirs\n');
    assert.deepEqual(await call(false),
      { rejected: `remove autostart entry: autostart folder ${folder} refused (${reason})` });
    assert.deepEqual(fs.readdirSync(theirs), ['Oxlen Glintdeck.desktop'], 'nor anything removed from it');
  } finally {
    await settings.close();
  }
});
