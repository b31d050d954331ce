'use strict';
// Keys typed while a password prompt or a screen locker may have the keyboard never show, however
// the prompt holds it: by a keyboard grab with the focus left on the terminal, as an
// override-redirect locker, holding the focus while the active window names another window or a
// window that is gone, titled only in WM_NAME, or titled in another language. No window manager
// runs here, so _NET_ACTIVE_WINDOW and the focus are exactly what each case sets; the windows are
// small X clients of the test's own (tests/support/test_window.cpp).
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { waitFor, sleep } = require('../lib/desktop');
const { chipCount, overlayStage } = require('./lib/scene');

const TEST_WINDOW = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');

let desktop;
const { start } = overlayStage({}, (started) => (desktop = started));

let windows = [];
afterEach(async () => {
  for (const w of windows) await closeWindow(w);
  windows = [];
});

// A window of the fixture client, once it says everything asked is in place.
async function openWindow(args) {
  const child = spawn(TEST_WINDOW, args, { env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
  windows.push(child);
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d.toString()));
  child.stderr.on('data', (d) => (err += d.toString()));
  child.exited = new Promise((resolve) => child.on('exit', resolve));
  child.id = await waitFor(`the window ${args.join(' ')}`, () => {
    if (child.exitCode !== null) throw new Error(`the test window ended: ${err}`);
    return /ready (0x[0-9a-f]+)/.exec(out)?.[1];
  });
  return child;
}

async function closeWindow(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill();
    await child.exited;
  }
  windows = windows.filter((w) => w !== child);
}

const chipsShown = async () => chipCount(await desktop.screenshot()) > 0;

// The control: a key typed into the terminal shows a chip (typed again until a capture holds it,
// a loaded machine may be slow), which then fades, leaving the chip row empty for the next case.
async function chipsShowInTheTerminal(terminal) {
  await desktop.x('xprop', '-root', '-remove', '_NET_ACTIVE_WINDOW');
  await desktop.xdotool('windowfocus', '--sync', terminal.id);
  await waitFor('the chip of a key typed into the terminal', async () => {
    await desktop.holdKey('a');
    return (await chipsShown()) || (await sleep(400), chipsShown());
  }, { timeout: 15000, interval: 0 });
  await waitFor('the chip to fade', async () => !(await chipsShown()), { timeout: 10000 });
}

const helper = ['--class', 'helper,Helper', '--geometry', '300x120+500+40'];
const titled = (title) => [...helper, '--net-name', title, '--focus'];

// Each case opens its windows (the terminal is the window with the focus until a case moves it),
// then "secret" is typed.
const CASES = [
  {
    name: 'a prompt grabs the keyboard while the focus stays on the terminal',
    windows: () => [['--class', 'authenticator,Authenticator', '--net-name', 'Authenticate', '--geometry',
      '300x120+500+40', '--grab-keyboard']],
  },
  {
    name: 'an override-redirect locker (i3lock\'s class) grabs the keyboard',
    // Small and at the top: a locker covering the screen would hide the chip row from the capture.
    windows: () => [['--class', 'i3lock,i3lock', '--override-redirect', '--geometry', '300x120+500+40',
      '--grab-keyboard']],
  },
  {
    name: 'an unnamed override-redirect locker grabs the keyboard',
    windows: () => [['--override-redirect', '--geometry', '300x120+500+40', '--grab-keyboard']],
  },
  {
    name: '_NET_ACTIVE_WINDOW names the terminal while the prompt holds the focus',
    windows: (terminal) => [[...titled('Unlock: Password'), '--announce-active', terminal.id]],
  },
  {
    name: '_NET_ACTIVE_WINDOW names a window that no longer exists',
    windows: () => [[...titled('Password'), '--announce-active', 'gone']],
  },
  {
    name: 'the title only in WM_NAME, _NET_WM_NAME empty',
    windows: () => [[...helper, '--net-name', '', '--wm-name', 'Password:', '--focus']],
  },
  ...['Passwort:', 'Mot de passe', 'Mật khẩu', 'Contraseña', '密码', 'Пароль', 'パスワード'].map((title) => ({
    name: `the title "${title}"`,
    windows: () => [titled(title)],
  })),
];

test('no chip for keys typed while a prompt or a locker may have the keyboard, chips again once it is gone', async () => {
  await start();
  const terminal = await openWindow(['--class', 'xterm,XTerm', '--net-name', 'bash', '--geometry', '300x120+40+40',
    '--focus']);
  await chipsShowInTheTerminal(terminal);

  for (const c of CASES) {
    const opened = [];
    for (const args of c.windows(terminal)) opened.push(await openWindow(args));
    for (const key of ['s', 'e', 'c', 'r', 'e', 't']) await desktop.holdKey(key);
    // Chips live two seconds: any of these keys would show during the next second.
    for (let i = 0; i < 8; i++) {
      assert.equal(chipCount(await desktop.screenshot()), 0, `no chip: ${c.name}`);
      await sleep(100);
    }
    for (const w of opened) await closeWindow(w);
    // Also proves the program is alive and the keys were hidden, not lost.
    await chipsShowInTheTerminal(terminal);
  }
});
