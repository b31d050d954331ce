'use strict';
// What the real program adds to the specified behaviour, under a window manager that announces
// the active window: keys typed into a password prompt never reach the screen, and typing shows
// again once an ordinary window has the keyboard.
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { waitFor, sleep } = require('../lib/desktop');
const { overlayStage } = require('./lib/scene');

let desktop;
const { start } = overlayStage({ wm: true }, (started) => (desktop = started));

let clients = [];
afterEach(() => {
  for (const c of clients) c.kill();
  clients = [];
});

// An X client whose WM_CLASS instance is the given name (Xt's -name).
async function startClient(name, geometry) {
  const child = spawn('xterm', ['-name', name, '-geometry', geometry, '-e', 'sleep', '600'], { env: desktop.env, stdio: 'ignore' });
  clients.push(child);
  const id = await waitFor(`the ${name} window`, async () => {
    try {
      return (await desktop.x('xdotool', 'search', '--onlyvisible', '--classname', `^${name}$`)).split('\n').filter(Boolean)[0];
    } catch {
      return null;
    }
  });
  return id;
}

// Chips sit in a row 160 px above the bottom; each is a run of dark pixels along that row.
function chipCount(shot) {
  const y = shot.height - 160;
  let runs = 0;
  let dark = 0;
  for (let x = 0; x < shot.width; x++) {
    if (shot.pixel(x, y)[0] < 45) dark++;
    else {
      if (dark >= 8) runs++;
      dark = 0;
    }
  }
  return runs + (dark >= 8 ? 1 : 0);
}

test('keys typed into a focused password prompt show no chip; an ordinary window shows them again', async () => {
  await start();
  const prompt = await startClient('pinentry', '40x10+100+100');
  const ordinary = await startClient('ordinary', '40x10+600+100');
  const chipSoon = (what) => waitFor(what, async () => chipCount(await desktop.screenshot()) > 0, { timeout: 10000 });

  // The way to the screen works: a key typed into the ordinary window shows, then fades.
  await desktop.xdotool('windowactivate', '--sync', ordinary);
  await sleep(300);
  await desktop.holdKey('a');
  await chipSoon('the chip of a key typed into an ordinary window');
  await waitFor('the chip to fade', async () => chipCount(await desktop.screenshot()) === 0, { timeout: 10000 });

  await desktop.xdotool('windowactivate', '--sync', prompt);
  await sleep(300);
  for (const key of ['s', 'e', 'c', 'r', 'e', 't', 'Return']) await desktop.holdKey(key);
  // Chips live two seconds: any of these keys would show during the next second.
  for (let i = 0; i < 8; i++) {
    assert.equal(chipCount(await desktop.screenshot()), 0, 'no chip for keys typed into the prompt');
    await sleep(100);
  }

  // Keys down when the prompt loses the keyboard stay hidden, so the key comes once the sampler
  // has seen the ordinary window active (a loaded machine may take a while).
  await desktop.xdotool('windowactivate', '--sync', ordinary);
  await sleep(500);
  await waitFor('the chip of a key typed after the prompt', async () => {
    await desktop.holdKey('b');
    return chipCount(await desktop.screenshot()) > 0 || (await sleep(400), chipCount(await desktop.screenshot()) > 0);
  }, { timeout: 15000, interval: 0 });
});
