'use strict';
// Keys typed while the overlay is hidden with F5 (a password typed meanwhile, say) leave nothing
// in its page: no chip piles up there, and none shows when the overlay comes back.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop, waitFor } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { DIM, near } = require('./lib/scene');

let desktop;
useDesktop({}, (started) => (desktop = started));

test('keys typed while the overlay is hidden leave no chip in its page', async () => {
  await desktop.xdotool('mousemove', '100', '100');
  const port = await freePort();
  const app = desktop.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  await app.waitForStderr(/keyboard thread up/, 60000);
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(700, 500), DIM), { timeout: 30000 });
  const overlay = await openPage(port, 'index.html');
  const page = () => overlay.evaluate(() => ({ visibility: document.visibilityState, chips: glintdeckTest.read().keyChips.map((c) => c.label) }));
  try {
    await desktop.holdKey('a');
    await waitFor('a chip while the overlay shows', async () => (await page()).chips.includes('A'));

    await desktop.holdKey('F5');
    await waitFor('the hidden overlay page', async () => (await page()).visibility === 'hidden');
    // A listener of the test's own tells when the page has heard every key typed meanwhile.
    await overlay.evaluate(() => {
      window.__heard = [];
      window.glintdeck.listen('keys-pressed', (payload) => window.__heard.push(...payload.keys));
    });
    for (let i = 0; i < 12; i++) await desktop.holdKey(i % 2 ? 'p' : 'w');
    await waitFor('the page to hear the keys', async () =>
      (await overlay.evaluate(() => window.__heard.filter((k) => k === 'P' || k === 'W').length)) === 12);
    const hidden = await page();
    assert.deepEqual(hidden.chips, [], `kept while hidden: ${hidden.chips.join(' ')}`);

    await desktop.holdKey('F5');
    await waitFor('the overlay page shown again', async () => (await page()).visibility === 'visible');
    await desktop.holdKey('b');
    const shown = await waitFor('a chip again', async () => {
      const now = await page();
      return now.chips.includes('B') && now;
    });
    assert.ok(!shown.chips.includes('P') && !shown.chips.includes('W'), `keys typed while hidden: ${shown.chips.join(' ')}`);
  } finally {
    overlay.close();
  }
});
