'use strict';
// A headless GNOME Shell on Wayland with XWayland, for the program's GNOME path. GNOME Shell wants
// a system bus, a session bus and an ordinary user: it runs as a user made for the purpose, with a
// private runtime folder holding both buses (allowing every user, so that programs under test run
// as the caller and still reach it), and a fresh home whose settings enable the chosen extensions.
// A test-only extension (tests/support/gnome_test_extension/) unlocks the Shell's Screenshot and
// Eval interfaces; the program's own extension never does. Input comes from Mutter's remote-desktop
// interface, over one bus connection held by a gjs helper (gnome_bus_client.gjs).
const { ensureUser } = require('./test_user');
const { busConfig } = require('./private_bus');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Desktop, Screenshot, startGroup, waitFor } = require('../desktop');
const { onLines } = require('../processes');
const { startWaylandWitness } = require('../input_witness');
const { BINARY } = require('../app');

const USER = 'glintdeck-gn';
const ROOT = path.join(__dirname, '..', '..', '..');
const TEST_EXTENSION_DIR = path.join(ROOT, 'tests', 'support', 'gnome_test_extension');
const TEST_EXTENSION = 'glintdeck-tests@oxlen.com';
const PROGRAM_EXTENSION_DIR = path.join(ROOT, 'gnome-shell-extension');
const PROGRAM_EXTENSION = 'glintdeck@oxlen.com';
const WITNESS_TITLE = 'Glintdeck input witness';
const TEST_WINDOW = path.join(ROOT, 'build', 'glintdeck_test_window');
const X11_SOCKETS = '/tmp/.X11-unix';

// evdev codes of the keys and buttons tests press (the remote-desktop interface takes evdev codes).
const { EVDEV_KEYS, BUTTON_CODES: BUTTONS, evdevKey } = require('./evdev_keys');

// Requests to the session bus over the helper's one connection.
class BusClient {
  constructor(env) {
    this.child = spawn('gjs', [path.join(__dirname, 'gnome_bus_client.gjs')], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.pending = new Map();
    this.next = 1;
    this.signals = [];
    this.stderr = '';
    onLines(this.child.stdout, (line) => {
      const message = JSON.parse(line);
      if (message.signal) {
        this.signals.push(message);
        return;
      }
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error !== undefined) waiting.reject(new Error(message.error));
      else waiting.resolve(message.value);
    });
    this.child.stderr.on('data', (d) => (this.stderr += d.toString()));
    this.child.on('exit', () => {
      for (const { reject } of this.pending.values()) reject(new Error(`the bus helper ended: ${this.stderr}`));
      this.pending.clear();
    });
  }
  request(body) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdin.write(`${JSON.stringify({ id, ...body })}\n`);
    });
  }
  call(dest, objectPath, iface, method, sig = '', args = []) {
    return this.request({ dest, path: objectPath, iface, method, sig: sig || undefined, args });
  }
  watch(iface) {
    return this.request({ watch: iface });
  }
  close() {
    this.child.stdin.end();
    this.child.kill();
  }
}

class GnomeDesktop extends Desktop {
  constructor({ display, env, runtimeDir, home, width, height, shell, bus, user }) {
    super(display, env);
    Object.assign(this, { runtimeDir, home, width, height, shell, bus, user });
    this.shellLog = '';
    this.shots = 0;
  }

  // Runs JavaScript inside the Shell (unlocked by the test extension) and returns its value.
  async shellEval(code) {
    const [ok, out] = await this.bus.call('org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell', 'Eval', '(s)', [code]);
    if (!ok) throw new Error(`the Shell refused or failed to run: ${code}\n${out}`);
    return out === '' ? undefined : JSON.parse(out);
  }

  // The Shell's windows, top of the stack last: title, class, client kind, frame, flags.
  windows() {
    return this.shellEval(`global.get_window_actors().map((a) => {
      const w = a.meta_window;
      const r = w.get_frame_rect();
      return { title: w.get_title(), wmClass: w.get_wm_class(), x11: w.get_client_type() === 1,
        rect: { x: r.x, y: r.y, width: r.width, height: r.height }, visible: a.visible,
        takesPointer: a.get_children().some((c) => c.reactive),
        above: w.is_above(), sticky: w.is_on_all_workspaces(), skipTaskbar: w.is_skip_taskbar(),
        focused: w.has_focus(), hidden: w.is_hidden(), layer: w.get_layer() };
    })`);
  }

  // How many keys other programs hold through the Shell (grab_accelerator), as the Shell allows them.
  externalGrabs() {
    return this.shellEval(`Object.entries(Main.wm._allowedKeybindings)
      .filter(([name, modes]) => name.startsWith('external-grab-') && modes !== 0).length`);
  }
  waitForExternalGrabs(count) {
    return waitFor(`${count} keys held through the Shell`, async () => (await this.externalGrabs()) === count);
  }

  async pointerPosition() {
    const [x, y, mask] = await this.shellEval('global.get_pointer()');
    return { x, y, mask };
  }

  // Starts the remote-desktop session input goes through. Mutter drops the first event of a
  // session, so nudges are sent until one moves the pointer.
  async startInput() {
    const [session] = [await this.bus.call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
      'org.gnome.Mutter.RemoteDesktop', 'CreateSession')];
    this.session = Array.isArray(session) ? session[0] : session;
    await this.sessionCall('Start');
    const start = await this.pointerPosition();
    let step = 1;
    await waitFor('the first remote-desktop motion to arrive', async () => {
      step = -step;
      await this.sessionCall('NotifyPointerMotionRelative', '(dd)', [step, 0]);
      return (await this.pointerPosition()).x !== start.x;
    }, { timeout: 10000, interval: 100 });
    // The keyboard's first event may be lost the same way: a Shift alone does nothing anywhere.
    await this.tap('Shift');
  }
  sessionCall(method, sig, args) {
    return this.bus.call('org.gnome.Mutter.RemoteDesktop', this.session, 'org.gnome.Mutter.RemoteDesktop.Session',
      method, sig, args);
  }

  // Moves the pointer to x, y of the whole desktop, one axis at a time (a diagonal motion out of a
  // screen edge loses an axis), and waits until the Shell has it there.
  // A relative motion moves the pointer by its size times the monitor's scale where the Shell lays
  // monitors out in device pixels: the factor is learnt from the first move that shows it.
  async pointer(x, y) {
    this.motionScale ??= 1;
    const move = async (dx, dy, before) => {
      await this.sessionCall('NotifyPointerMotionRelative', '(dd)', [dx / this.motionScale, dy / this.motionScale]);
      const after = await this.pointerPosition();
      const moved = dx ? after.x - before.x : after.y - before.y;
      const asked = dx || dy;
      if (moved && Math.abs(asked) > 4 && Math.round(moved / (asked / this.motionScale)) > 1)
        this.motionScale = Math.round(moved / (asked / this.motionScale));
      return after;
    };
    await waitFor(`the pointer at ${x},${y}`, async () => {
      let at = await this.pointerPosition();
      if (at.x === x && at.y === y) return true;
      if (at.x !== x) at = await move(x - at.x, 0, at);
      if (at.y !== y) await move(0, y - at.y, at);
      return false;
    }, { timeout: 10000, interval: 20 });
  }
  async button(name, pressed) {
    await this.sessionCall('NotifyPointerButton', '(ib)', [BUTTONS[name], pressed]);
  }
  // Waits until the Shell sees the buttons of the mask (bits 8–10: left, right, middle) as `held`.
  async waitButtons(bit, held) {
    await waitFor(`the Shell to see the button ${held ? 'down' : 'up'}`, async () =>
      Boolean((await this.pointerPosition()).mask & bit) === held, { timeout: 5000, interval: 10 });
  }
  async click(x, y, name = 'left') {
    await this.pointer(x, y);
    await this.button(name, true);
    await this.waitButtons(name === 'left' ? 0x100 : name === 'right' ? 0x200 : 0x400, true);
    await this.button(name, false);
  }
  async key(name, pressed) {
    await this.sessionCall('NotifyKeyboardKeycode', '(ub)', [evdevKey(name), pressed]);
  }
  async tap(name) {
    await this.key(name, true);
    await this.key(name, false);
  }
  // Gives the keyboard to the first window whose title matches.
  async focus(title) {
    const ok = await this.shellEval(`(() => {
      const a = global.get_window_actors().find((w) => w.meta_window.get_title() === ${JSON.stringify(title)});
      if (!a) return false;
      a.meta_window.activate(global.get_current_time());
      return true;
    })()`);
    if (!ok) throw new Error(`no window titled ${title}`);
    await waitFor(`${title} to have the keyboard`, async () => (await this.windows()).some((w) => w.title === title && w.focused));
  }

  // The input witness (tests/lib/input_witness.js) filling the work area, with the keyboard. Mutter
  // draws no frames for Wayland clients, and Qt's own would move the window's content down.
  async startWitness({ title = WITNESS_TITLE } = {}) {
    const witness = await startWaylandWitness({ ...this.env, QT_WAYLAND_DISABLE_WINDOWDECORATION: '1' },
      title === WITNESS_TITLE ? {} : { title });
    witness.title = title;
    witness.area = await this.maximize(title);
    await this.focus(title);
    return witness;
  }

  // -- what every desktop's rig offers the shared suite (tests/e2e/lib/desktop_suite.js)

  async focusWitness(witness) {
    await this.focus(witness.title);
  }

  // Once the program's own path on this desktop is up: the extension talks to it.
  async programUp(app) {
    await app.waitForStderr(/^\[oxlen-glintdeck\] the GNOME Shell extension is connected$/m, 30000);
  }

  // A window titled `title` with the keyboard, of the kind whose keys the program can hear here:
  // GNOME lets no program see the keys typed into its own windows, so an X11 one.
  async startTypingWindow(title) {
    const child = spawn(TEST_WINDOW, ['--class', 'typing,Typing', '--net-name', title, '--geometry', '400x200+100+100'],
      { env: this.env, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d.toString()));
    const exited = new Promise((resolve) => child.on('exit', resolve));
    await waitFor(`the X11 window ${title}`, () => /ready/.test(out), { timeout: 20000 });
    await this.focus(title);
    return {
      async close() {
        if (child.exitCode === null && child.signalCode === null) child.kill();
        await exited;
      },
    };
  }

  // What the program left in the desktop after it ended: keys it held through the Shell, windows.
  async programLeftovers() {
    const left = [];
    const grabs = await this.externalGrabs();
    if (grabs) left.push(`${grabs} keys held through the Shell`);
    for (const w of await this.windows()) if (w.wmClass === 'Oxlen Glintdeck') left.push(`its window ${w.title}`);
    return left;
  }

  // Sets the scale of the one monitor, as the display settings would (the Shell lays monitors out
  // in device pixels here, so the desktop keeps its size in pixels).
  async setScale(scale) {
    const dc = ['org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig', 'org.gnome.Mutter.DisplayConfig'];
    const [serial, [[[connector], [[mode]]]]] = await this.bus.call(...dc, 'GetCurrentState');
    await this.bus.call(...dc, 'ApplyMonitorsConfig', '(uua(iiduba(ssa{sv}))a{sv})',
      [serial, 1, [[0, 0, scale, 0, true, [[connector, mode, {}]]]], {}]);
    await waitFor(`the monitor at scale ${scale}`, async () =>
      (await this.shellEval('Main.layoutManager.monitors[0].geometry_scale')) === scale);
  }

  // Maximizes the first window whose title matches and returns its frame once the Shell has it
  // filling the work area (the monitor below the top bar).
  async maximize(title) {
    const find = `global.get_window_actors().map((a) => a.meta_window).find((w) => w.get_title() === ${JSON.stringify(title)})`;
    // A window just shown may not take the request yet: it is asked again until it does.
    return waitFor(`${title} to fill the work area`, async () => {
      const [frame, area] = await this.shellEval(`(() => {
        const w = ${find};
        const r = w.get_frame_rect();
        const a = w.get_work_area_current_monitor();
        const fills = r.x === a.x && r.y === a.y && r.width === a.width && r.height === a.height;
        // Placed over the work area, as maximizing would (whose calls differ from 49 on); a
        // window just shown may keep its first size, so it is asked afresh.
        if (!fills) w.move_resize_frame(true, a.x, a.y, a.width, a.height);
        return [[r.x, r.y, r.width, r.height], [a.x, a.y, a.width, a.height]];
      })()`);
      return frame.every((v, i) => v === area[i]) && { x: frame[0], y: frame[1], width: frame[2], height: frame[3] };
    }, { timeout: 20000, interval: 200 });
  }

  // The monitor as the Shell composes it, native and X11 windows together.
  async screenshot() {
    const file = path.join(this.runtimeDir, 'shots', `${this.shots++}.png`);
    const [ok] = await this.bus.call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
      'org.gnome.Shell.Screenshot', 'Screenshot', '(bbs)', [false, false, file]);
    if (!ok) throw new Error('the Shell took no screenshot');
    const capture = fs.readFileSync(file);
    fs.rmSync(file);
    return Screenshot.fromPng(capture);
  }

  // The Shell's extension records ({state, ...}) by uuid.
  async extensionInfo(uuid) {
    const [info] = await this.bus.call('org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell.Extensions',
      'GetExtensionInfo', '(s)', [uuid]);
    return info;
  }
  async setExtensionEnabled(uuid, enabled) {
    await this.bus.call('org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell.Extensions',
      enabled ? 'EnableExtension' : 'DisableExtension', '(s)', [uuid]);
  }

  // Lines of the Shell's log that tell of a fault in JavaScript (ours or the Shell's own).
  shellErrors() {
    return this.shellLog.split('\n').filter((l) => /JS ERROR|JS WARNING|Extension .* had error|TypeError|ReferenceError|Gjs-CRITICAL/.test(l));
  }
}

// The fake of the program's bus service (gnome_fake_program.gjs), for tests of the extension alone.
class FakeProgram {
  // Run as root, as the programs under test are, unless `asUser`: then as the session's user, a
  // process of the user that is not the program.
  constructor(env, shortcuts, asUser) {
    const script = [path.join(__dirname, 'gnome_fake_program.gjs'),
      path.join(__dirname, '../../../src/platform_dbus/dbus/com.oxlen.glintdeck.Desktop.xml'), ...shortcuts];
    this.child = asUser
      ? spawn('runuser', ['-u', USER, '--', 'env', ...Object.entries(env).map(([k, v]) => `${k}=${v}`), 'gjs', ...script],
        { stdio: ['pipe', 'pipe', 'pipe'] })
      : spawn('gjs', script, { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.calls = [];
    this.stderr = '';
    onLines(this.child.stdout, (line) => {
      const message = JSON.parse(line);
      if (message.owned) this.owned = true;
      else this.calls.push(message);
    });
    this.child.stderr.on('data', (d) => (this.stderr += d.toString()));
    this.exited = new Promise((resolve) => this.child.on('exit', resolve));
  }
  send(command) {
    this.child.stdin.write(`${JSON.stringify(command)}\n`);
  }
  // Calls of one method from the index-th call on.
  callsOf(method, from = 0) {
    return this.calls.slice(from).filter((c) => c.call === method);
  }
  waitForCall(what, match, { from = 0, timeout = 10000 } = {}) {
    return waitFor(`the extension to call ${what}`, () => this.calls.slice(from).find(match), { timeout });
  }
  async stop() {
    this.child.kill();
    await this.exited;
  }
}

async function startFakeProgram(desktop, shortcuts = [], { asUser = false } = {}) {
  const fake = new FakeProgram(desktop.env, shortcuts, asUser);
  await waitFor('the fake program to own its bus name', () => fake.owned || fake.child.exitCode !== null);
  if (!fake.owned) throw new Error(`the fake program did not start: ${fake.stderr}`);
  return fake;
}

// Copies an extension folder into the session user's home, as a user install would.
// The test extension put together as the program's is (gnome-shell-extension/assemble): its
// metadata naming the Shell it is for, and the entry of that Shell's version as extension.js.
function installTestExtension(home, uuid, from, major) {
  const dir = path.join(home, '.local', 'share', 'gnome-shell', 'extensions', uuid);
  fs.mkdirSync(dir, { recursive: true });
  const metadata = JSON.parse(fs.readFileSync(path.join(from, 'metadata.json'), 'utf8'));
  metadata['shell-version'] = [String(major)];
  fs.writeFileSync(path.join(dir, 'metadata.json'), JSON.stringify(metadata, null, 2));
  fs.copyFileSync(path.join(from, ...(major < 45 ? ['legacy', 'extension.js'] : ['extension.js'])),
    path.join(dir, 'extension.js'));
  return dir;
}

// The major version of the installed GNOME Shell.
function shellMajor() {
  const out = execFileSync('gnome-shell', ['--version'], { encoding: 'utf8' });
  const major = Number(/GNOME Shell (\d+)/.exec(out)?.[1]);
  if (!major) throw new Error(`gnome-shell --version said ${out}`);
  return major;
}

function chownTree(dir, uid, gid) {
  fs.chownSync(dir, uid, gid);
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) chownTree(p, uid, gid);
    else fs.chownSync(p, uid, gid);
  }
}

// Starts the Shell with one virtual monitor of `size`, or one per entry of `monitors` (side by side,
// the first primary). `programExtension`: 'enabled' (installed and enabled at start), 'installed'
// (installed, not enabled) or 'absent'; `changeExtension(dir)` may change the assembled extension
// before the Shell reads it.
async function startGnome({ size = [1440, 900], monitors = [size], programExtension = 'enabled', changeExtension } = {}) {
  const ids = ensureUser(USER);
  // XWayland's sockets go there, and the Shell's user cannot make the folder: on a machine where
  // no X server has run yet (a fresh root), it is made as X servers make it.
  fs.mkdirSync(X11_SOCKETS, { recursive: true });
  fs.chmodSync(X11_SOCKETS, 0o1777);
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-gnome-'));
  fs.chmodSync(runtimeDir, 0o700);
  const home = path.join(runtimeDir, 'home');
  fs.mkdirSync(path.join(runtimeDir, 'shots'), { recursive: true });
  const sessionBus = path.join(runtimeDir, 'session_bus');
  const systemBus = path.join(runtimeDir, 'system_bus');
  fs.writeFileSync(path.join(runtimeDir, 'session.conf'), busConfig('session', sessionBus));
  fs.writeFileSync(path.join(runtimeDir, 'system.conf'), busConfig('system', systemBus));

  const major = shellMajor();
  installTestExtension(home, TEST_EXTENSION, TEST_EXTENSION_DIR, major);
  const enabled = [TEST_EXTENSION];
  if (programExtension !== 'absent') {
    const assembled = path.join(home, '.local', 'share', 'gnome-shell', 'extensions', PROGRAM_EXTENSION);
    // Answering the program as built here (the programs under test run as root, which it answers
    // whatever their binary).
    execFileSync(path.join(PROGRAM_EXTENSION_DIR, 'assemble'), [assembled, String(major), fs.realpathSync(BINARY)]);
    changeExtension?.(assembled);
    if (programExtension === 'enabled') enabled.push(PROGRAM_EXTENSION);
  }
  const gvariantList = `[${enabled.map((u) => `'${u}'`).join(', ')}]`;
  const script = path.join(runtimeDir, 'session.sh');
  fs.writeFileSync(script, `#!/bin/sh
set -e
dbus-daemon --config-file=${runtimeDir}/system.conf --nofork &
dbus-daemon --config-file=${runtimeDir}/session.conf --nofork &
while [ ! -S ${sessionBus} ] || [ ! -S ${systemBus} ]; do sleep 0.05; done
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "${gvariantList}"
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.session idle-delay 0
gsettings set org.gnome.desktop.screensaver lock-enabled false
exec gnome-shell --headless --wayland ${monitors.map(([w, h]) => `--virtual-monitor ${w}x${h}`).join(' ')} --wayland-display wayland-gnome
`, { mode: 0o755 });
  chownTree(runtimeDir, ids.uid, ids.gid);

  const shellEnv = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtimeDir,
    XDG_SESSION_TYPE: 'wayland',
    XDG_CURRENT_DESKTOP: 'GNOME',
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${sessionBus}`,
    DBUS_SYSTEM_BUS_ADDRESS: `unix:path=${systemBus}`,
    LANG: 'C.UTF-8',
  };
  const shell = startGroup('runuser', ['-u', USER, '--', 'env', ...Object.entries(shellEnv).map(([k, v]) => `${k}=${v}`), script],
    shellEnv, { stdio: ['ignore', 'pipe', 'pipe'] });
  const desktop = new GnomeDesktop({ display: null, env: null, runtimeDir, home, width: size[0], height: size[1], shell, user: USER });
  desktop.children.push(shell);
  shell.stdout.on('data', (d) => (desktop.shellLog += d.toString()));
  shell.stderr.on('data', (d) => (desktop.shellLog += d.toString()));
  const stop = desktop.stop.bind(desktop);
  desktop.stop = async () => {
    desktop.bus?.close();
    await stop();
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };

  try {
    const display = await waitFor('the Shell to start XWayland', () => {
      if (shell.exitCode !== null) throw new Error(`the Shell ended:\n${desktop.shellLog}`);
      return /Using public X11 display (:\d+)/.exec(desktop.shellLog)?.[1];
    }, { timeout: 30000 });
    const socket = path.join(runtimeDir, 'wayland-gnome');
    await waitFor('the Shell\'s Wayland socket', () => fs.existsSync(socket), { timeout: 20000 });
    const xauth = await waitFor('XWayland\'s authority file', () =>
      fs.readdirSync(runtimeDir).find((f) => f.startsWith('.mutter-Xwaylandauth')), { timeout: 20000 });
    const env = {
      ...process.env,
      DISPLAY: display,
      XAUTHORITY: path.join(runtimeDir, xauth),
      WAYLAND_DISPLAY: socket,
      XDG_SESSION_TYPE: 'wayland',
      XDG_CURRENT_DESKTOP: 'GNOME',
      DBUS_SESSION_BUS_ADDRESS: shellEnv.DBUS_SESSION_BUS_ADDRESS,
    };
    delete env.QT_QPA_PLATFORM;
    desktop.display = display;
    desktop.env = env;
    desktop.bus = new BusClient(env);
    await waitFor('the Shell to answer Eval (the test extension on)', async () => {
      try {
        return (await desktop.shellEval('global.context.unsafe_mode')) === true;
      } catch {
        return false;
      }
    }, { timeout: 30000, interval: 200 });
    // Until its start-up animation ends the Shell keeps a pane over everything that takes every
    // click; closing the overview during that animation can leave the pane there for good (seen
    // on GNOME 50), so the overview is closed only after it.
    await waitFor('the Shell to finish starting up', async () =>
      (await desktop.shellEval('Main.layoutManager._startingUp')) === false, { timeout: 30000, interval: 200 });
    await waitFor('the overview to close', async () => {
      await desktop.shellEval('Main.overview.hide()');
      return (await desktop.shellEval('Main.overview.visible')) === false;
    }, { timeout: 20000, interval: 200 });
    await desktop.startInput();
    return desktop;
  } catch (e) {
    await desktop.stop();
    throw e;
  }
}

module.exports = { startGnome, startFakeProgram, GnomeDesktop, PROGRAM_EXTENSION, TEST_EXTENSION, WITNESS_TITLE, KEYCODES: EVDEV_KEYS };
