'use strict';
// What a presenter sees: the real program on a composited virtual desktop, driven by XTest input,
// checked pixel by pixel in root screenshots.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop, waitFor, sleep, GREY } = require('../lib/desktop');
const { DIM, near, darkRuns } = require('./lib/scene');

let desktop;
let app;
useDesktop({}, (started) => (desktop = started));

async function startWithPointerAt(x, y) {
  await desktop.xdotool('mousemove', String(x), String(y));
  app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/);
  // Ready once the page follows the sampler: clear at the pointer, dimmed far from it.
  await waitFor('the spotlight at the pointer', async () => {
    const s = await desktop.screenshot();
    return near(s.mean(x, y), GREY) && near(s.mean(x > 720 ? 100 : 1340, y > 450 ? 100 : 800), DIM);
  }, { timeout: 30000 });
}

test('the spotlight follows the pointer; F1 switches the dimming off and on; F5 hides and shows the overlay', async () => {
  await startWithPointerAt(300, 300);

  await desktop.xdotool('mousemove', '1000', '600');
  const moved = await waitFor('the hole to follow', async () => {
    const s = await desktop.screenshot();
    return near(s.mean(1000, 600), GREY) && near(s.mean(300, 300), DIM) ? s : null;
  });
  // The soft edge: dimmed fully from the radius (130) out, clear within 0.7 of it.
  assert.ok(near(moved.mean(1000 + 80, 600), GREY), 'clear inside the inner radius');
  assert.ok(near(moved.mean(1000 + 140, 600), DIM), 'fully dimmed beyond the radius');

  await desktop.holdKey('F1');
  await waitFor('the dimming to go', async () => near((await desktop.screenshot()).mean(300, 300), GREY));
  await desktop.holdKey('F1');
  await waitFor('the dimming to return', async () => near((await desktop.screenshot()).mean(300, 300), DIM));

  const [overlay] = await desktop.windowsNamed('Oxlen Glintdeck');
  await desktop.holdKey('F5');
  await waitFor('the overlay to hide', async () => !(await desktop.geometry(overlay)).mapped);
  assert.ok(near((await desktop.screenshot()).mean(300, 300), GREY), 'nothing dims a hidden overlay');
  await desktop.holdKey('F5');
  await waitFor('the overlay to return', async () => near((await desktop.screenshot()).mean(300, 300), DIM));
  assert.ok(app.running);
});

// The path from the input device to the screen (sampler, page, frame, compositor) takes a while
// on a loaded machine, so what the user sees is awaited, not timed.
test('a click pulses in its button colour at the click and is gone soon after', async () => {
  await startWithPointerAt(500, 400);
  const cases = [
    { button: 1, at: [500, 400], tint: ([r, g]) => r - g },          // #ff3da7
    { button: 3, at: [900, 400], tint: ([r, , b]) => b - r },        // #4cc2ff
  ];
  for (const c of cases) {
    const [x, y] = c.at;
    const at = async () => (await desktop.screenshot({ x, y, width: 1, height: 1 })).pixel(x, y);
    await desktop.click(x, y, c.button);
    await waitFor(`the button ${c.button} pulse`, async () => c.tint(await at()) > 12, { timeout: 3000, interval: 0 });
    const seen = Date.now();
    await waitFor(`the button ${c.button} pulse to go`, async () => Math.abs(c.tint(await at())) <= 3, { timeout: 2000, interval: 0 });
    assert.ok(Date.now() - seen < 1500, 'a pulse lives half a second');
    const after = await desktop.screenshot();
    assert.ok(near(after.mean(x, y), GREY), `nothing left at the click, got ${after.pixel(x, y)}`);
  }
});

test('typed keys show as chips on the row 160 px above the bottom edge and fade away', async () => {
  await startWithPointerAt(720, 150);
  // Before the key goes down: load only makes the time from here to the fade's end longer, so a
  // lower bound on it holds however slowly the chips are seen.
  const typed = Date.now();
  await desktop.holdKey('a', 80);
  await desktop.xdotool('keydown', 'shift');
  // Inside the 44 px chips centred on y = 740, below their rounded corners and above the labels.
  const shot = await waitFor('two chips', async () => {
    const s = await desktop.screenshot();
    return darkRuns(s, 740 - 14).length === 2 ? s : null;
  }, { timeout: 3000, interval: 0 }).finally(() => desktop.xdotool('keyup', 'shift'));

  const runs = darkRuns(shot, 740 - 14);
  const [a, shift] = runs;
  assert.ok(shift[1] > a[1], 'the "Shift" chip is wider than the "A" chip');
  // Each run stops short of its chip's light 1 px border, so a 6 px gap reads as 8.
  assert.ok(near(shift[0] - (a[0] + a[1]), 8, 2), `chips 6 px apart, got ${JSON.stringify(runs)}`);
  const middle = (a[0] + shift[0] + shift[1]) / 2;
  assert.ok(near(middle, 720, 3), `the row is centred, middle at ${middle}`);
  assert.deepEqual(darkRuns(shot, 740 - 30), [], 'nothing above the chips');
  // White text in the first chip.
  let brightest = 0;
  for (let x = a[0]; x < a[0] + a[1]; x++) brightest = Math.max(brightest, shot.pixel(x, 740)[0]);
  assert.ok(brightest > 150, 'the label is drawn');

  await waitFor('the chips to fade', async () => darkRuns(await desktop.screenshot(), 740 - 14).length === 0, { timeout: 4000 });
  assert.ok(Date.now() - typed > 1000, 'chips stay for the fade time, not a frame');
});
