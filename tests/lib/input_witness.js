'use strict';
// The input witness (tests/support/input_witness.cpp, built as build/glintdeck_input_witness): a
// white window of the desktop's own kind that reports every hover move, press, release and key it
// receives. End-to-end tests of a Wayland session put it where the program's overlay lies and
// assert what reaches it while the program runs; it is a native Wayland window (Qt's Wayland
// platform), as most windows of such a desktop are.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startGroup, endGroup, waitFor, onLines } = require('./processes');

const ROOT = path.join(__dirname, '..', '..');
const WITNESS = path.join(ROOT, 'build', 'glintdeck_input_witness');

// One reported event: { kind, button?, x?, y?, keysym?, text? }, parsed from a line of the witness.
function parseLine(line) {
  const m = /^witness (\S+)(?: (.*))?$/.exec(line);
  if (!m) return null;
  const [, kind, rest = ''] = m;
  const words = rest.split(' ');
  switch (kind) {
    case 'shown':
      return { kind, width: Number(words[0]), height: Number(words[1]),
        margins: { left: Number(words[2] || 0), top: Number(words[3] || 0), right: Number(words[4] || 0),
          bottom: Number(words[5] || 0) } };
    case 'move':
      return { kind, x: Number(words[0]), y: Number(words[1]) };
    case 'press':
    case 'release':
      return { kind, button: words[0], x: Number(words[1]), y: Number(words[2]) };
    case 'key-press':
    case 'key-release':
      return { kind, keysym: parseInt(words[0], 16), text: words.slice(1).join(' ') };
    default:
      return { kind };
  }
}

class InputWitness {
  constructor(child, runtimeDir) {
    this.child = child;
    this.runtimeDir = runtimeDir;
    this.events = [];
    this.stderr = '';
    child.stderr.on('data', (d) => (this.stderr += d.toString()));
    onLines(child.stderr, (line) => {
      const event = parseLine(line);
      if (event) this.events.push(event);
    });
  }

  // Events reported from the index-th on (a test takes `this.events.length` before acting).
  since(index) {
    return this.events.slice(index);
  }

  // Waits for an event from the index-th on that `match` accepts, and returns it.
  waitForEvent(what, match, { from = 0, timeout = 10000 } = {}) {
    return waitFor(`the witness to receive ${what}`, () => {
      if (this.child.exitCode !== null || this.child.signalCode !== null)
        throw new Error(`the witness ended before it received ${what}:\n${this.stderr}`);
      return this.since(from).find(match);
    }, { timeout });
  }

  async stop() {
    await endGroup(this.child);
    fs.rmSync(this.runtimeDir, { recursive: true, force: true });
  }
}

// Starts the witness on the Wayland display of `env` (its WAYLAND_DISPLAY, a socket path or
// name) and waits until the compositor shows it; `title` replaces its own.
async function startWaylandWitness(env, { title } = {}) {
  if (!fs.existsSync(WITNESS)) throw new Error(`${WITNESS} is missing: build with the tests (make build after make deps-test)`);
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-witness-'));
  fs.chmodSync(runtimeDir, 0o700);
  const child = startGroup(WITNESS, [], { ...env, QT_QPA_PLATFORM: 'wayland', XDG_RUNTIME_DIR: runtimeDir,
    ...(title ? { GLINTDECK_WITNESS_TITLE: title } : {}) },
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const witness = new InputWitness(child, runtimeDir);
  await witness.waitForEvent('its first frame on the screen', (e) => e.kind === 'shown', { timeout: 20000 });
  return witness;
}

module.exports = { startWaylandWitness, parseLine, WITNESS };
