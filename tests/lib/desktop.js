'use strict';
// A virtual desktop of Debian packages for end-to-end tests, benchmarks and the tour: Xvfb on a
// display number the server picks itself, a solid grey root, a compositor, and optionally a window
// manager and a tray host (see desktops/window_managers.js). Every process it starts is ended by
// stop(), and by the exit of the node process as a last resort.
//
// tests/lib/ is the one home of what page tests, end-to-end tests, benchmarks and the tour share:
// processes.js (process groups, waits), screenshot.js and x11_capture.js (reading the screen),
// input.js (XTest input), app.js (the program under test), use_desktop.js (the test hook), the
// rigs under desktops/, browser.js and static_server.js (the pages in Chromium), fake_bridge.js and
// fake_clock.js (the pages without the shell). This file puts a desktop together from them.
const fs = require('node:fs');
const rigs = require('./desktops/window_managers');
const { startXorgDummy, setMonitors } = require('./desktops/xorg_dummy');
const { captureRoot } = require('./x11_capture');
const { sleep, waitFor, run, startGroup, endGroup } = require('./processes');
const { Screenshot } = require('./screenshot');
const { input } = require('./input');
const { BINARY, launchApp } = require('./app');
const { useDesktopWith } = require('./use_desktop');

const GREY = 128;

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
  // xdotool types a function key with whatever modifiers the keymap's highest level with its symbol
  // asks (xkb-data 2.48, Debian testing's, puts F1–F12 on levels reached with Alt as well), so a
  // plain F2 arrived as Alt+F2. Function keys are therefore pressed by their keycode, which xdotool
  // sends with no modifier, alone or in a combination.
  async xdotool(...args) {
    if (args.some((a) => FUNCTION_KEY.test(a))) {
      const codes = await this.functionKeycodes();
      let keys = false;
      args = args.map((a) => {
        if (KEY_COMMANDS.has(a)) keys = true;
        else if (OTHER_COMMANDS.has(a)) keys = false;
        else if (keys && FUNCTION_KEY.test(a)) return a.split('+').map((part) => codes[part] || part).join('+');
        return a;
      });
    }
    return this.x('xdotool', ...args);
  }

  // Read afresh each time: a test may move a function key to another keycode.
  async functionKeycodes() {
    const codes = {};
    for (const line of (await this.x('xmodmap', '-pke')).split('\n')) {
      const m = /^keycode\s+(\d+) = (F(?:[1-9]|1[0-2]))\b/.exec(line);
      if (m && !codes[m[2]]) codes[m[2]] = m[1];
    }
    return codes;
  }

  // The root window as the user sees it, or a region of it, read in one request and blended as
  // the compositor shows it (see x11_capture.js). Watch what lives half a second in a region.
  async screenshot(region) {
    return new Screenshot(await captureRoot(this.display, { region }));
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

  // Asks the window manager to close a window, as its close button would. wmctrl finds windows
  // in the manager's client list, which a manager (kwin) may fill after it framed the window,
  // so the request is repeated until the manager knows the window.
  async askToClose(title) {
    await waitFor(`the window manager to know "${title}"`, () => this.x('wmctrl', '-c', title).then(() => true, () => false));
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

  // Starts build/oxlen-glintdeck on this desktop (options: see app.js); stopApps() ends it.
  launchApp(options) {
    const app = launchApp(this, options);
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

const FUNCTION_KEY = /(^|\+)F([1-9]|1[0-2])$/;
const KEY_COMMANDS = new Set(['key', 'keydown', 'keyup']);
const OTHER_COMMANDS = new Set(['sleep', 'mousemove', 'mousemove_relative', 'mousedown', 'mouseup', 'click', 'type',
  'search', 'windowfocus', 'windowactivate', 'windowmove', 'windowsize', 'getwindowfocus', 'getmouselocation']);

// Key presses, clicks and drags (input.js) are methods of every desktop.
Object.assign(Desktop.prototype, input);

function escapeRegExp(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// `screens` above one gives Xvfb that many X screens (:N.0, :N.1, …), the others 800 × 600; the
// window manager, compositor and tray work on the first.
async function startDesktop({ wm = false, tray = false, compositor = true, server = 'xvfb', size = [1440, 900],
  monitors = [], dpi, screens = 1 } = {}) {
  let display;
  let serverProcess;
  if (server === 'xorg-dummy') {
    ({ server: serverProcess, display } = await startXorgDummy({ size, startGroup, waitFor }));
  } else {
    // -displayfd lets the server choose a free display number and tell us which.
    serverProcess = startGroup(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', `${size[0]}x${size[1]}x24`,
        ...Array.from({ length: screens - 1 }, (_, i) => ['-screen', String(i + 1), '800x600x24']).flat(),
        '-nolisten', 'tcp', '+extension', 'XTEST', '-noreset'],
      process.env,
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
    );
    let number = '';
    serverProcess.stdio[3].on('data', (d) => (number += d.toString()));
    await waitFor('Xvfb to report its display', () => /\n/.test(number), { timeout: 15000 });
    display = `:${number.trim()}`;
  }
  // An X11 session, even when the caller runs in a Wayland one: the program keeps its overlay off
  // in any session that names itself Wayland.
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  delete env.XDG_SESSION_TYPE;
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

// One desktop for a test file (see use_desktop.js), started with the options of startDesktop.
function useDesktop(options, started) {
  useDesktopWith(startDesktop, options, started);
}

module.exports = { startDesktop, useDesktop, waitFor, sleep, BINARY, GREY, Screenshot, setMonitors };
// For the rigs under desktops/, which build their desktops from the same parts.
Object.assign(module.exports, { Desktop, startGroup, endGroup, run });
