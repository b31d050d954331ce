'use strict';
// The global hotkeys where the X server makes them hard: a drawing key held long enough for the
// server's auto-repeat to run, F1 with Caps Lock and Num Lock lit, and F1 after the keyboard map
// changes under it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { waitFor, sleep, GREY } = require('../lib/desktop');
const { DIM, near, line, arrowShown, overlayStage } = require('./lib/scene');

let desktop;
const { start, startWitness } = overlayStage({ wm: true }, (started) => (desktop = started));

async function locks() {
  const q = await desktop.x('xset', 'q');
  return { caps: /Caps Lock:\s+on/.test(q), num: /Num Lock:\s+on/.test(q) };
}

test('F2 held while the key repeats: the drag draws, Escape reaches the overlay, the release gives the clicks back', async () => {
  // Repeats begin 200 ms into a hold and come 30 times a second: each one activates the key grab
  // again, and the overlay must keep the mouse and the keyboard through all of them. The desktop
  // belongs to this file, so the setting stays for the rest of it.
  await desktop.x('xset', 'r', 'on');
  await desktop.x('xset', 'r', 'rate', '200', '30');
  await start();
  const xev = await startWitness('600x200+200+220');
  const before = xev.presses;

  await desktop.xdotool('keydown', 'F2');
  await sleep(500);
  await desktop.drag(line([300, 300], [700, 300], 20), 0.03);
  await desktop.xdotool('mousemove', '1300', '820');
  await sleep(700); // past any click pulse, with the key still repeating
  await waitFor('the arrow, drawn while F2 repeats', async () => arrowShown(await desktop.screenshot()));
  assert.equal(xev.presses, before, 'the window below got no click while F2 was held');

  await desktop.holdKey('Escape', 60);
  await waitFor('Escape to clear while F2 is still held', async () => !arrowShown(await desktop.screenshot()));

  await desktop.xdotool('keyup', 'F2');
  await desktop.click(450, 320);
  await waitFor('click-through again after F2 is released', () => xev.presses > before);
});

test('F1 works with Caps Lock and Num Lock lit', async () => {
  await start();
  await desktop.xdotool('key', 'Caps_Lock', 'Num_Lock');
  try {
    assert.deepEqual(await locks(), { caps: true, num: true });
    await desktop.holdKey('F1');
    await waitFor('the dimming to go', async () => near((await desktop.screenshot()).mean(200, 200), GREY));
    await desktop.holdKey('F1');
    await waitFor('the dimming to return', async () => near((await desktop.screenshot()).mean(200, 200), DIM));
  } finally {
    const lit = await locks();
    if (lit.caps) await desktop.xdotool('key', 'Caps_Lock');
    if (lit.num) await desktop.xdotool('key', 'Num_Lock');
  }
});

// The hotkeys are grabbed on key codes, under the modifier Num Lock is on: a layout switch, Num Lock
// moved to another modifier and F1 moved to another key must each leave F1 working. The program
// hears of a change a moment after the command that made it, so F1 is pressed again until the
// spotlight has toggled (it never would if the grab stayed behind).
test('F1 toggles the spotlight after each change of the keyboard map', async () => {
  await start();
  const dimmed = async () => near((await desktop.screenshot()).mean(200, 200), DIM);
  const undimmed = async () => near((await desktop.screenshot()).mean(200, 200), GREY);
  const toggleTo = async (wanted, what) => {
    await waitFor(what, async () => {
      if (await wanted()) return true;
      await desktop.holdKey('F1');
      return waitFor(what, wanted, { timeout: 5000 }).then(() => true, () => false);
    }, { timeout: 60000, interval: 0 });
  };
  const changes = [
    ['a layout switch', ['setxkbmap', 'de']],
    ['Num Lock moved to mod3 and lit', ['xmodmap', '-e', 'clear mod2', '-e', 'add mod3 = Num_Lock'], 'Num_Lock'],
    ['F1 moved to another key', ['xmodmap', '-e', 'keycode 67 = F13', '-e', 'keycode 191 = F1']],
    ['back to the US layout', ['setxkbmap', 'us']],
  ];
  try {
    await desktop.x('setxkbmap', 'us');
    assert.ok(await dimmed(), 'the spotlight is on at start');
    for (const [what, command, lock] of changes) {
      await desktop.x(...command);
      if (lock) await desktop.xdotool('key', lock);
      await toggleTo(undimmed, `the spotlight to go with F1 after ${what}`);
      await toggleTo(dimmed, `the spotlight to come back with F1 after ${what}`);
      // Put out before the next change: a lock lit across a new map stays on its old modifier.
      if (lock) await desktop.xdotool('key', lock);
    }
  } finally {
    if ((await locks()).num) await desktop.xdotool('key', 'Num_Lock');
    await desktop.x('setxkbmap', 'us');
  }
});
