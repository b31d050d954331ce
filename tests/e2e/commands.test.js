'use strict';
// A page command through the real program: the first-run page's link reaches the system opener.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');

const WELCOME = 'Welcome to Oxlen Glintdeck';
const ACCESSIBILITY = 'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility';

// Stands in for xdg-open: writes its parent, its argument count and its arguments, one per line.
const RECORDER = `#!/bin/sh
out="$(dirname "$0")/record"
{ echo "$PPID"; echo "$#"; for a in "$@"; do printf '%s\\n' "$a"; done; } > "$out.tmp"
mv "$out.tmp" "$out"
`;

let desktop;
useDesktop({ wm: true }, (started) => (desktop = started));

test('the first-run link starts xdg-open with the address as its one argument, detached', async () => {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-bin-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), RECORDER, { mode: 0o755 });
  const app = desktop.launchApp({ env: { PATH: `${bin}:${process.env.PATH}` } });
  try {
    const id = await waitFor('the first-run window', async () => (await desktop.windowsNamed(WELCOME))[0], { timeout: 30000 });
    // The page's dark background shows once it has loaded; before that the view is white.
    const g = await desktop.geometry(id);
    await waitFor('the first-run page to paint', async () => (await desktop.screenshot()).mean(g.x + g.width / 2, g.y + g.height - 120) < 60,
      { timeout: 60000, interval: 250 });
    await sleep(500);
    // The link is the page's first focusable element.
    await desktop.xdotool('key', '--delay', '60', 'Tab', 'Return');
    const record = path.join(bin, 'record');
    const text = await waitFor('xdg-open to run', () => fs.existsSync(record) && fs.readFileSync(record, 'utf8'),
      { timeout: 15000 });
    const [parent, count, ...args] = text.split('\n').slice(0, -1);
    assert.equal(count, '1');
    assert.deepEqual(args, [ACCESSIBILITY]);
    assert.notEqual(Number(parent), app.pid, 'not a child the program would have to wait for');
    await sleep(300);
    assert.ok(app.running);
  } finally {
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});
