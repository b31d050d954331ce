'use strict';
// A page command through the real program: the first-run page's link and the system opener.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');

const WELCOME = 'Welcome to Oxlen Glintdeck';
const WARNING = 'open_external_url failed, falling back to location:';

// Stands in for xdg-open: each run writes its parent, its argument count and its arguments, one
// per line, to a file of its own.
const RECORDER = `#!/bin/sh
out="$(dirname "$0")/record.$$"
{ echo "$PPID"; echo "$#"; for a in "$@"; do printf '%s\\n' "$a"; done; } > "$out.tmp"
mv "$out.tmp" "$out"
`;

let desktop;
useDesktop({ wm: true }, (started) => (desktop = started));

test('the first-run link hands this system no settings address; a web address reaches xdg-open as its one argument, detached', async () => {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-bin-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), RECORDER, { mode: 0o755 });
  const runs = () => fs.readdirSync(bin).filter((f) => /^record\.\d+$/.test(f))
    .map((f) => fs.readFileSync(path.join(bin, f), 'utf8').split('\n').slice(0, -1));
  const port = await freePort();
  const app = desktop.launchApp({ env: { PATH: `${bin}:${process.env.PATH}`, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  let page;
  try {
    const id = await waitFor('the first-run window', async () => (await desktop.windowsNamed(WELCOME))[0], { timeout: 30000 });
    page = await openPage(port, 'onboarding.html');
    await waitFor('the first-run page', () => page.evaluate(() => document.readyState === 'complete' && typeof finish === 'function')
      .catch(() => false), { timeout: 60000, interval: 200 });
    // The page's own warning, kept where the test can read it.
    await page.evaluate(() => {
      window.__warnings = [];
      console.warn = (...args) => window.__warnings.push(args.map(String).join(' '));
    });
    // The page's dark background shows once it has loaded; before that the view is white.
    const g = await desktop.geometry(id);
    await waitFor('the first-run page to paint', async () => (await desktop.screenshot()).mean(g.x + g.width / 2, g.y + g.height - 120) < 60,
      { timeout: 60000, interval: 250 });
    await sleep(500);
    // The link is the page's first focusable element. There is no Accessibility settings page on
    // this system: the command refuses the address, and the page's own fallback, a navigation to
    // it, goes nowhere either.
    await desktop.xdotool('key', '--delay', '60', 'Tab', 'Return');
    const warnings = await waitFor('the page to fall back', () => page.evaluate(() => window.__warnings.length && window.__warnings),
      { timeout: 15000 });
    assert.deepEqual(warnings, [`${WARNING} only web addresses (http, https) are opened`]);
    // A granted navigation would replace the page: give it time to commit.
    await sleep(1500);
    assert.equal(await page.evaluate(() => location.href), 'glintdeck://app/onboarding.html');

    const address = "https://example.com/a b?q=$HOME;echo hi&x=`id`|'\"";
    assert.equal(await page.evaluate((url) => window.glintdeck.invoke('open_external_url', { url }), address), null);
    await waitFor('xdg-open to run', () => runs().length > 0, { timeout: 15000 });
    await sleep(300);
    const all = runs();
    assert.equal(all.length, 1, 'only the web address was handed over');
    const [parent, count, ...args] = all[0];
    assert.equal(count, '1');
    assert.deepEqual(args, [address]);
    assert.notEqual(Number(parent), app.pid, 'not a child the program would have to wait for');
    assert.ok(app.running);
  } finally {
    page?.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});
