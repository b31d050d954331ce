'use strict';
// The program under test, build/oxlen-glintdeck, started with a home of its own: its output
// collected, its exit awaited, its whole process tree found for memory and CPU figures.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { waitFor, sleep, startGroup, endGroup } = require('./processes');

const ROOT = path.join(__dirname, '..', '..');
const BINARY = path.join(ROOT, 'build', 'oxlen-glintdeck');

// Homes made here live until the test process ends, not the app: a test may start the program
// again on the same home to see what it kept.
const madeHomes = new Set();
process.on('exit', () => {
  for (const home of madeHomes) fs.rmSync(home, { recursive: true, force: true });
});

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

// Starts the program on `desktop` (its environment) with a fresh HOME and XDG folders, or the
// given home. With onboarded, the first-run flag is already set, so no first-run window covers the
// screen.
function launchApp(desktop, { home, env = {}, binary = BINARY, onboarded = false } = {}) {
  if (!home) {
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-home-'));
    madeHomes.add(home);
  }
  const appEnv = {
    ...desktop.env,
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
    // As the program makes it: a data folder that others may write into is refused.
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(dir, 'onboarded'), '1');
  }
  const child = startGroup(binary, [], appEnv, { stdio: ['ignore', 'pipe', 'pipe'] });
  return new App(desktop, child, home);
}

module.exports = { App, BINARY, launchApp };
