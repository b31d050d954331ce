'use strict';
// The program on GNOME (Wayland) when its Shell extension cannot do its part: refused by the Shell
// as made for other versions, running but failing as it connects, or turned off while the program
// runs. In each the overlay stays unmapped (or is taken down), the native window below keeps all
// its input, and the program says what the Shell reported, never that the extension is not enabled.
const { describe, before, after } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('gnome');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { waitFor } = require('../lib/processes');
const { startGnome, PROGRAM_EXTENSION } = require('../lib/desktops/gnome_wayland');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const WITHOUT_IT = 'and without it the overlay would take every click from the desktop\'s own windows';
const WHITE = 255;
const near = (value, expected, tolerance = 6) => Math.abs(value - expected) <= tolerance;
const dimmed = (v) => v >= 100 && v <= 130;

// One Shell and its witness for a describe block, the assembled extension changed by `change`.
function onGnome(change, use) {
  const state = {};
  before(async () => {
    state.desktop = await startGnome({ changeExtension: change });
    state.witness = await state.desktop.startWitness();
  });
  after(async () => {
    await state.app?.stop();
    await state.witness?.stop();
    await state.desktop?.stop();
  });
  use(state);
}

const overlays = async (desktop) => (await desktop.windows())
  .filter((w) => w.wmClass === 'Oxlen Glintdeck' && w.title !== SETTINGS);

// The witness shows white and gets a click in the middle of it. No overlay is mapped here (each
// case says so first), so a click lost is the headless Shell's: mutter may drop the first input
// of a moment, and the click is made again.
async function witnessKeepsItsInput({ desktop, witness }) {
  const { x, y, width, height } = witness.area;
  const at = [x + Math.round(width / 2), y + Math.round(height / 2)];
  assert.ok(near((await desktop.screenshot()).mean(...at), WHITE), 'nothing dims the witness');
  await waitFor('a click to reach the witness', async () => {
    const from = witness.events.length;
    await desktop.click(...at);
    return witness.waitForEvent('the click', (e) => e.kind === 'release' && e.button === 'left', { from, timeout: 3000 })
      .then(() => true, () => false);
  }, { timeout: 15000, interval: 0 });
}

describe('an extension the Shell refuses as made for other versions', () => {
  onGnome((dir) => {
    const file = path.join(dir, 'metadata.json');
    const metadata = JSON.parse(fs.readFileSync(file, 'utf8'));
    metadata['shell-version'] = ['42'];
    fs.writeFileSync(file, JSON.stringify(metadata));
  }, (state) => {
    test('no window of the program is mapped and it names the refusal and its remedy, never "not enabled"', async () => {
      const { desktop } = state;
      assert.equal((await desktop.extensionInfo(PROGRAM_EXTENSION)).state, 4, 'the Shell refuses it');
      state.app = desktop.launchApp({ onboarded: true });
      await state.app.waitForStderr(/keyboard thread up/, 30000);
      const reason = new RegExp(`^\\[oxlen-glintdeck\\] the overlay stays hidden: GNOME Shell \\d+(\\.\\d+)* refuses the program's extension \\(glintdeck@oxlen\\.com\\) as made for GNOME Shell 42, ${WITHOUT_IT}; install the program's package made for this release of your system, log out and back in, then start the program again$`, 'm');
      assert.match(state.app.stderr, reason);
      assert.doesNotMatch(state.app.stderr, /not enabled/);
      // Nothing the program could offer would help here: no window opens by itself.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      assert.deepEqual((await desktop.windows()).filter((w) => w.wmClass === 'Oxlen Glintdeck'), [], 'no window of the program is mapped');
      await witnessKeepsItsInput(state);
    });
  });
});

describe('an extension that fails as it connects to the program', () => {
  onGnome((dir) => {
    const file = path.join(dir, 'glintdeck.js');
    const body = fs.readFileSync(file, 'utf8');
    const step = "            this._ask('OverlayTakesInput'";
    assert.ok(body.includes(step), 'the step to break is still there');
    fs.writeFileSync(file, body.replace(step, `            throw new Error('made to fail as it connects');\n${step}`));
  }, (state) => {
    test('the overlay is never mapped, the program says the extension has not answered, and the desktop keeps its input', async () => {
      const { desktop } = state;
      assert.equal((await desktop.extensionInfo(PROGRAM_EXTENSION)).state, 1, 'the Shell runs it');
      state.app = desktop.launchApp({ onboarded: true });
      await state.app.waitForStderr(/keyboard thread up/, 30000);
      await state.app.waitForStderr(/the overlay stays hidden: GNOME Shell runs the program's extension \(glintdeck@oxlen\.com\) but it has not answered the program/, 30000);
      assert.doesNotMatch(state.app.stderr, /the GNOME Shell extension is connected/);
      assert.deepEqual(await overlays(desktop), [], 'no overlay is mapped');
      await witnessKeepsItsInput(state);
      assert.ok(state.app.running);
    });
  });
});

describe('an extension turned off while the program runs', () => {
  onGnome(undefined, (state) => {
    test('the overlay is taken down and the desktop gets its input back', async () => {
      const { desktop, witness } = state;
      const { x, y, width, height } = witness.area;
      const at = [x + 100, y + 100];
      const far = [x + width - 100, y + height - 100];
      await desktop.pointer(...at);
      state.app = desktop.launchApp({ onboarded: true });
      await state.app.waitForStderr(/the GNOME Shell extension is connected/, 30000);
      await waitFor('the overlay dimming the witness', async () => dimmed((await desktop.screenshot()).mean(...far)), { timeout: 30000 });
      await desktop.setExtensionEnabled(PROGRAM_EXTENSION, false);
      await state.app.waitForStderr(/the overlay stays hidden: the GNOME Shell extension stopped/, 15000);
      await waitFor('the overlay gone', async () => (await overlays(desktop)).length === 0, { timeout: 15000 });
      await witnessKeepsItsInput(state);
    });
  });
});
