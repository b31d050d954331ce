'use strict';
// A headless Wayland session: sway on wlroots' headless backend with software rendering, serving a
// Wayland socket and an XWayland display. sway refuses to run as root, so it runs as an ordinary
// user made for the purpose, with a private runtime folder; programs under test still run as the
// caller and reach both sockets by their paths. Screenshots come from grim (the whole output).
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PNG } = require('pngjs');
const { Desktop, Screenshot, startGroup, run, waitFor } = require('../desktop');

const USER = 'glintdeck-wl';

// Made once per machine; a system account with no login and no home of its own.
function ensureUser() {
  try {
    execFileSync('id', ['-u', USER], { stdio: 'ignore' });
  } catch {
    execFileSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', USER], { stdio: 'ignore' });
  }
  const uid = Number(execFileSync('id', ['-u', USER]).toString());
  const gid = Number(execFileSync('id', ['-g', USER]).toString());
  return { uid, gid };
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
  // The pointer as the compositor moves it; X clients learn of it only over their own windows.
  async pointer(x, y) {
    await this.swaymsg('seat', 'seat0', 'cursor', 'set', String(x), String(y));
  }
  async click(x, y, button = 'button1') {
    await this.pointer(x, y);
    await this.swaymsg('seat', 'seat0', 'cursor', 'press', button);
    await this.swaymsg('seat', 'seat0', 'cursor', 'release', button);
  }
  // The output as the compositor shows it, Wayland and X11 windows together.
  async screenshot() {
    const png = PNG.sync.read(await run('grim', ['-t', 'png', '-'], this.env));
    return new Screenshot({
      width: png.width,
      height: png.height,
      pixel: (x, y) => {
        const o = (y * png.width + x) * 4;
        return [png.data[o], png.data[o + 1], png.data[o + 2]];
      },
    });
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
  const { uid, gid } = ensureUser();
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
  const stop = desktop.stop.bind(desktop);
  desktop.stop = async () => {
    await stop();
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };
  return desktop;
}

module.exports = { startSway, nodes, SwayDesktop };
