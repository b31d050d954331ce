'use strict';
// Keys typed while a password prompt, a password manager or a screen locker may have the keyboard
// never show. One table of cases: the real prompts and lockers Debian has, started as a user's
// session starts them, and stand-in windows (tests/support/test_window.cpp) for what cannot run
// here, each saying why, and for the ways a prompt can hold the keyboard (a grab with the focus
// left on the terminal, an override-redirect locker, focus without the window manager's word).
// No window manager runs here, so _NET_ACTIVE_WINDOW and the focus are what each case sets; a
// real program's window is focused the way a window manager focuses a window that maps.
//
// Chips are read from the overlay page (every chip born since the case began) and, where the case
// leaves the chip row in sight, from the screen.
const { test, before, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { startDesktop, waitFor, sleep } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { chipCount, overlayStage } = require('./lib/scene');

const TEST_WINDOW = path.join(__dirname, '..', '..', 'build', 'glintdeck_test_window');

let desktop;
const { start } = overlayStage({}, (started) => (desktop = started));

// A home of the test's own for the real programs' settings, and a locked password database for
// the password managers (master password "master").
let home;
let vault;
before(() => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-prompts-'));
  vault = path.join(home, 'vault.kdbx');
  execFileSync('keepassxc-cli', ['db-create', '-q', '-p', vault], { input: 'master\nmaster\n', env: { ...process.env, HOME: home } });
});
process.on('exit', () => home && fs.rmSync(home, { recursive: true, force: true }));

let opened = [];
afterEach(async () => {
  for (const w of opened) await w.close();
  opened = [];
});

// A child process that stays until closed; `ready(out)` says from its output (or a window check)
// when it is in place.
function started(child, what) {
  let out = '';
  let err = '';
  child.stdout?.on('data', (d) => (out += d.toString()));
  child.stderr?.on('data', (d) => (err += d.toString()));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const handle = {
    child,
    output: () => out,
    failed: () => (child.exitCode !== null || child.signalCode !== null ? `${what} ended: ${err.slice(-400)}` : null),
    async close() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill();
        await Promise.race([exited, sleep(3000).then(() => child.kill('SIGKILL'))]);
        await exited;
      }
    },
  };
  opened.push(handle);
  return handle;
}

// A window of the fixture client, once it says everything asked is in place.
async function standIn(args, env = desktop.env) {
  const w = started(spawn(TEST_WINDOW, args, { env, stdio: ['ignore', 'pipe', 'pipe'] }), `the window ${args.join(' ')}`);
  w.id = await waitFor(`the window ${args.join(' ')}`, () => {
    const failed = w.failed();
    if (failed) throw new Error(failed);
    return /ready (0x[0-9a-f]+)/.exec(w.output())?.[1];
  });
  return w;
}

// A real program, started with `env` on top of the desktop's (its own home, no session bus unless
// given one), once a window of `windowClass` (WM_CLASS, either string) is mapped; `focus` gives it
// the keyboard as a window manager would on its map.
async function real(command, args, { windowClass, focus = true, env = {}, argv0 } = {}) {
  const w = started(spawn(command, args, {
    env: { ...desktop.env, HOME: home, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    argv0,
  }), command);
  w.id = await waitFor(`a window of ${command}`, async () => {
    const failed = w.failed();
    if (failed) throw new Error(failed);
    for (const option of ['--class', '--classname']) {
      const out = await desktop.x('xdotool', 'search', '--onlyvisible', option, `^${windowClass}$`).catch(() => '');
      const id = out.split('\n').filter(Boolean).pop();
      if (id) return id;
    }
    return null;
  }, { timeout: 30000 });
  if (focus) {
    await waitFor(`${command} to have the keyboard`, async () => {
      await desktop.xdotool('windowfocus', w.id).catch(() => {});
      return (await desktop.x('xdotool', 'getwindowfocus').catch(() => '')).trim() === w.id;
    });
  }
  return w;
}

// The chips the overlay page drew since `since` (the page's clock), by label.
let overlayPage;
const pageNow = () => overlayPage.evaluate(() => performance.now());
const chipsSince = (since) => overlayPage.evaluate((t) => glintdeckTest.read().keyChips.filter((c) => c.bornAt >= t).map((c) => c.label), since);

const chipsShown = async () => chipCount(await desktop.screenshot()) > 0;

// The control: a key typed into the terminal shows a chip, on the page and on the screen (typed
// again until a capture holds it: a loaded machine may be slow), which then fades, leaving the
// chip row empty for the next case.
async function chipsShowInTheTerminal(terminal) {
  await desktop.x('xprop', '-root', '-remove', '_NET_ACTIVE_WINDOW');
  await desktop.xdotool('windowfocus', '--sync', terminal.id);
  await waitFor('the chip of a key typed into the terminal', async () => {
    const since = await pageNow();
    await desktop.holdKey('a');
    return (await chipsShown()) || (await sleep(400), chipsShown()) ? (await chipsSince(since)).includes('A') : false;
  }, { timeout: 15000, interval: 0 });
  await waitFor('the chip to fade', async () => !(await chipsShown()), { timeout: 10000 });
}

const helper = ['--class', 'helper,Helper', '--geometry', '300x120+500+40'];
const titled = (title) => [...helper, '--net-name', title, '--focus'];
// A stand-in with a program's own WM_CLASS and title, focused as the window manager would.
const standInFor = (instance, windowClass, title) =>
  standIn(['--class', `${instance},${windowClass}`, '--net-name', title, '--geometry', '300x120+500+40', '--focus']);

// polkit's agents open their dialog only when polkitd asks them to authenticate someone, and they
// register with polkitd for the logind session of their process; these roots run no systemd and
// have no logind session, so no agent can be asked. Their dialogs are stand-ins with the WM_CLASS
// their toolkits give them (GTK: the program's name, then the same capitalised; Qt: the program's
// name twice) and their own titles, from the agents' translation catalogues.
const POLKIT_AGENTS = [
  ['MATE (mate-polkit)', 'polkit-mate-authentication-agent-1', 'Polkit-mate-authentication-agent-1', 'Authenticate'],
  ['LXQt (lxqt-policykit)', 'lxqt-policykit-agent', 'lxqt-policykit-agent', 'Authentication Required'],
  ['KDE (polkit-kde-agent-1)', 'polkit-kde-authentication-agent-1', 'polkit-kde-authentication-agent-1', 'Authentication Required'],
  ['GNOME and Xfce (policykit-1-gnome)', 'polkit-gnome-authentication-agent-1', 'Polkit-gnome-authentication-agent-1', 'Authenticate'],
  ['LXDE (lxpolkit)', 'lxpolkit', 'Lxpolkit', 'Authentication'],
  // Not in Debian; Arch and others ship it for Xfce.
  ['Xfce (xfce-polkit)', 'xfce-polkit', 'Xfce-polkit', 'Authentication'],
];
// Cinnamon's agent is a modal dialog of the Cinnamon shell, which grabs the keyboard (the grab
// case below); GNOME Shell's is drawn by the Shell (the GNOME end-to-end tests).

// Each case opens what it opens (the terminal keeps the focus unless the case moves it), then
// "secret" is typed. `covers`: the case hides the chip row from the screen (a full-screen locker),
// so only the page is read.
const CASES = [
  // The real programs.
  {
    name: 'ksshaskpass under its own name, no KWallet to start first (SSH_ASKPASS=/usr/bin/ksshaskpass)',
    open: () => real('ksshaskpass', ['Enter passphrase for /home/ana/.ssh/id_ed25519:'], { windowClass: 'ksshaskpass' }),
  },
  {
    name: 'ksshaskpass as git\'s GIT_ASKPASS',
    open: () => real('ksshaskpass', ["Password for 'https://ana@git.example.org': "], { windowClass: 'ksshaskpass' }),
  },
  {
    name: 'ksshaskpass through the ssh-askpass link',
    open: () => real('ksshaskpass', ['Enter passphrase:'], { windowClass: 'ssh-askpass', argv0: 'ssh-askpass' }),
  },
  {
    name: 'lxqt-openssh-askpass',
    open: () => real('lxqt-openssh-askpass', ['Enter passphrase for key:'], { windowClass: 'lxqt-openssh-askpass' }),
  },
  {
    name: 'gnome-ssh-askpass (ssh-askpass-gnome), which grabs the keyboard',
    open: () => real('/usr/lib/openssh/gnome-ssh-askpass', ['Enter passphrase:'], { windowClass: 'gnome-ssh-askpass', focus: false }),
  },
  {
    name: 'KeePassXC\'s unlock screen ("vault.kdbx [Locked] - KeePassXC")',
    open: () => real('keepassxc', [vault], { windowClass: 'keepassxc' }),
  },
  {
    name: 'KeePass2\'s open-database dialog',
    open: () => real('keepass2', [vault], { windowClass: 'keepass2' }),
  },
  {
    name: 'i3lock, full screen',
    open: () => real('i3lock', ['-n', '-c', '808080'], { windowClass: 'i3lock', focus: false }),
    covers: true,
  },
  {
    name: 'xsecurelock, full screen',
    open: () => real('xsecurelock', [], { windowClass: 'xsecurelock', focus: false }),
    covers: true,
  },
  // Stand-ins, each for a reason of its own.
  ...POLKIT_AGENTS.map(([desktopName, instance, windowClass, title]) => ({
    name: `the polkit agent of ${desktopName}: "${title}" (a stand-in)`,
    open: () => standInFor(instance, windowClass, title),
  })),
  // Not in Debian: Bitwarden and 1Password's unlock windows, with the classes their Electron
  // builds give them.
  { name: 'Bitwarden\'s unlock window (a stand-in)', open: () => standInFor('bitwarden', 'Bitwarden', 'Bitwarden') },
  { name: '1Password\'s unlock window (a stand-in)', open: () => standInFor('1password', '1Password', 'Lock Screen — 1Password') },
  // KeePassXC's browser-unlock dialog is a window of the same program and class.
  {
    name: 'KeePassXC\'s browser-unlock dialog (a stand-in of the same class)',
    open: () => standInFor('keepassxc', 'KeePassXC', 'Unlock Database - KeePassXC'),
  },
  // Authentication dialogs of agents not known by class, by their titles in other languages.
  ...['Authentifizierung erforderlich', 'Authentification requise', 'Xác thực', '認証が必要です', 'Требуется аутентификация',
    '需要认证'].map((title) => ({ name: `an unknown dialog titled "${title}"`, open: () => standIn(titled(title)) })),
  // The ways a prompt can hold the keyboard.
  {
    name: 'a prompt grabs the keyboard while the focus stays on the terminal',
    open: () => standIn(['--class', 'authenticator,Authenticator', '--net-name', 'Sign in', '--geometry',
      '300x120+500+40', '--grab-keyboard']),
  },
  {
    name: 'an override-redirect locker (i3lock\'s class) grabs the keyboard',
    // Small and at the top: a locker covering the screen would hide the chip row from the capture.
    open: () => standIn(['--class', 'i3lock,i3lock', '--override-redirect', '--geometry', '300x120+500+40',
      '--grab-keyboard']),
  },
  {
    name: 'an unnamed override-redirect locker grabs the keyboard',
    open: () => standIn(['--override-redirect', '--geometry', '300x120+500+40', '--grab-keyboard']),
  },
  {
    name: '_NET_ACTIVE_WINDOW names the terminal while the prompt holds the focus',
    open: (terminal) => standIn([...titled('Unlock: Password'), '--announce-active', terminal.id]),
  },
  {
    name: '_NET_ACTIVE_WINDOW names a window that no longer exists',
    open: () => standIn([...titled('Password'), '--announce-active', 'gone']),
  },
  {
    name: 'the title only in WM_NAME, _NET_WM_NAME empty',
    open: () => standIn([...helper, '--net-name', '', '--wm-name', 'Password:', '--focus']),
  },
  ...['Passwort:', 'Mot de passe', 'Mật khẩu', 'Contraseña', '密码', 'Пароль', 'パスワード'].map((title) => ({
    name: `the title "${title}"`,
    open: () => standIn(titled(title)),
  })),
];

// Types "secret" with the case's windows open and checks that no chip came of it, then closes them
// and checks that chips show again (which also proves the keys were hidden, not lost).
async function typeSecretWith(c, terminal) {
  const windows = [await c.open(terminal)];
  const since = await pageNow();
  for (const key of ['s', 'e', 'c', 'r', 'e', 't']) await desktop.holdKey(key);
  // Chips live two seconds: any of these keys would show during the next second.
  for (let i = 0; i < 8; i++) {
    if (!c.covers) assert.equal(chipCount(await desktop.screenshot()), 0, `no chip on the screen: ${c.name}`);
    await sleep(100);
  }
  assert.deepEqual(await chipsSince(since), [], `no chip on the page: ${c.name}`);
  for (const w of windows) await w.close();
  opened = opened.filter((w) => !windows.includes(w));
  await chipsShowInTheTerminal(terminal);
}

async function startReachable(env = {}) {
  const port = await freePort();
  await start({ env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, ...env } });
  overlayPage?.close();
  overlayPage = await openPage(port, 'index.html');
  await waitFor('the overlay page\'s state', () => overlayPage.evaluate(() => typeof glintdeckTest === 'object').catch(() => false));
  return port;
}

test('no chip for keys typed while a prompt, a password manager or a locker may have the keyboard, chips again once it is gone', async () => {
  await startReachable();
  const terminal = await standIn(['--class', 'xterm,XTerm', '--net-name', 'bash', '--geometry', '300x120+40+40', '--focus']);
  await chipsShowInTheTerminal(terminal);
  for (const c of CASES) await typeSecretWith(c, terminal);
});

// With "Combine shortcuts into one chip", a modifier pressed and released alone is a chip of its
// own at its release: one held as a prompt opens and released inside it must leave none behind,
// nor label the clicks after it.
test('combined chips: Shift held into a prompt and released there leaves no Shift chip after the prompt', async () => {
  const port = await startReachable();
  const settings = await openPage(port, 'settings.html');
  try {
    await waitFor('the settings page', () => settings.evaluate(() => document.readyState === 'complete' &&
      !!document.getElementById('keysCombine')).catch(() => false), { timeout: 60000, interval: 200 });
    await settings.evaluate(() => {
      const box = document.getElementById('keysCombine');
      if (!box.checked) box.click();
    });
  } finally {
    settings.close();
  }
  await waitFor('combined chips on the overlay', () => overlayPage.evaluate(() => glintdeckTest.read().keysCombine === true));
  const terminal = await standIn(['--class', 'xterm,XTerm', '--net-name', 'bash', '--geometry', '300x120+40+40', '--focus']);
  await chipsShowInTheTerminal(terminal);
  // The control: Shift alone in the terminal is a chip.
  let since = await pageNow();
  await desktop.holdKey('shift');
  await waitFor('a Shift chip of its own', async () => (await chipsSince(since)).includes('Shift'));
  await waitFor('the chip to fade', async () => !(await chipsShown()), { timeout: 10000 });

  since = await pageNow();
  await desktop.xdotool('keydown', 'shift');
  await sleep(200);
  const prompt = await standInFor('pinentry-gtk-2', 'Pinentry-gtk-2', 'PIN entry');
  await desktop.holdKey('s');
  await desktop.xdotool('keyup', 'shift');
  await sleep(200);
  await prompt.close();
  await desktop.xdotool('windowfocus', '--sync', terminal.id);
  await sleep(1000);
  assert.deepEqual(await chipsSince(since), [], 'no chip at all: not the Shift, not the S');
  await desktop.holdKey('b');
  await waitFor('the next key\'s chip, alone', async () => (await chipsSince(since)).length > 0);
  assert.deepEqual(await chipsSince(since), ['B']);
});

// A display of two X screens (:N.0 and :N.1): the program on the first, a prompt opened on the
// second, as a program started with DISPLAY=:N.1 opens it.
test('no chip for keys typed into a prompt on the other X screen of the display', async () => {
  const two = await startDesktop({ screens: 2 });
  try {
    const port = await freePort();
    await two.xdotool('mousemove', '1300', '820');
    two.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
    const page = await openPage(port, 'index.html');
    try {
      await waitFor('the overlay page\'s state', () => page.evaluate(() => typeof glintdeckTest === 'object').catch(() => false));
      const second = { ...two.env, DISPLAY: `${two.display}.1` };
      const chipsOf = async (key) => {
        const since = await page.evaluate(() => performance.now());
        await two.holdKey(key);
        await sleep(1200);
        return page.evaluate((t) => glintdeckTest.read().keyChips.filter((c) => c.bornAt >= t).map((c) => c.label), since);
      };
      const terminal = await standIn(['--class', 'xterm,XTerm', '--net-name', 'bash', '--geometry', '300x120+40+40',
        '--focus'], second);
      await waitFor('a chip for a key typed into a terminal on the second screen', async () => (await chipsOf('a')).includes('A'),
        { timeout: 20000, interval: 0 });
      for (const args of [titled('Enter passphrase'), ['--class', 'ksshaskpass,ksshaskpass', '--net-name', 'Ksshaskpass',
        '--geometry', '300x120+500+40']]) {
        const prompt = await standIn(args, second);
        assert.deepEqual(await chipsOf('s'), [], `no chip with ${args.join(' ')} on the second screen`);
        await prompt.close();
        opened = opened.filter((w) => w !== prompt);
        await two.xdotool('windowfocus', '--sync', terminal.id);
        await waitFor('chips again once it is gone', async () => (await chipsOf('a')).includes('A'), { timeout: 20000, interval: 0 });
      }
    } finally {
      page.close();
    }
  } finally {
    for (const w of opened) await w.close();
    opened = [];
    await two.stop();
  }
});
