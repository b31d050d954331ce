'use strict';
// The tray icon and its menu as a user meets them, in Debian's trayer (stalonetray where the
// release has no trayer).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop, useDesktop, waitFor, sleep, startGroup, GREY } = require('../lib/desktop');
const { startTray } = require('../lib/desktops/window_managers');
const { DIM, near, line, arrowShown } = require('./lib/scene');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
// Offset from the menu's top and bottom edge to the middle of its first and last item.
const ITEM_CENTRE = 12;

let desktop;
useDesktop({ tray: true }, (started) => (desktop = started));

function launch(d = desktop) {
  return d.launchApp({ onboarded: true });
}

// The program's icon inside the tray host's panel, as xwininfo's tree shows it: its absolute
// window and geometry, or null while it is not embedded.
async function embeddedIcon(d) {
  const [panel] = await d.windowsNamed(d.trayWindow);
  if (!panel) return null;
  const tree = await d.x('xwininfo', '-tree', '-id', panel);
  const line = tree.split('\n').find((l) => l.includes('("oxlen-glintdeck" "Oxlen Glintdeck")'));
  if (!line) return null;
  const m = /^\s*(0x[0-9a-f]+).*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)/.exec(line);
  return m && { id: m[1], width: Number(m[2]), height: Number(m[3]), x: Number(m[4]), y: Number(m[5]) };
}

// The icon once a click on it can reach it: the host reparents an icon before it maps it, and
// sizes its panel to its icons, so under load a click aimed at an icon that has just appeared in
// the tree lands on the panel instead.
async function settledIcon(d) {
  let last = null;
  let since = 0;
  return waitFor('the icon in the tray to be shown where it stays', async () => {
    const found = await embeddedIcon(d);
    const now = found && (await d.geometry(found.id).catch(() => null))?.mapped ? found : null;
    const same = now && last && ['x', 'y', 'width', 'height'].every((k) => now[k] === last[k]);
    if (!same) {
      last = now;
      since = Date.now();
      return null;
    }
    return Date.now() - since >= 400 ? now : null;
  }, { timeout: 30000 });
}

// Visible windows of the program other than the overlay and the icon: the menu when it is open.
async function popups(app, known) {
  let ids;
  try {
    ids = (await desktop.x('xdotool', 'search', '--onlyvisible', '--pid', String(app.pid))).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
  const out = [];
  for (const id of ids) {
    if (known.includes(id)) continue;
    try {
      const g = await desktop.geometry(id);
      if (g.mapped) out.push({ id, ...g });
    } catch {} // gone between the search and the look

  }
  return out;
}

async function overlayMapped(d = desktop) {
  for (const id of await d.windowsNamed('Oxlen Glintdeck')) {
    const g = await d.geometry(id);
    if (g.mapped && g.width === d.width && g.height === d.height) return true;
  }
  return false;
}

async function openMenu(app, known, d = desktop) {
  const icon = await settledIcon(d);
  await d.click(icon.x + icon.width / 2, icon.y + icon.height / 2);
  const [menu] = await waitFor('the tray menu', async () => {
    const p = await popups(app, known);
    return p.length ? p : null;
  });
  return menu;
}

test('the icon appears in the tray; the product line does nothing; Quit ends the program with status 0', async () => {
  const app = launch();
  const icon = await waitFor('the icon in the tray', () => embeddedIcon(desktop), { timeout: 30000 });
  assert.ok(icon.width > 0 && icon.height > 0);
  assert.ok(await overlayMapped());
  const known = (await desktop.x('xdotool', 'search', '--onlyvisible', '--pid', String(app.pid))).split('\n').filter(Boolean);

  // A left click opens the menu; the greyed product line at its top cannot be chosen.
  let menu = await openMenu(app, known);
  assert.ok(menu.height > 6 * 15, `a menu of six items and two separators, got ${menu.width}x${menu.height}`);
  await desktop.click(menu.x + menu.width / 2, menu.y + ITEM_CENTRE);
  await sleep(700);
  assert.ok(app.running, 'still running');
  assert.deepEqual(await desktop.windowsNamed(SETTINGS), [], 'no window opened');
  assert.ok(await overlayMapped(), 'the overlay stays shown');
  await desktop.xdotool('key', 'Escape');
  await waitFor('the menu to close', async () => (await popups(app, known)).length === 0);

  menu = await openMenu(app, known);
  await desktop.click(menu.x + menu.width / 2, menu.y + menu.height - ITEM_CENTRE);
  const { code, signal } = await app.waitForExit(15000);
  assert.equal(signal, null);
  assert.equal(code, 0);
});

test('the menu items act as their hotkeys: show/hide, spotlight, clear and settings', async () => {
  await desktop.xdotool('mousemove', '200', '200');
  const app = launch();
  await waitFor('the icon in the tray', () => embeddedIcon(desktop), { timeout: 30000 });
  await waitFor('the overlay page', async () => near((await desktop.screenshot()).mean(400, 400), DIM), { timeout: 30000 });
  const known = (await desktop.x('xdotool', 'search', '--onlyvisible', '--pid', String(app.pid))).split('\n').filter(Boolean);
  // Six items of one height and two separators that share what is left: show/hide, spotlight,
  // clear and settings are the second to the fifth item, right after the first separator.
  const choose = async (nth) => {
    const menu = await openMenu(app, known);
    const item = 2 * ITEM_CENTRE;
    const separator = (menu.height - 6 * item) / 2;
    await desktop.click(menu.x + menu.width / 2, menu.y + item + separator + (nth - 1) * item + ITEM_CENTRE);
    // The menu itself, not every new window: choosing Settings maps one.
    await waitFor('the menu to close', async () => !(await popups(app, known)).some((p) => p.id === menu.id));
  };
  const dimAt = async () => (await desktop.screenshot()).mean(400, 400);

  await choose(1);
  await waitFor('the overlay to hide', async () => !(await overlayMapped()));
  await choose(1);
  await waitFor('the overlay to return', async () => near(await dimAt(), DIM));

  await choose(2);
  await waitFor('the spotlight to go', async () => near(await dimAt(), GREY));
  await choose(2);
  await waitFor('the spotlight to return', async () => near(await dimAt(), DIM));

  await desktop.xdotool('keydown', 'F2');
  await sleep(150);
  await desktop.drag(line([300, 300], [700, 300], 20), 0.015);
  await desktop.xdotool('keyup', 'F2');
  await desktop.xdotool('mousemove', '200', '600');
  await waitFor('the arrow', async () => arrowShown(await desktop.screenshot()));
  await choose(3);
  await waitFor('the arrow to be cleared', async () => !arrowShown(await desktop.screenshot()));

  await choose(4);
  await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS)).length > 0);
  assert.ok(app.running);
});

test('started before any tray host, the icon appears once one starts', async () => {
  const own = await startDesktop();
  try {
    const app = launch(own);
    await app.waitForStderr(/monitor:/, 30000);
    await sleep(1500);
    assert.ok(app.running, 'a missing tray host is no start-up failure');
    assert.doesNotMatch(app.stderr, /Failed to setup app/);

    // The desktop's own tray host, started late: it ends with the desktop.
    await startTray(own, true, { startGroup, waitFor, sleep });
    const icon = await waitFor('the icon in the late tray', () => embeddedIcon(own), { timeout: 30000 });
    assert.ok(icon.width > 0);
    assert.ok(app.running);
  } finally {
    await own.stop();
  }
});
