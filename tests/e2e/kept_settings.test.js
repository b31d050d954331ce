'use strict';
// "Remember these settings" with the real program: turned on, a value changed, the program
// restarted, the value is back on the settings page and on the screen; turned off, the next start
// is the defaults again. A bad file means the defaults and one line on standard error.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, GREY } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { DIM, near } = require('./lib/scene');

let desktop;
useDesktop({}, (started) => (desktop = started));

const homes = [];
process.on('exit', () => {
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

// A point of the overlay far from the spotlight's hole (the pointer is parked at 100, 100).
const FAR = [1380, 840];

async function start(home) {
  const port = await freePort();
  const app = desktop.launchApp({ home, onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  await app.waitForStderr(/keyboard thread up/, 60000);
  const settings = await openPage(port, 'settings.html');
  // Loaded, and the kept values (if any) asked for and shown.
  await waitFor('the settings page', () => settings.evaluate(() => document.readyState === 'complete' &&
    typeof window.bind === 'function' && typeof window.glintdeck === 'object').catch(() => false), { timeout: 60000, interval: 200 });
  return { app, settings };
}

const shown = (settings) => settings.evaluate(() => ({
  remember: document.getElementById('rememberSettings').checked,
  dim: document.getElementById('dim').value,
}));

async function stop({ app, settings }) {
  settings.close();
  await app.stop();
}

test('turned on, a changed value comes back after a restart, on the page and on the screen; turned off, the defaults', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  homes.push(home);
  const file = path.join(home, '.local', 'share', 'com.oxlen.glintdeck', 'settings');
  const dimmedTo = (alpha) => async () => near((await desktop.screenshot()).mean(...FAR), GREY * (1 - alpha));

  let run = await start(home);
  await waitFor('the default dimming', dimmedTo(0.55), { timeout: 30000 });
  assert.deepEqual(await shown(run.settings), { remember: false, dim: '55' });
  assert.equal(fs.existsSync(file), false, 'no file before the user asks');
  await run.settings.evaluate(() => document.getElementById('rememberSettings').click());
  await waitFor('the kept file', () => fs.existsSync(file) && fs.readFileSync(file, 'utf8').includes('dim=55\n'));
  await run.settings.evaluate(() => {
    const slider = document.getElementById('dim');
    slider.value = '20';
    slider.dispatchEvent(new Event('input'));
    slider.dispatchEvent(new Event('change'));
  });
  await waitFor('the change kept', () => fs.readFileSync(file, 'utf8').includes('dim=20\n'));
  await stop(run);

  run = await start(home);
  await waitFor('the settings page to show the kept value', async () => (await shown(run.settings)).dim === '20', { timeout: 30000 });
  assert.deepEqual(await shown(run.settings), { remember: true, dim: '20' });
  await waitFor('the kept dimming on the screen', dimmedTo(0.2), { timeout: 30000 });
  await run.settings.evaluate(() => document.getElementById('rememberSettings').click());
  await waitFor('the file gone', () => !fs.existsSync(file));
  assert.deepEqual(await shown(run.settings), { remember: false, dim: '20' }, 'this run keeps what it shows');
  await stop(run);

  run = await start(home);
  await waitFor('the default dimming again', async () => near((await desktop.screenshot()).mean(...FAR), DIM), { timeout: 30000 });
  assert.deepEqual(await shown(run.settings), { remember: false, dim: '55' });
  assert.equal(run.app.stderr.includes('kept settings'), false);
  await stop(run);
});

test('a malformed kept file: the defaults, and one line on standard error however many pages read it', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
  homes.push(home);
  const dir = path.join(home, '.local', 'share', 'com.oxlen.glintdeck');
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dir, 'settings'), 'dim=20\nthis is no setting\n');
  const run = await start(home);
  await waitFor('the default dimming', async () => near((await desktop.screenshot()).mean(...FAR), DIM), { timeout: 30000 });
  assert.deepEqual(await shown(run.settings), { remember: true, dim: '55' });
  const lines = run.app.stderr.split('\n').filter((l) => l.includes('kept settings'));
  assert.deepEqual(lines, ['[oxlen-glintdeck] kept settings: the defaults hold, the file\'s line "this is no setting" is refused: not key=value']);
  await stop(run);
});
