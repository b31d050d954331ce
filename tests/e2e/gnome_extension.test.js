'use strict';
// The GNOME Shell extension on its own, on headless GNOME Shell 43, against a fake of the
// program's bus service (tests/lib/desktops/gnome_fake_program.gjs): what it reports of the
// pointer, the buttons, the focus and the hotkeys while a native Wayland window (the input witness)
// fills the screen, what the witness still gets, and that it does nothing while no program is on
// the bus. The program itself on this desktop: gnome_wayland.test.js.
const { before, after, afterEach } = require('node:test');
// Cases known to fail on the installed release still run, reported as such (lib/known_failing.js).
const test = require('./lib/known_failing').desktopTest('gnome');
const assert = require('node:assert/strict');
const { waitFor } = require('../lib/processes');
const { startGnome, startFakeProgram, WITNESS_TITLE: WITNESS } = require('../lib/desktops/gnome_wayland');

const KEYSYM = { a: 0x61, b: 0x62, F1: 0xffbe, F2: 0xffbf, F5: 0xffc2 };

let desktop;
let witness;
let area;
let fake;

before(async () => {
  desktop = await startGnome();
  witness = await desktop.startWitness();
  area = witness.area;
});

afterEach(async () => {
  await fake?.stop();
  fake = null;
});

after(async () => {
  await witness?.stop();
  await desktop?.stop();
});

const keysOf = (events, kind) => events.filter((e) => e.kind === kind).map((e) => e.keysym);

// Types `name` and waits until the witness has its press and release.
async function typeIntoWitness(name) {
  const from = witness.events.length;
  await desktop.tap(name);
  await witness.waitForEvent(`the release of ${name}`, (e) => e.kind === 'key-release' && e.keysym === KEYSYM[name], { from });
  return witness.since(from);
}

test('without the program on the bus the extension holds no key and reports nothing; the witness gets every key', async () => {
  assert.equal((await desktop.extensionInfo('glintdeck@oxlen.com')).state, 1, 'the extension is enabled');
  assert.equal(await desktop.externalGrabs(), 0);
  const events = await typeIntoWitness('F2');
  assert.deepEqual(keysOf(events, 'key-press'), [KEYSYM.F2]);
  assert.deepEqual(desktop.shellErrors(), []);
});

test('it greets the program, grabs its keys and reports the pointer, the buttons and the focused window; the witness still gets hover and clicks', async () => {
  fake = await startFakeProgram(desktop, ['F1', 'F2']);
  await fake.waitForCall('Hello', (c) => c.call === 'Hello');
  assert.deepEqual(fake.callsOf('Hello')[0].args, ['gnome-extension']);
  await fake.waitForCall('ActiveWindow', (c) => c.call === 'ActiveWindow');
  assert.deepEqual(fake.callsOf('ActiveWindow').at(-1).args, ['glintdeck-witness', WITNESS]);

  const x = area.x + 200;
  const y = area.y + 150;
  let from = fake.calls.length;
  const seen = witness.events.length;
  await desktop.pointer(x, y);
  await fake.waitForCall(`Pointer(${x}, ${y})`, (c) => c.call === 'Pointer' && c.args[0] === x && c.args[1] === y, { from });
  await witness.waitForEvent('hover', (e) => e.kind === 'move' && e.x === x - area.x && e.y === y - area.y, { from: seen });

  // Presses and releases without any move between them, each button as the program numbers it.
  for (const [button, bit] of [['left', 1], ['right', 2], ['middle', 4]]) {
    from = fake.calls.length;
    const clicked = witness.events.length;
    await desktop.click(x, y, button);
    await fake.waitForCall(`Buttons(0) after the ${button} click`, (c) => c.call === 'Buttons' && c.args[0] === 0, { from });
    assert.deepEqual(fake.callsOf('Buttons', from).map((c) => c.args[0]), [bit, 0], button);
    await witness.waitForEvent(`the ${button} click`, (e) => e.kind === 'release' && e.button === button, { from: clicked });
  }
  assert.deepEqual(desktop.shellErrors(), []);
});

test('a held hotkey is reported down and up, never reaches the focused window, and the next key typed does', async () => {
  fake = await startFakeProgram(desktop, ['F1', 'F2']);
  await desktop.waitForExternalGrabs(2);
  await desktop.focus(WITNESS);
  // The keyboard goes to the extension while the key is down and back when it is up, each time.
  for (let round = 0; round < 8; round++) {
    const from = fake.calls.length;
    const seen = witness.events.length;
    const key = round % 2 ? 'F1' : 'F2';
    await desktop.key(key, true);
    await fake.waitForCall(`the press of ${key}`, (c) => c.call === 'ShortcutEvent' && c.args[1] === true, { from });
    await desktop.key(key, false);
    await fake.waitForCall(`the release of ${key}`, (c) => c.call === 'ShortcutEvent' && c.args[1] === false, { from });
    assert.deepEqual(fake.callsOf('ShortcutEvent', from).map((c) => c.args), [[key, true], [key, false]]);
    const typed = await typeIntoWitness(round % 2 ? 'a' : 'b');
    const all = witness.since(seen);
    assert.deepEqual(keysOf(all, 'key-press'), [KEYSYM[round % 2 ? 'a' : 'b']], `round ${round}: ${JSON.stringify(all)}`);
    assert.deepEqual(keysOf(typed, 'key-release'), [KEYSYM[round % 2 ? 'a' : 'b']]);
  }
  assert.deepEqual(desktop.shellErrors(), []);
});

test('it takes the keys the program changes to, gives back the others, and tells which it cannot hold', async () => {
  fake = await startFakeProgram(desktop, ['F2']);
  await desktop.waitForExternalGrabs(1);
  const from = fake.calls.length;
  // Super+A is the Shell's own (the application grid).
  fake.send({ shortcuts: ['F5', 'Super+A'] });
  await fake.waitForCall('ShortcutRefused', (c) => c.call === 'ShortcutRefused', { from });
  assert.deepEqual(fake.callsOf('ShortcutRefused', from).map((c) => c.args), [['Super+A']]);
  await desktop.waitForExternalGrabs(1);
  await desktop.focus(WITNESS);
  const typed = await typeIntoWitness('F2');
  assert.deepEqual(keysOf(typed, 'key-press'), [KEYSYM.F2], 'F2 is given back');
  await desktop.tap('F5');
  await fake.waitForCall('the release of F5', (c) => c.call === 'ShortcutEvent' && c.args[0] === 'F5' && !c.args[1], { from });
});

// Any process of the user may take the program's bus name; the extension answers only one that
// runs the program's own binary (or root's, as the programs under test are): a stand-in run as the
// session's user is greeted by nothing and given no key.
test('a process of the user that is not the program holds its bus name: nothing is answered', async () => {
  fake = await startFakeProgram(desktop, ['F2', 'F5'], { asUser: true });
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.deepEqual(fake.calls.map((c) => c.call), [], 'the extension said nothing to it');
  assert.match(desktop.shellLog, /Oxlen Glintdeck: com\.oxlen\.glintdeck is held by \/\S*gjs\S*, not the program; it is not answered/);
  assert.equal(await desktop.externalGrabs(), 0, 'no key is held for it');
  await desktop.focus(WITNESS);
  assert.deepEqual(keysOf(await typeIntoWitness('F2'), 'key-press'), [KEYSYM.F2], 'F2 reaches the witness');
});

// Whoever holds the program's bus name may ask for keys: the extension holds only those the
// program itself could be given (a function key, or a key with Ctrl, Alt or Super), so no letter
// typed anywhere can be taken.
test('keys the program could never be given are refused, whoever asks; the typing keys reach the witness', async () => {
  fake = await startFakeProgram(desktop, ['a', 'Shift+B', 'Ctrl+Alt+S', 'F5', 'Ctrl+Ctrl+X']);
  await fake.waitForCall('Hello', (c) => c.call === 'Hello');
  await waitFor('the three refusals', () => fake.callsOf('ShortcutRefused').length >= 3);
  assert.deepEqual(fake.callsOf('ShortcutRefused').map((c) => c.args[0]).sort(), ['Ctrl+Ctrl+X', 'Shift+B', 'a']);
  await desktop.waitForExternalGrabs(2);
  await desktop.focus(WITNESS);
  assert.deepEqual(keysOf(await typeIntoWitness('a'), 'key-press'), [KEYSYM.a]);
});

test('when the program leaves it gives the keys back, and takes them again when the program returns', async () => {
  fake = await startFakeProgram(desktop, ['F2']);
  await desktop.waitForExternalGrabs(1);
  await fake.stop();
  fake = null;
  await desktop.focus(WITNESS);
  // Typed after F2, b marks the point by which F2 has reached the witness or not.
  await waitFor('F2 to reach the witness again', async () => {
    const seen = witness.events.length;
    await desktop.tap('F2');
    await typeIntoWitness('b');
    return keysOf(witness.since(seen), 'key-press').includes(KEYSYM.F2);
  });

  fake = await startFakeProgram(desktop, ['F2']);
  await desktop.waitForExternalGrabs(1);
  const seen = witness.events.length;
  await desktop.tap('F2');
  await fake.waitForCall('the release of F2', (c) => c.call === 'ShortcutEvent' && !c.args[1]);
  await typeIntoWitness('b');
  assert.deepEqual(keysOf(witness.since(seen), 'key-press'), [KEYSYM.b], 'the witness does not get F2');
  assert.deepEqual(desktop.shellErrors(), []);
});

// The lock screen is the Shell's: it turns extensions off there (the extension's metadata names no
// session mode but the user's), so the extension lets go of a key held as the screen locks, says
// goodbye, and tells nothing more. The headless Shell has no screen shield: the case enters the
// Shell's locked mode as the shield does (the unlock dialog's session mode), which also ends what
// the case can ask of the Shell, so it comes last.
test('as the screen locks a held hotkey is let go and the extension says goodbye; nothing more is told', async () => {
  fake = await startFakeProgram(desktop, ['F2', 'F5']);
  await desktop.waitForExternalGrabs(2);
  await desktop.focus(WITNESS);
  await desktop.key('F2', true);
  await fake.waitForCall('the press of F2', (c) => c.call === 'ShortcutEvent' && c.args[0] === 'F2' && c.args[1]);
  const locking = fake.calls.length;
  assert.equal(await desktop.shellEval("Main.sessionMode.pushMode('unlock-dialog'), Main.sessionMode.isLocked"), true);
  await fake.waitForCall('the goodbye', (c) => c.call === 'Goodbye', { from: locking });
  const said = fake.calls.slice(locking).map((c) => c.call);
  assert.ok(said.indexOf('ShortcutEvent') >= 0 && said.indexOf('ShortcutEvent') < said.indexOf('Goodbye'), `F2 let go first: ${said}`);
  await desktop.key('F2', false);
  const locked = fake.calls.length;
  // Moves need the Shell's answer of where the pointer is, which it no longer gives: a key and a
  // click where the pointer is.
  await desktop.tap('F5');
  await desktop.button('left', true);
  await desktop.button('left', false);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(fake.calls.slice(locked).map((c) => c.call), [], 'nothing is told while locked');
});
