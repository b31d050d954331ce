'use strict';
// A desktop without a compositing manager: a transparent window cannot be transparent there, so the
// overlay keeps off the screen until a compositor starts, and leaves it again when it stops.
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { waitFor, sleep, GREY } = require('../lib/desktop');
const { DIM, near, overlayStage } = require('./lib/scene');
const { waitForFirstRunInFront } = require('./lib/first_run');

let desktop;
const { startWitness } = overlayStage({ wm: true, compositor: false }, (started) => (desktop = started));

const NOTICE = /\[oxlen-glintdeck\] no compositing manager: the overlay needs one and will appear when one starts\n/g;
let compositor = null;

function startCompositor() {
  compositor = spawn('xcompmgr', [], { env: desktop.env, stdio: 'ignore' });
  compositor.ended = new Promise((resolve) => compositor.on('exit', resolve));
}
async function stopCompositor() {
  if (!compositor) return;
  compositor.kill();
  await compositor.ended;
  compositor = null;
}
afterEach(stopCompositor);

// Every 40th pixel of the screen is still the grey root (the witness's area left out).
async function untouched(skip = () => false) {
  const shot = await desktop.screenshot();
  for (let y = 5; y < desktop.height; y += 40)
    for (let x = 5; x < desktop.width; x += 40) {
      if (skip(x, y)) continue;
      const [r, g, b] = shot.pixel(x, y);
      if (r !== GREY || g !== GREY || b !== GREY) {
        if (process.env.DEBUG_SHOT) console.log('not grey', x, y, r, g, b);
        return false;
      }
    }
  return true;
}

async function overlayMapped() {
  return (await desktop.windowsNamed('Oxlen Glintdeck')).length > 0;
}

test('without a compositor the screen keeps its pixels; the overlay comes and goes with one', async () => {
  await desktop.xdotool('mousemove', '1300', '820');
  const witness = await startWitness('400x200+100+500');
  // The witness with its frame and title bar.
  const inWitness = (x, y) => x >= 60 && x <= 560 && y >= 440 && y <= 760;
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  assert.equal(app.stderr.match(NOTICE)?.length, 1, app.stderr);

  // The page has loaded (its bridge answers F1 below) and still nothing covers the screen.
  await desktop.holdKey('F2');
  await desktop.holdKey('F3');
  await desktop.click(300, 600);
  await waitFor('the click to reach the window below', () => witness.presses > 0);
  assert.equal(await overlayMapped(), false, 'the overlay is not mapped');
  assert.ok(await untouched(inWitness), 'the grey root shows everywhere');
  const witnessLit = (await desktop.screenshot()).mean(300, 600);
  await desktop.xdotool('mousemove', '1300', '820');

  startCompositor();
  // A compositor that starts redirects every window, and the one below is drawn again on its own
  // schedule: the picture is judged once both the root and that window show through the dimming.
  const settled = (s) => near(s.mean(200, 200), DIM) && near(s.mean(300, 600), witnessLit * 0.45, 6);
  await waitFor('the overlay to dim the screen and the window below', async () => settled(await desktop.screenshot()),
    { timeout: 20000 });
  const shot = await desktop.screenshot();
  assert.ok(near(shot.mean(1300, 820), GREY), 'the spotlight hole sits at the pointer');
  assert.ok(settled(shot), 'the overlay dims the window below');
  const [id] = await desktop.windowsNamed('Oxlen Glintdeck');
  const g = await desktop.geometry(id);
  assert.deepEqual([g.x, g.y, g.width, g.height], [0, 0, desktop.width, desktop.height]);
  const before = witness.presses;
  await desktop.click(300, 600);
  await waitFor('the click to pass through the overlay', () => witness.presses > before);

  await stopCompositor();
  await waitFor('the screen to be clean again', async () => !(await overlayMapped()) && (await untouched(inWitness)));
  assert.equal(app.stderr.match(NOTICE)?.length, 2, 'the missing compositor is announced again');

  // F5 while no compositor runs hides by wish: a compositor that starts then shows nothing.
  await desktop.holdKey('F5');
  startCompositor();
  await sleep(1000); // the one wait for something that must not happen
  assert.ok(near((await desktop.screenshot()).mean(200, 200), GREY), 'hidden by F5, the overlay stays away');
  await desktop.holdKey('F5');
  await waitFor('F5 to show the overlay over the compositor', async () =>
    near((await desktop.screenshot()).mean(200, 200), DIM));
});

// The overlay maps only once a compositor runs, after the first-run window is up, and maps again
// after the compositor restarts: each time the first-run window stays in front of it, undimmed.
test('on a first start the first-run window stays in front of the overlay a compositor brings, and again after it restarts', async () => {
  await desktop.xdotool('mousemove', '1300', '820');
  const app = desktop.launchApp();
  await app.waitForStderr(/keyboard thread up/, 30000);
  await waitFor('the first-run window', async () => (await desktop.windowsNamed('Welcome to Oxlen Glintdeck')).length > 0,
    { timeout: 30000 });
  const inFront = (what) => waitForFirstRunInFront(desktop, what);
  for (const round of ['starts', 'restarts']) {
    startCompositor();
    await inFront(`the first-run window undimmed once a compositor ${round}`);
    await stopCompositor();
    await waitFor('the overlay to leave with the compositor', async () => !(await overlayMapped()));
  }
  assert.ok(app.running);
});

test('without a compositor the settings window still opens with F6', async () => {
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  await desktop.holdKey('F6');
  await waitFor('the settings window', async () => (await desktop.windowsNamed('Oxlen Glintdeck — Settings')).length > 0,
    { timeout: 20000 });
  assert.equal(await overlayMapped(), false);
});
