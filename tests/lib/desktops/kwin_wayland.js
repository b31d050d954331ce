'use strict';
// A headless KDE Plasma session: KWin with XWayland, in a session bus of its own. KWin 5.27 runs on
// its virtual backend. KWin 6 without a GPU composites with QPainter and offers no screenshot there
// (nor any other way to read its screen), so it runs on its X11 backend instead, its outputs as
// windows of a private Xvfb, whose screen then is KWin's screen as the user would see it. The installed kwin_wayland carries a file capability that sandboxes refuse at exec, so a
// copy made here (which has none) runs. KWin runs as an ordinary user made for the purpose, with a
// private runtime folder; programs under test run as the caller and reach the Wayland socket, the X
// display and the session bus by their addresses (the bus admits every user for that).
//
// Input goes through KWin's fake-input protocol (build/glintdeck_fake_input, run as the session's
// user: KWin grants the protocol to the executable a desktop file names, found through KDE's
// service cache: KF5's for KWin 5, KF6's for KWin 6). On KWin 5.27 screenshots come from spectacle
// in background mode, which KWin lets read the screen for the same reason; on KWin 6 from the
// private Xvfb its outputs are windows of.
const { ensureUser } = require('./test_user');
const { busConfig } = require('./private_bus');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Desktop, Screenshot, startGroup, endGroup, run, waitFor, sleep } = require('../desktop');
const { captureRoot } = require('../x11_capture');
const { startWaylandWitness } = require('../input_witness');

// The installed KWin's major version, by its package (kwin_wayland cannot be run here to ask).
function kwinMajor() {
  const version = execFileSync('dpkg-query', ['-W', '-f=${Version}', 'kwin-wayland'], { encoding: 'utf8' });
  return Number(/^(?:\d+:)?(\d+)\./.exec(version)?.[1]);
}

// The least menu KF6's service cache builder asks for before it writes the cache.
const APPLICATIONS_MENU = `<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"
 "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/></Menu>
`;

const USER = 'glintdeck-kde';
const ROOT = path.join(__dirname, '..', '..', '..');
const FAKE_INPUT = path.join(ROOT, 'build', 'glintdeck_fake_input');

const { EVDEV_KEYS: KEYS, BUTTON_CODES: BUTTONS, evdevKey } = require('./evdev_keys');

// Writes a file the session's user owns, its folders made and owned alike.
function writeOwned(file, text, { uid, gid }, mode = 0o644) {
  const made = [];
  for (let dir = path.dirname(file); !fs.existsSync(dir); dir = path.dirname(dir)) made.unshift(dir);
  for (const dir of made) {
    fs.mkdirSync(dir);
    fs.chownSync(dir, uid, gid);
  }
  fs.writeFileSync(file, text, { mode });
  fs.chownSync(file, uid, gid);
}

// The text of an INI file with one entry set, its group added at the end when missing.
function setIniEntry(text, group, key, value) {
  const lines = text.split('\n').filter((l, i, all) => l !== '' || i < all.length - 1);
  const start = lines.indexOf(`[${group}]`);
  if (start < 0) return [...lines, `[${group}]`, `${key}=${value}`, ''].join('\n');
  let end = lines.findIndex((l, i) => i > start && l.startsWith('['));
  if (end < 0) end = lines.length;
  const at = lines.findIndex((l, i) => i > start && i < end && l.startsWith(`${key}=`));
  if (at >= 0) lines[at] = `${key}=${value}`;
  else lines.splice(start + 1, 0, `${key}=${value}`);
  return [...lines, ''].join('\n');
}

// The fake-input client, one per session: commands on its standard input, answers on its output.
class FakeInput {
  constructor(child) {
    this.child = child;
    this.out = '';
    this.stderr = '';
    child.stdout.on('data', (d) => (this.out += d.toString()));
    child.stderr.on('data', (d) => (this.stderr += d.toString()));
  }
  async ready() {
    await waitFor('KWin to grant the fake-input protocol', () => {
      if (/refused/.test(this.out)) throw new Error(`KWin refused the fake-input protocol:\n${this.stderr}`);
      if (this.child.exitCode !== null) throw new Error(`the fake-input client ended:\n${this.stderr}`);
      return /ready/.test(this.out);
    }, { timeout: 20000 });
  }
  send(...lines) {
    this.child.stdin.write(lines.map((l) => `${l}\n`).join(''));
  }
  // Resolves once KWin has handled every command sent before it.
  async sync() {
    const count = (this.out.match(/^ok$/gm) || []).length;
    this.send('sync');
    await waitFor('KWin to handle the fake input', () => (this.out.match(/^ok$/gm) || []).length > count);
  }
}

class KwinDesktop extends Desktop {
  constructor({ display, env, runtimeDir, home, sessionEnv, owner, width, height, scale }) {
    super(display, env);
    this.runtimeDir = runtimeDir;
    this.home = home;
    this.sessionEnv = sessionEnv;
    this.owner = owner;
    this.width = width;
    this.height = height;
    this.scale = scale;
  }

  // A program run as the session's user, in the session (its bus, its Wayland display).
  asUser(cmd, args, extraEnv = {}) {
    const env = { ...this.sessionEnv, ...extraEnv };
    const assignments = Object.entries(env).map(([k, v]) => `${k}=${v}`);
    return run('runuser', ['-u', USER, '--', 'env', '-i', ...assignments, cmd, ...args], process.env);
  }

  // A D-Bus call on the session bus, as root (the bus admits it); answers gdbus's text.
  async dbus(dest, objectPath, method, ...args) {
    const out = await run('gdbus', ['call', '--session', '--dest', dest, '--object-path', objectPath, '--method', method, ...args], this.env);
    return out.toString();
  }

  // The pointer to a position of the desktop's logical coordinates, as a hand moves it.
  async pointer(x, y) {
    this.input.send(`move ${x} ${y}`);
    await this.input.sync();
  }
  async button(name, down) {
    this.input.send(`button ${BUTTONS[name]} ${down ? 1 : 0}`);
    await this.input.sync();
  }
  // Held as long as a hand holds a click: what reads the buttons by their state (the program over
  // XWayland) sees it, as it sees a user's.
  async click(x, y, name = 'left') {
    await this.pointer(x, y);
    await this.button(name, true);
    await sleep(60);
    await this.button(name, false);
  }
  // A key by its name in KEYS, down or up, on whatever window KWin gives the keyboard.
  async key(name, down) {
    this.input.send(`key ${evdevKey(name)} ${down ? 1 : 0}`);
    await this.input.sync();
  }
  // Held as long as a hand holds a key: sources that poll the keyboard's state (XWayland's) would
  // miss a press and release sent back to back.
  async tap(name, ms = 80) {
    await this.key(name, true);
    await sleep(ms);
    await this.key(name, false);
  }

  // -- what every desktop's rig offers the shared suite (tests/e2e/lib/desktop_suite.js)

  // The input witness where KWin puts it (in the middle of the output under the pointer), with the
  // keyboard KWin gives a new window, and its content's area read off the screen.
  async startWitness({ title } = {}) {
    const witness = await startWaylandWitness(this.env, title ? { title } : {});
    witness.title = title;
    witness.area = await this.locate(witness);
    return witness;
  }

  // Where a witness's content lies, read off the screen before any overlay dims it: the white it
  // paints, whatever decorations the toolkit draws around it (Qt 6.8 draws its own where KWin 6
  // offers none) and wherever KWin put the frame. Screenshots count device pixels.
  async locate(witness) {
    const shown = witness.events.find((e) => e.kind === 'shown');
    const scale = this.scale || 1;
    const [width, height] = [shown.width * scale, shown.height * scale];
    const found = await waitFor('the witness on the screen', async () => {
      const shot = await this.screenshot();
      // The rows that hold a white run as wide as the content (decorations may have white bits
      // of their own, never a run that wide), and where that run starts.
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
      return rows.length >= height - 2 ? rows[0] : null;
    }, { timeout: 15000, interval: 200 });
    return { x: Math.round(found[1] / scale), y: Math.round(found[0] / scale), width: shown.width, height: shown.height };
  }

  // A click gives a native window the keyboard (the overlay lets it through).
  async focusWitness(witness) {
    const from = witness.events.length;
    if (witness.events.filter((e) => e.kind === 'focus-in').length > witness.events.filter((e) => e.kind === 'focus-out').length) return;
    await this.click(witness.area.x + 10, witness.area.y + 10);
    await witness.waitForEvent('the keyboard', (e) => e.kind === 'focus-in', { from });
  }

  // Once the program's own path on this desktop is up: KWin runs its script.
  async programUp(app) {
    await app.waitForStderr(/^\[oxlen-glintdeck\] KDE Plasma \(Wayland\): the overlay is a native window/m, 30000);
  }

  // A native window titled `title` with the keyboard, whose keys the program hears where KWin lets
  // XWayland hear them all (hearAllKeys).
  async startTypingWindow(title) {
    const window = await startWaylandWitness(this.env, { title });
    // KWin opens it in the middle of the output, over whatever lies there, and a click there
    // gives it the keyboard (through the overlay) if KWin did not already.
    const from = window.events.length;
    if (!window.events.some((e) => e.kind === 'focus-in')) {
      await this.click(Math.round(this.width / 2), Math.round(this.height / 2));
      await window.waitForEvent('the keyboard', (e) => e.kind === 'focus-in', { from });
    }
    return { close: () => window.stop() };
  }

  // Lets XWayland hear every key (kwinrc XwaylandEavesdrops=All) or only combinations, Plasma's
  // default, as Legacy X11 App Support sets it; the program reads it at its start. Never None: KWin
  // forwards buttons only while it forwards some keys.
  async hearAllKeys(on) {
    await this.kwinConfig('Xwayland', 'XwaylandEavesdrops', on ? 'All' : 'Combinations');
  }

  // What a program of the session reads its settings from: the session's own kwinrc (a user's
  // programs share their configuration folder with KWin), where the program finds what Legacy X11
  // App Support lets XWayland hear.
  programEnv() {
    return { XDG_CONFIG_HOME: path.join(this.home, '.config') };
  }

  // What the program left in the desktop after it ended: its KWin script.
  async programLeftovers() {
    const loaded = await this.dbus('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting.isScriptLoaded', 'com.oxlen.glintdeck');
    return loaded.trim() === '(false,)' ? [] : ['its KWin script'];
  }

  // Sets a kwinrc entry and has KWin read its configuration again.
  async kwinConfig(group, key, value) {
    const file = path.join(this.home, '.config', 'kwinrc');
    writeOwned(file, setIniEntry(fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '', group, key, value), this.owner);
    await this.dbus('org.kde.KWin', '/KWin', 'org.kde.KWin.reconfigure');
  }

  // Every output as KWin shows it, Wayland and X11 windows together, in device pixels.
  async screenshot() {
    if (this.outputDisplay) return new Screenshot(await captureRoot(this.outputDisplay));
    const file = path.join(this.runtimeDir, `shot-${process.pid}-${Date.now()}.png`);
    await this.asUser('spectacle', ['-b', '-n', '-f', '-o', file], { QT_QPA_PLATFORM: 'wayland' });
    await waitFor('spectacle to write its screenshot', () => fs.existsSync(file) && fs.statSync(file).size > 0);
    const capture = fs.readFileSync(file);
    if (process.env.GLINTDECK_KEEP_SHOTS) fs.copyFileSync(file, path.join(process.env.GLINTDECK_KEEP_SHOTS, path.basename(file)));
    fs.rmSync(file, { force: true });
    return Screenshot.fromPng(capture);
  }
}

// Starts KWin with `outputs` virtual outputs of `size` logical pixels each at `scale`, XWayland,
// the fake-input hand ready. `kwinrc` entries ({ group: { key: value } }) are in place before start.
async function startKwinWayland({ size = [1440, 900], scale = 1, outputs = 1, kwinrc = {} } = {}) {
  if (!fs.existsSync(FAKE_INPUT)) throw new Error(`${FAKE_INPUT} is missing: build with the tests (make build after make deps-test)`);
  const major = kwinMajor();
  const owner = ensureUser(USER);
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-kwin-'));
  fs.chmodSync(runtimeDir, 0o700);
  fs.chownSync(runtimeDir, owner.uid, owner.gid);
  const home = path.join(runtimeDir, 'home');
  const bin = path.join(runtimeDir, 'bin');
  const kwin = path.join(bin, 'kwin_wayland');
  const hand = path.join(bin, 'glintdeck-fake-input');
  writeOwned(kwin, '', owner, 0o755);
  fs.copyFileSync('/usr/bin/kwin_wayland', kwin);
  fs.copyFileSync(FAKE_INPUT, hand);
  writeOwned(path.join(home, '.local', 'share', 'applications', 'glintdeck-fake-input.desktop'), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=glintdeck fake input',
    `Exec=${hand}`,
    'NoDisplay=true',
    'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input',
    '',
  ].join('\n'), owner);
  const rc = Object.entries(kwinrc).map(([group, entries]) =>
    [`[${group}]`, ...Object.entries(entries).map(([k, v]) => `${k}=${v}`), ''].join('\n')).join('\n');
  writeOwned(path.join(home, '.config', 'kwinrc'), rc, owner);

  // A session bus at a known path that admits every user: the programs under test run as root.
  const busPath = path.join(runtimeDir, 'bus');
  const busConfigFile = path.join(runtimeDir, 'bus.conf');
  writeOwned(busConfigFile, busConfig('session', busPath), owner);

  // Runs inside the session once XWayland is up: records the addresses, admits root to the X
  // display, builds the service cache that authorises the hand, then keeps the session alive.
  const envFile = path.join(runtimeDir, 'session-env');
  const sessionScript = path.join(bin, 'session');
  writeOwned(sessionScript, [
    '#!/bin/sh',
    'xhost +si:localuser:root >/dev/null',
    `kbuildsycoca${major >= 6 ? 6 : 5} --noincremental >/dev/null 2>&1`,
    `printf 'DISPLAY=%s\\nWAYLAND_DISPLAY=%s\\nDBUS_SESSION_BUS_ADDRESS=%s\\n' "$DISPLAY" "$WAYLAND_DISPLAY" "$DBUS_SESSION_BUS_ADDRESS" > ${envFile}.part`,
    `mv ${envFile}.part ${envFile}`,
    'exec sleep infinity',
    '',
  ].join('\n'), owner, 0o755);

  // KF6's cache builder wants an applications menu, which a system without Plasma's menus lacks.
  const xdgConfigDirs = path.join(runtimeDir, 'xdg');
  writeOwned(path.join(xdgConfigDirs, 'menus', 'applications.menu'), APPLICATIONS_MENU, owner);

  // KWin 6's outputs: windows of a private X server, side by side in device pixels.
  let outputServer = null;
  let outputDisplay = null;
  if (major >= 6) {
    const [w, h] = [Math.round(size[0] * scale), Math.round(size[1] * scale)];
    outputServer = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', `${w * outputs}x${h}x24`, '-nolisten', 'tcp',
      '-ac', '-noreset'], process.env, { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let number = '';
    outputServer.stdio[3].on('data', (d) => (number += d.toString()));
    await waitFor('the X server of KWin\'s outputs', () => /\n/.test(number), { timeout: 15000 });
    outputDisplay = `:${number.trim()}`;
  }

  const socket = 'glintdeck-kwin';
  const baseEnv = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtimeDir,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_CONFIG_DIRS: `${xdgConfigDirs}:/etc/xdg`,
    XDG_CURRENT_DESKTOP: 'KDE',
    XDG_SESSION_TYPE: 'wayland',
    KDE_FULL_SESSION: 'true',
    LANG: 'C.UTF-8',
    // The scripts' own messages and errors in the rig's log (kwin.log in the runtime folder).
    QT_LOGGING_RULES: 'kwin_scripting.debug=true;js.debug=true',
  };
  const kwinArgs = [...(outputDisplay ? ['--x11-display', outputDisplay] : ['--virtual']), '--xwayland',
    '--width', String(size[0]), '--height', String(size[1]),
    '--socket', socket, '--no-lockscreen', '--exit-with-session', sessionScript];
  if (scale !== 1) kwinArgs.push('--scale', String(scale));
  if (outputs !== 1) kwinArgs.push('--output-count', String(outputs));
  const assignments = Object.entries(baseEnv).map(([k, v]) => `${k}=${v}`);
  const log = fs.openSync(path.join(runtimeDir, 'kwin.log'), 'w');
  const session = startGroup('runuser', ['-u', USER, '--', 'env', '-i', ...assignments,
    'dbus-run-session', `--config-file=${busConfigFile}`, '--', kwin, ...kwinArgs], process.env,
    { stdio: ['ignore', log, log] });
  fs.closeSync(log);
  const kwinLog = () => fs.readFileSync(path.join(runtimeDir, 'kwin.log'), 'utf8');

  try {
    await waitFor('KWin and XWayland to start the session', () => {
      if (session.exitCode !== null) throw new Error(`KWin ended:\n${kwinLog()}`);
      return fs.existsSync(envFile);
    }, { timeout: 30000 });
  } catch (err) {
    await endGroup(session, 1000);
    if (outputServer) await endGroup(outputServer, 1000);
    fs.rmSync(runtimeDir, { recursive: true, force: true });
    throw err;
  }
  const recorded = Object.fromEntries(fs.readFileSync(envFile, 'utf8').trim().split('\n').map((l) => {
    const i = l.indexOf('=');
    return [l.slice(0, i), l.slice(i + 1)];
  }));
  const waylandSocket = path.join(runtimeDir, recorded.WAYLAND_DISPLAY);
  const sessionEnv = { ...baseEnv, ...recorded, WAYLAND_DISPLAY: waylandSocket };
  const env = {
    ...process.env,
    DISPLAY: recorded.DISPLAY,
    WAYLAND_DISPLAY: waylandSocket,
    DBUS_SESSION_BUS_ADDRESS: recorded.DBUS_SESSION_BUS_ADDRESS,
    XDG_SESSION_TYPE: 'wayland',
    XDG_CURRENT_DESKTOP: 'KDE',
  };
  delete env.QT_QPA_PLATFORM;
  const desktop = new KwinDesktop({
    display: recorded.DISPLAY, env, runtimeDir, home, sessionEnv, owner,
    // The desktop in its logical pixels, as input and window places count them (KWin's virtual
    // outputs take their size in them); screenshots are in device pixels, `scale` times as many.
    width: size[0] * outputs, height: size[1], scale,
  });
  desktop.children.push(session);
  desktop.kwinLog = kwinLog;
  if (outputServer) {
    // Ended after KWin (children end in reverse order).
    desktop.children.unshift(outputServer);
    desktop.outputDisplay = outputDisplay;
    await placeOutputWindows(outputDisplay, outputs, Math.round(size[0] * scale));
  }

  const stop = desktop.stop.bind(desktop);
  desktop.stop = async () => {
    if (desktop.input) {
      desktop.input.child.stdin.end();
      await endGroup(desktop.input.child, 1000);
    }
    await stop();
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };
  try {
    const assignmentsIn = Object.entries(sessionEnv).map(([k, v]) => `${k}=${v}`);
    const child = startGroup('runuser', ['-u', USER, '--', 'env', '-i', ...assignmentsIn, hand], process.env,
      { stdio: ['pipe', 'pipe', 'pipe'] });
    desktop.input = new FakeInput(child);
    await desktop.input.ready();
  } catch (err) {
    await desktop.stop();
    throw err;
  }
  return desktop;
}

// KWin's X11 backend opens one window an output ("KDE Wayland Compositor …"), all at the corner of
// the private server: they are put side by side, in the order KWin made them, as the virtual
// outputs lie. (xdotool's search does not find these windows; xwininfo lists them.)
async function placeOutputWindows(display, outputs, width) {
  const env = { ...process.env, DISPLAY: display };
  const ids = await waitFor(`KWin's ${outputs} output windows`, async () => {
    const out = await run('xwininfo', ['-root', '-children'], env).then((o) => o.toString(), () => '');
    const found = [...out.matchAll(/^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+/gm)]
      .filter((m) => Number(m[2]) >= 100 && Number(m[3]) >= 100).map((m) => m[1]);
    return found.length >= outputs ? found : null;
  }, { timeout: 20000 });
  ids.sort((a, b) => Number(a) - Number(b));
  for (let i = 1; i < ids.length; i++) await run('xdotool', ['windowmove', ids[i], String(i * width), '0'], env);
}

module.exports = { startKwinWayland, KwinDesktop, KEYS };
