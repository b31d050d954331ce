'use strict';
// A headless Wayland session: sway on wlroots' headless backend with software rendering, serving a
// Wayland socket and an XWayland display. sway refuses to run as root, so it runs as an ordinary
// user made for the purpose, with a private runtime folder; programs under test still run as the
// caller and reach both sockets by their paths. Screenshots come from grim (the whole output).
const { ensureUser } = require('./test_user');
const { execFileSync } = require('node:child_process');
const net = require('node:net');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Desktop, Screenshot, startGroup, run, waitFor, sleep } = require('../desktop');
const { SocketReader } = require('../socket_reader');

const USER = 'glintdeck-wl';

// X keysyms of the keys tests type.
const KEYSYMS = { a: 0x61, F6: 0xffc3 };

// The pointer and keyboard of the headless session. Without input devices sway's seat has neither,
// so no client (XWayland included) hears of clicks or keys; wayvnc adds a virtual pointer and a
// virtual keyboard to the seat, and this speaks just enough of the remote framebuffer protocol
// (version 3.8, no security) to drive them.
class VncInput {
  static async connect(port) {
    const socket = net.connect(port, '127.0.0.1');
    const reader = new SocketReader(socket, 'the VNC server closed the connection');
    const read = (n) => reader.take(n);
    await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
    await read(12);
    socket.write('RFB 003.008\n');
    const types = await read((await read(1))[0]);
    if (!types.includes(1)) throw new Error(`the VNC server offers no unauthenticated access (${[...types]})`);
    socket.write(Buffer.from([1]));
    if ((await read(4)).readUInt32BE(0) !== 0) throw new Error('the VNC server refused the connection');
    socket.write(Buffer.from([1])); // shared
    const init = await read(24);
    await read(init.readUInt32BE(20));
    return new VncInput(socket);
  }
  constructor(socket) {
    this.socket = socket;
  }
  send(x, y, buttons) {
    const message = Buffer.alloc(6);
    message.writeUInt8(5, 0);
    message.writeUInt8(buttons, 1);
    message.writeUInt16BE(x, 2);
    message.writeUInt16BE(y, 4);
    return new Promise((resolve) => this.socket.write(message, resolve));
  }
  // A key by its X keysym; wayvnc finds the key that types it in its keymap.
  key(keysym, down) {
    const message = Buffer.alloc(8);
    message.writeUInt8(4, 0);
    message.writeUInt8(down ? 1 : 0, 1);
    message.writeUInt32BE(keysym, 4);
    return new Promise((resolve) => this.socket.write(message, resolve));
  }
  close() {
    this.socket.destroy();
  }
}

class SwayDesktop extends Desktop {
  constructor({ display, env, runtimeDir, swaySocket, waylandSocket, width, height }) {
    super(display, env);
    this.runtimeDir = runtimeDir;
    this.swaySocket = swaySocket;
    this.waylandSocket = waylandSocket;
    this.width = width;
    this.height = height;
  }

  // A command to sway over its IPC socket (as root, which may use the user's socket).
  swaymsg(...args) {
    return run('swaymsg', ['-s', this.swaySocket, ...args], this.env).then((out) => out.toString());
  }
  async tree() {
    return JSON.parse(await this.swaymsg('-t', 'get_tree', '-r'));
  }
  // The pointer as a hand moves it; X clients learn of it only over their own windows.
  async pointer(x, y) {
    await this.vnc.send(x, y, 0);
  }
  async click(x, y, ms = 80) {
    await this.vnc.send(x, y, 0);
    await this.vnc.send(x, y, 1);
    await sleep(ms);
    await this.vnc.send(x, y, 0);
  }
  // A key pressed and released on the focused window, Wayland or X11, named as in KEYSYMS.
  async tap(name, ms = 80) {
    const keysym = KEYSYMS[name];
    if (keysym === undefined) throw new Error(`no keysym known for ${name}`);
    await this.vnc.key(keysym, true);
    await sleep(ms);
    await this.vnc.key(keysym, false);
  }
  // Gives a window the keyboard, chosen by a sway criteria string such as '[app_id="glintdeck-witness"]'.
  async focus(criteria) {
    await this.swaymsg(`${criteria} focus`);
  }
  // The output as the compositor shows it, Wayland and X11 windows together.
  async screenshot() {
    const capture = await run('grim', ['-t', 'png', '-'], this.env);
    return Screenshot.fromPng(capture);
  }
}

// Every node of sway's tree, floating ones included.
function nodes(tree) {
  const out = [];
  const walk = (n) => {
    out.push(n);
    for (const c of [...(n.nodes || []), ...(n.floating_nodes || [])]) walk(c);
  };
  walk(tree);
  return out;
}

async function startSway({ size = [1440, 900] } = {}) {
  const { uid, gid } = ensureUser(USER);
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-sway-'));
  fs.chmodSync(runtimeDir, 0o700);
  fs.chownSync(runtimeDir, uid, gid);
  const config = path.join(runtimeDir, 'config');
  const displayFile = path.join(runtimeDir, 'x-display');
  fs.writeFileSync(
    config,
    [
      `output HEADLESS-1 mode --custom ${size[0]}x${size[1]}@60Hz`,
      // Started with the session, so the X display exists before any test asks for it.
      'xwayland force',
      'default_border none',
      'focus_on_window_activation none',
      // sway hands its own environment, DISPLAY included, to what it starts. XWayland admits only
      // its own user; the tests' programs run as root, which this admits too.
      `exec sh -c 'xhost +si:localuser:root && echo "$DISPLAY" > ${displayFile}'`,
      '',
    ].join('\n'),
  );
  fs.chownSync(config, uid, gid);

  const swayEnv = {
    PATH: process.env.PATH,
    HOME: runtimeDir,
    XDG_RUNTIME_DIR: runtimeDir,
    WLR_BACKENDS: 'headless',
    WLR_LIBINPUT_NO_DEVICES: '1',
    WLR_RENDERER: 'pixman',
  };
  const sway = startGroup('runuser', ['-u', USER, '--', 'env', `HOME=${runtimeDir}`, 'sway', '-c', config], swayEnv);

  const found = (pattern) => fs.readdirSync(runtimeDir).find((f) => pattern.test(f));
  await waitFor('sway to serve Wayland and its IPC socket', () => found(/^wayland-\d+$/) && found(/^sway-ipc\..*\.sock$/),
    { timeout: 20000 });
  await waitFor('XWayland to come up', () => fs.existsSync(displayFile) && /^:\d+/.test(fs.readFileSync(displayFile, 'utf8')),
    { timeout: 20000 });
  const display = fs.readFileSync(displayFile, 'utf8').trim();
  const waylandSocket = path.join(runtimeDir, found(/^wayland-\d+$/));
  const env = { ...process.env, DISPLAY: display, WAYLAND_DISPLAY: waylandSocket, XDG_SESSION_TYPE: 'wayland' };
  delete env.QT_QPA_PLATFORM;
  const desktop = new SwayDesktop({
    display,
    env,
    runtimeDir,
    swaySocket: path.join(runtimeDir, found(/^sway-ipc\..*\.sock$/)),
    waylandSocket,
    width: size[0],
    height: size[1],
  });
  desktop.children.push(sway);
  // The X server answers once XWayland has finished starting.
  await waitFor('the XWayland display to answer', async () => {
    try {
      await desktop.x('xdpyinfo');
      return true;
    } catch {
      return false;
    }
  }, { timeout: 20000 });

  // A port of its own for the VNC server of the pointer and keyboard, found by asking the system for a free one.
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  desktop.children.push(
    startGroup('runuser', ['-u', USER, '--', 'env', `HOME=${runtimeDir}`, `WAYLAND_DISPLAY=${waylandSocket}`, 'wayvnc', '127.0.0.1', String(port)], swayEnv),
  );
  desktop.vnc = await waitFor('the input\'s VNC server', async () => {
    try {
      return await VncInput.connect(port);
    } catch {
      return null;
    }
  }, { timeout: 20000 });
  const stop = desktop.stop.bind(desktop);
  desktop.stop = async () => {
    desktop.vnc?.close();
    await stop();
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };
  return desktop;
}

module.exports = { startSway, nodes, SwayDesktop };
