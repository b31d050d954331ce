'use strict';
// A Wayland session (headless sway with XWayland): the program takes Qt's X11 platform although
// Qt's Wayland platform is installed, so its overlay is an X11 window that covers the output,
// stays above ordinary Wayland windows and lets clicks through to the X11 window below.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { waitFor } = require('../lib/desktop');
const { startSway, nodes } = require('../lib/desktops/sway');
const { near } = require('./lib/scene');

let desktop;
const helpers = [];
before(async () => {
  desktop = await startSway();
});
after(async () => {
  for (const h of helpers) h.kill();
  await desktop?.stop();
});

const WHITE_DIMMED = 255 * 0.45;
const NOTE = /^\[oxlen-glintdeck\] Wayland session: running through XWayland, so pointer, keys and hotkeys are seen only while an X11 window is under the pointer or focused$/m;

async function windowsOf(kind) {
  return nodes(await desktop.tree()).filter((n) => n.type === 'con' || n.type === 'floating_con').filter(kind);
}

test('under sway the overlay is an X11 window above Wayland windows, and clicks pass through it', async () => {
  // An X11 window that counts its clicks, tiled on the left once the Wayland window arrives.
  const witness = spawn('xev', ['-event', 'button'], { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  helpers.push(witness);
  witness.presses = 0;
  witness.stdout.on('data', (d) => (witness.presses += (d.toString().match(/ButtonPress event/g) || []).length));
  await waitFor('the X11 witness', async () => (await windowsOf((n) => n.name === 'Event Tester')).length > 0);

  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  assert.match(app.stderr, NOTE);
  assert.doesNotMatch(app.stderr, /no compositing manager/);

  // An X11 window on XWayland's display, not one of sway's Wayland windows.
  const [id] = await waitFor('the overlay window', async () => desktop.windowsNamed('Oxlen Glintdeck').then((w) => w.length && w));
  assert.equal((await windowsOf((n) => n.name === 'Oxlen Glintdeck' && n.shell !== 'xwayland')).length, 0,
    'the overlay is no Wayland window');
  const g = await desktop.geometry(id);
  assert.deepEqual([g.x, g.y, g.width, g.height], [0, 0, desktop.width, desktop.height], 'the overlay covers the output');

  // A white Wayland window opened after the overlay: the overlay stays above it and dims it.
  const wayland = spawn('foot', ['-o', 'colors.background=ffffff', '-o', 'colors.foreground=ffffff', 'sleep', '600'],
    { env: desktop.env, stdio: 'ignore' });
  helpers.push(wayland);
  const foot = await waitFor('the Wayland window', async () => (await windowsOf((n) => n.app_id === 'foot'))[0]);
  assert.equal(foot.shell, 'xdg_shell');
  const witnessWindow = (await windowsOf((n) => n.name === 'Event Tester'))[0];
  const inside = (r) => [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
  const [fx, fy] = inside(foot.rect);
  await waitFor('the overlay to dim the Wayland window', async () => near((await desktop.screenshot()).mean(fx, fy), WHITE_DIMMED, 8),
    { timeout: 30000 });

  // A click on the witness's area goes through the overlay to the X11 window below, and the
  // spotlight follows the pointer there (XWayland tells X clients where it is over X windows).
  const [wx, wy] = inside(witnessWindow.rect);
  await desktop.pointer(wx, wy);
  // Read beside the pointer: the screenshot shows the cursor itself.
  await waitFor('the spotlight hole at the pointer', async () => (await desktop.screenshot()).mean(wx + 30, wy + 30) > 240,
    { timeout: 10000 });
  const before = witness.presses;
  await desktop.click(wx, wy);
  await waitFor('the click to reach the X11 window below the overlay', () => witness.presses > before);
});
