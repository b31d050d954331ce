'use strict';
// A virtual desktop of Debian packages for end-to-end tests, benchmarks and the tour: Xvfb on a
// display number the server picks itself, a solid grey root, a compositor, and optionally a window
// manager and a tray host (see desktops/window_managers.js). Every process it starts is ended by
// stop(), and by the exit of the node process as a last resort.
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PNG } = require('pngjs');
const rigs = require('./desktops/window_managers');
const { startXorgDummy, setMonitors } = require('./desktops/xorg_dummy');
const { captureRoot } = require('./x11_capture');

const ROOT = path.join(__dirname, '..', '..');
const BINARY = path.join(ROOT, 'build', 'oxlen-glintdeck');
const GREY = 128;

const everyGroup = new Set();
process.on('exit', () => {
  for (const pid of everyGroup) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {}
  }
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, { timeout = 10000, interval = 50 } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

function run(cmd, args, env, { input } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(cmd, args, { env, encoding: 'buffer', maxBuffer: 64 << 20 }, (err, stdout, stderr) => {
      if (err) {
        err.message += `\n${stderr.toString()}`;
        reject(err);
      } else resolve(stdout);
    });
    if (input !== undefined) child.stdin.end(input);
  });
}

// Starts a process in its own group, so stopping it also ends whatever it started.
function startGroup(cmd, args, env, { stdio = ['ignore', 'ignore', 'ignore'] } = {}) {
  const child = spawn(cmd, args, { env, stdio, detached: true });
  everyGroup.add(child.pid);
  child.exitInfo = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      everyGroup.delete(child.pid);
      resolve({ code, signal });
    });
  });
  return child;
}

async function endGroup(child, graceMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) {
    if (child) killGroup(child.pid, 'SIGKILL');
    return;
  }
  killGroup(child.pid, 'SIGTERM');
  const ended = await Promise.race([child.exitInfo.then(() => true), sleep(graceMs).then(() => false)]);
  killGroup(child.pid, 'SIGKILL');
  if (!ended) await child.exitInfo;
}

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {}
}

// A root window capture. Pixels are read straight from the capture on demand: decoding a whole
// screen takes longer than some of what the tests look at lives.
class Screenshot {
  constructor({ width, height, pixel }) {
    this.width = width;
    this.height = height;
    this.read = pixel;
  }
  pixel(x, y) {
    return this.read(Math.round(x), Math.round(y));
  }
  // Mean of one channel over a square, to read colours without caring about one pixel's dither.
  mean(x, y, half = 2, channel = 0) {
    let sum = 0;
    let n = 0;
    for (let yy = y - half; yy <= y + half; yy++)
      for (let xx = x - half; xx <= x + half; xx++) {
        if (xx < 0 || yy < 0 || xx >= this.width || yy >= this.height) continue;
        sum += this.pixel(xx, yy)[channel];
        n++;
      }
    return sum / n;
  }
  save(file) {
    const png = new PNG({ width: this.width, height: this.height });
    for (let y = 0; y < this.height; y++)
      for (let x = 0; x < this.width; x++) {
        const [r, g, b] = this.pixel(x, y);
        const o = (y * this.width + x) * 4;
        png.data[o] = r;
        png.data[o + 1] = g;
        png.data[o + 2] = b;
        png.data[o + 3] = 255;
      }
    fs.writeFileSync(file, PNG.sync.write(png));
  }
}

class App {
  constructor(desktop, child, home) {
    this.desktop = desktop;
    this.child = child;
    this.home = home;
    this.stderr = '';
    this.stdout = '';
    child.stderr.on('data', (d) => (this.stderr += d.toString()));
    child.stdout.on('data', (d) => (this.stdout += d.toString()));
    this.exited = child.exitInfo;
  }
  get pid() {
    return this.child.pid;
  }
  get running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }
  waitForStderr(pattern, timeout = 20000) {
    return waitFor(`${pattern} on standard error`, () => pattern.test(this.stderr) && this.stderr, { timeout });
  }
  async waitForExit(timeout = 10000) {
    return Promise.race([
      this.exited,
      sleep(timeout).then(() => {
        throw new Error(`program still running after ${timeout} ms`);
      }),
    ]);
  }
  // The program's whole process tree (it and the web engine's helpers), for memory and CPU figures.
  processTree() {
    const children = new Map();
    for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (!children.has(ppid)) children.set(ppid, []);
        children.get(ppid).push(Number(pid));
      } catch {}
    }
    const out = [];
    const walk = (pid) => {
      out.push(pid);
      for (const c of children.get(pid) || []) walk(c);
    };
    walk(this.pid);
    return out;
  }
  async stop() {
    await endGroup(this.child);
  }
}

class Desktop {
  constructor(display, env) {
    this.display = display;
    this.env = env;
    this.children = [];
    this.apps = [];
    this.width = 1440;
    this.height = 900;
  }

  // Runs an X client of the desktop to completion and returns its standard output as text.
  async x(cmd, ...args) {
    return (await run(cmd, args, this.env)).toString();
  }
  xdotool(...args) {
    return this.x('xdotool', ...args);
  }

  // Input as a hand gives it: every press is held long enough for the samplers, which poll every
  // 16 ms (buttons) and 33 ms (keys), to see it down.
  holdKey(key, ms = 80) {
    return this.xdotool('keydown', key, 'sleep', String(ms / 1000), 'keyup', key);
  }
  click(x, y, button = 1, ms = 80) {
    return this.xdotool('mousemove', String(x), String(y), 'mousedown', String(button), 'sleep', String(ms / 1000),
      'mouseup', String(button));
  }
  // A drag through the points with a fixed pause between moves, in one xdotool run so the pace holds.
  drag(points, stepSeconds, button = 1) {
    const args = ['mousemove', String(points[0][0]), String(points[0][1]), 'mousedown', String(button)];
    for (const [px, py] of points.slice(1)) args.push('sleep', String(stepSeconds), 'mousemove', String(px), String(py));
    args.push('sleep', '0.05', 'mouseup', String(button));
    return this.xdotool(...args);
  }

  // The root window as the user sees it, read in one request: quick enough for what lives half a
  // second, and blended as the compositor shows it (see x11_capture.js).
  async screenshot() {
    return new Screenshot(await captureRoot(this.display));
  }

  // Ids of mapped windows whose title matches exactly.
  async windowsNamed(title) {
    try {
      const out = await this.x('xdotool', 'search', '--onlyvisible', '--name', `^${escapeRegExp(title)}$`);
      return out.split('\n').filter(Boolean);
    } catch {
      return []; // xdotool exits 1 when nothing matches
    }
  }

  async geometry(windowId) {
    const out = await this.x('xwininfo', '-id', windowId);
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
    return {
      x: num('Absolute upper-left X'),
      y: num('Absolute upper-left Y'),
      width: num('Width'),
      height: num('Height'),
      mapped: /Map State: IsViewable/.test(out),
    };
  }

  // Starts build/oxlen-glintdeck with a fresh HOME and XDG folders (or the given home).
  // With onboarded, the first-run flag is already set, so no first-run window covers the screen.
  launchApp({ home, env = {}, binary = BINARY, onboarded = false } = {}) {
    home = home || fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
    const appEnv = {
      ...this.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      XDG_RUNTIME_DIR: path.join(home, '.run'),
      QTWEBENGINE_CHROMIUM_FLAGS: process.env.QTWEBENGINE_CHROMIUM_FLAGS || '--disable-gpu',
      ...env,
    };
    fs.mkdirSync(appEnv.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    if (onboarded) {
      const dir = path.join(appEnv.XDG_DATA_HOME, 'com.oxlen.glintdeck');
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, 'onboarded'), '1');
    }
    const child = startGroup(binary, [], appEnv, { stdio: ['ignore', 'pipe', 'pipe'] });
    const app = new App(this, child, home);
    this.apps.push(app);
    return app;
  }

  // Ends every program started on this desktop so far.
  async stopApps() {
    const apps = this.apps;
    this.apps = [];
    for (const app of apps) await app.stop();
  }

  async stop() {
    await this.stopApps();
    for (const child of this.children.reverse()) await endGroup(child, 1000);
    if (this.rigHome) fs.rmSync(this.rigHome, { recursive: true, force: true });
  }
}

function escapeRegExp(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

async function startDesktop({ wm = false, tray = false, compositor = true, server = 'xvfb', size = [1440, 900],
  monitors = [], dpi } = {}) {
  let display;
  let serverProcess;
  if (server === 'xorg-dummy') {
    ({ server: serverProcess, display } = await startXorgDummy({ size, startGroup, waitFor }));
  } else {
    // -displayfd lets the server choose a free display number and tell us which.
    serverProcess = startGroup(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', `${size[0]}x${size[1]}x24`, '-nolisten', 'tcp', '+extension', 'XTEST',
       '-noreset'],
      process.env,
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
    );
    let number = '';
    serverProcess.stdio[3].on('data', (d) => (number += d.toString()));
    await waitFor('Xvfb to report its display', () => /\n/.test(number), { timeout: 15000 });
    display = `:${number.trim()}`;
  }
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const desktop = new Desktop(display, env);
  desktop.children.push(serverProcess);
  [desktop.width, desktop.height] = size;
  if (monitors.length) await setMonitors(desktop, monitors);
  // The X11 way of scaling: toolkits read Xft.dpi from the root window's resources when they start.
  if (dpi) await run('xrdb', ['-nocpp', '-merge'], env, { input: `Xft.dpi: ${dpi}\n` });

  await desktop.x('xsetroot', '-solid', `rgb:${GREY.toString(16)}/${GREY.toString(16)}/${GREY.toString(16)}`);
  // Window managers, compositors and tray hosts: tests/lib/desktops/window_managers.js.
  const tools = { startGroup, waitFor, sleep };
  desktop.wants = { wm, compositor, tray };
  if (wm) await rigs.startWindowManager(desktop, wm, tools);
  if (compositor) await rigs.startCompositor(desktop, compositor, tools);
  if (tray) await rigs.startTray(desktop, tray, tools);
  return desktop;
}

// One desktop for a test file: started before its first test and handed to `started`, every
// program launched on it ended after each test, the desktop itself after the last. The runner does
// not wait for one top-level hook before it starts the next, so the desktop is handed over rather
// than read by a hook of the file's own.
function useDesktop(options, started) {
  // Required here: the benchmarks and the tour use this module outside the test runner.
  const { before, after, afterEach } = require('node:test');
  let desktop = null;
  before(async () => {
    desktop = await startDesktop(options);
    started(desktop);
  });
  afterEach(async () => {
    await desktop?.stopApps();
  });
  after(async () => {
    await desktop?.stop();
  });
}

module.exports = { startDesktop, useDesktop, waitFor, sleep, BINARY, GREY, Screenshot, setMonitors };
// For the rigs under desktops/, which build their desktops from the same parts.
Object.assign(module.exports, { Desktop, startGroup, endGroup, run });
