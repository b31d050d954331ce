'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop, useDesktop, waitFor, GREY } = require('../lib/desktop');
const { DIM, near } = require('./lib/scene');

let desktop;
useDesktop({}, (started) => (desktop = started));

// A copy with a home and runtime folder of its own is not kept out by the lock of the user's copy:
// to it F1 is taken by another program.
test('a copy with a home of its own fails at the F1 grab and the first keeps working', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const first = desktop.launchApp({ onboarded: true });
  await first.waitForStderr(/keyboard thread up/);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(700, 500), DIM), { timeout: 30000 });

  const second = desktop.launchApp({ onboarded: true });
  const { code, signal } = await second.waitForExit(30000);
  assert.equal(signal, null, 'no crash');
  assert.notEqual(code, 0);
  assert.match(second.stderr, /^Failed to setup app: .*F1.*$/m);
  assert.doesNotMatch(second.stderr, /mouse thread up/, 'nothing after the failed step ran');

  assert.ok(first.running);
  await desktop.holdKey('F1');
  await waitFor('F1 still reaches the first instance', async () => near((await desktop.screenshot()).mean(700, 500), GREY));
  await first.stop();
});

test('a second start by the same user says it is already running, makes no window and leaves the first working', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const first = desktop.launchApp({ onboarded: true });
  await first.waitForStderr(/keyboard thread up/);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(700, 500), DIM), { timeout: 30000 });
  const windowsBefore = (await desktop.x('xdotool', 'search', '--name', '.')).split('\n').filter(Boolean).sort();

  const second = desktop.launchApp({ home: first.home });
  const { code, signal } = await second.waitForExit(30000);
  assert.equal(signal, null, 'no crash');
  assert.equal(code, 0);
  assert.equal(second.stderr, '[oxlen-glintdeck] already running\n');
  const windowsAfter = (await desktop.x('xdotool', 'search', '--name', '.')).split('\n').filter(Boolean).sort();
  assert.deepEqual(windowsAfter, windowsBefore, 'the second start made no window');

  assert.ok(first.running);
  await desktop.holdKey('F1');
  await waitFor('F1 still reaches the first instance', async () => near((await desktop.screenshot()).mean(700, 500), GREY));
  await first.stop();

  // Once the first has ended, the next start runs.
  const third = desktop.launchApp({ home: first.home });
  await third.waitForStderr(/keyboard thread up/);
  assert.ok(third.running);
  await third.stop();
});

test('when the X server goes away the program ends without a crash or a hang', async () => {
  const own = await startDesktop();
  try {
    const app = own.launchApp({ onboarded: true });
    await app.waitForStderr(/keyboard thread up/);
    await own.children[0].kill('SIGKILL'); // Xvfb
    const { signal } = await app.waitForExit(15000);
    assert.ok(!['SIGSEGV', 'SIGABRT', 'SIGBUS', 'SIGILL'].includes(signal), `ended by ${signal}`);
  } finally {
    await own.stop();
  }
});
