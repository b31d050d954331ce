'use strict';
// One short scenario under each desktop people run: openbox with xcompmgr or picom, Xfce's xfwm4
// with its compositor and panel, KDE's kwin_x11 compositing, and i3 with picom. Over a white
// full-screen window opened after it, the overlay must cover the monitor, dim it without frame or
// shadow, keep the spotlight on the pointer, let clicks through, take the keyboard for F2, and
// stay out of window lists; the settings window gets a frame and closes to hidden; the tray
// icon shows where a tray host runs.
const { describe, test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');
const { statusNotifierItems, PANEL_HEIGHT } = require('../lib/desktops/window_managers');
const { near, line, arrowShown, startWitness } = require('./lib/scene');
const { readFirstRun } = require('./lib/first_run');
const { knownFailing } = require('./lib/known_failing');

const TITLE = 'Oxlen Glintdeck';
const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const WELCOME = 'Welcome to Oxlen Glintdeck';
const WHITE_DIMMED = 255 * 0.45; // white under the default dimming of 0.55

const DESKTOPS = [
  { name: 'openbox + xcompmgr, trayer', wm: 'openbox', compositor: 'xcompmgr', tray: 'trayer' },
  { name: 'openbox + picom', wm: 'openbox', compositor: 'picom' },
  { name: 'Xfce: xfwm4 compositing, xfce4-panel', wm: 'xfwm4', compositor: 'xfwm4', tray: 'xfce4-panel' },
  // KWin paints the windows it manages in its own order and every unmanaged window above them all,
  // whatever the X server's order (Workspace::updateXStackingOrder): a window shown in front of the
  // overlay is so only through the hole cut for it out of the overlay's shape.
  { name: 'KDE: kwin_x11 compositing', wm: 'kwin', compositor: 'kwin' },
  // i3 refocuses its own client whenever a hotkey's grab starts, F2's repeats included.
  { name: 'i3 + picom', wm: 'i3', compositor: 'picom' },
];

// The X properties of a window, as xprop prints them.
const xprop = (desktop, id, ...names) => desktop.x('xprop', '-id', id, ...names);

// The window that holds a client: itself when nothing reparented it, else the manager's frame.
async function parentOf(desktop, id) {
  const out = await desktop.x('xwininfo', '-children', '-id', id);
  return /Parent window id: (0x[0-9a-f]+)/.exec(out)[1];
}
async function rootId(desktop) {
  return /Window id: (0x[0-9a-f]+)/.exec(await desktop.x('xwininfo', '-root'))[1];
}

// Whether the window manager put a frame around a client: frame extents it announces, or a
// frame window it reparented the client into.
async function framed(desktop, id) {
  const extents = /_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)/.exec(await xprop(desktop, id, '_NET_FRAME_EXTENTS'));
  if (extents && extents[1].split(',').some((v) => Number(v) > 0)) return true;
  return (await parentOf(desktop, id)) !== (await rootId(desktop));
}

async function overlayId(desktop) {
  const [id] = await desktop.windowsNamed(TITLE);
  return id || null;
}

// A white window that reports the clicks it receives, made full-screen through the window manager.
async function fullScreenWitness(desktop) {
  // Without xev's own black border, so that the screen's edge pixels are the window's white.
  const witness = await startWitness(desktop, '500x300+300+200', { border: 0 });
  const [id] = await desktop.windowsNamed('Event Tester');
  let g;
  await waitFor('the witness to fill the screen', async () => {
    // Asked again until it holds: a manager that has not taken the window in yet ignores it.
    await desktop.x('wmctrl', '-i', '-r', id, '-b', 'add,fullscreen');
    await sleep(100);
    g = await desktop.geometry(id);
    return g.x === 0 && g.y === 0 && g.width === desktop.width && g.height === desktop.height;
  }).catch((err) => {
    err.message += `: ${JSON.stringify(g)}`;
    throw err;
  });
  return witness;
}

// How many distinct colours a strip of the screen holds: a plain panel background is one or two.
function colours(shot, x0, y0, x1, y1) {
  const seen = new Set();
  for (let y = y0; y < y1; y += 2) for (let x = x0; x < x1; x += 2) seen.add(shot.pixel(x, y).join());
  return seen.size;
}

for (const rig of DESKTOPS) {
  describe(rig.name, () => {
    let desktop;
    let witness = null;
    useDesktop({ wm: rig.wm, compositor: rig.compositor, tray: rig.tray }, (started) => (desktop = started));
    afterEach(() => {
      witness?.kill();
      witness = null;
    });

    test('the overlay covers the monitor above a full-screen window, lets clicks through, takes F2; settings framed', async () => {
      await desktop.xdotool('mousemove', '720', '120');
      const app = desktop.launchApp({ onboarded: true });
      await app.waitForStderr(/keyboard thread up/, 30000);

      // Covers the monitor, unframed, out of taskbars and pagers.
      const overlay = await waitFor('the overlay', () => overlayId(desktop), { timeout: 30000 });
      const g = await desktop.geometry(overlay);
      assert.deepEqual(g, { x: 0, y: 0, width: desktop.width, height: desktop.height, mapped: true });
      assert.equal(await parentOf(desktop, overlay), await rootId(desktop), 'no frame around the overlay');
      const state = await xprop(desktop, overlay, '_NET_WM_STATE');
      assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
      assert.match(state, /_NET_WM_STATE_SKIP_PAGER/);
      // The type compositors draw no shadow around, first of its types, after the setup changed
      // the window's flags.
      const desktopTypeFirst = /_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_DESKTOP\b/;
      assert.match(await xprop(desktop, overlay, '_NET_WM_WINDOW_TYPE'), desktopTypeFirst);

      // The settings window: a frame from the window manager, and closing it only hides it.
      await desktop.holdKey('F6');
      const settings = await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS))[0]);
      await waitFor('the settings window\u2019s frame', () => framed(desktop, settings));
      await desktop.askToClose(SETTINGS);
      await waitFor('the settings window to hide', async () => (await desktop.windowsNamed(SETTINGS)).length === 0);
      await sleep(300);
      assert.ok(app.running, 'closing the settings window does not end the program');

      // A full-screen window opened after the overlay stays under it: white at the pointer,
      // dimmed white everywhere else, to the very edges (no frame, no shadow, no black).
      witness = await fullScreenWitness(desktop);
      await desktop.xdotool('mousemove', '720', '450');
      const [w, h] = [desktop.width, desktop.height];
      const far = [[200, 200], [2, 2], [w - 3, 2], [2, h - 3], [w - 3, h - 3], [w / 2, h - 3]];
      const shot = await waitFor('the spotlight over the full-screen window', async () => {
        const s = await desktop.screenshot();
        return s.mean(720, 450) > 245 && far.every(([x, y]) => near(s.mean(x, y, 1), WHITE_DIMMED, 6)) ? s : null;
      }, { timeout: 20000 }).catch(async (err) => {
        const s = await desktop.screenshot();
        err.message += `: pointer ${s.mean(720, 450)}, far ${far.map(([x, y]) => s.mean(x, y, 1)).join(' ')}, pixels ${far.map(([x, y]) => s.pixel(x, y).join('/')).join(' ')}`;
        throw err;
      });
      assert.ok(shot);

      // A click reaches the window below.
      const before = witness.presses;
      await desktop.click(900, 600);
      await waitFor('the click to reach the window below', () => witness.presses > before);

      // F2: the overlay takes the mouse and the keyboard; Escape reaches its page.
      const focusBefore = (await desktop.x('xdotool', 'getwindowfocus')).trim();
      await desktop.xdotool('keydown', 'F2');
      await waitFor('the keyboard focus on the overlay', async () =>
        (await desktop.x('xdotool', 'getwindowfocus')).trim() === String(Number(overlay)), { timeout: 5000 });
      await desktop.drag(line([300, 300], [700, 300], 20), 0.015);
      await desktop.xdotool('mousemove', '1300', '700');
      await waitFor('the arrow', async () => arrowShown(await desktop.screenshot()));
      const clicksWhileHeld = witness.presses;
      await desktop.holdKey('Escape', 60);
      await waitFor('Escape to clear the arrow', async () => !arrowShown(await desktop.screenshot()));
      await desktop.xdotool('keyup', 'F2');
      // The keyboard goes back to the window that had it, with no click.
      await waitFor('the keyboard back on the window that had it before F2', async () =>
        (await desktop.x('xdotool', 'getwindowfocus').catch(() => '')).trim() === focusBefore, { timeout: 5000 });
      assert.equal(witness.presses, clicksWhileHeld, 'the drag went to the overlay, not below');
      // The release reaches the program a moment after the key goes up, on a loaded machine a
      // click later: click until one passes through (a click on the overlay out of a drawing mode
      // does nothing), so only an overlay that keeps the mouse fails.
      await waitFor('click-through again after F2', async () => {
        await desktop.click(900, 600);
        return witness.presses > clicksWhileHeld;
      });
      assert.match(await xprop(desktop, overlay, '_NET_WM_WINDOW_TYPE'), desktopTypeFirst, 'still a desktop window after F2');
    });

    const FIRST_START = 'on a first start the first-run window stays in front of the overlay, undimmed, through F5 and F1';
    test(FIRST_START, { todo: knownFailing(rig.compositor, `${rig.name}: ${FIRST_START}`) }, async () => {
      // A white window beside the first-run window shows that the overlay dims the rest.
      witness = await startWitness(desktop, '300x300+1100+300', { border: 0 });
      await desktop.xdotool('mousemove', '40', '40');
      const app = desktop.launchApp();
      await app.waitForStderr(/keyboard thread up/, 30000);
      await waitFor('the overlay', () => overlayId(desktop), { timeout: 30000 });
      await waitFor('the first-run window', async () => (await desktop.windowsNamed(WELCOME))[0], { timeout: 30000 });
      // The white window beside it dimmed: the overlay is up.
      const lit = [1250, 450];
      const undimmed = (what) => waitFor(what, async () => {
        const shot = await desktop.screenshot();
        return near(shot.mean(...lit), WHITE_DIMMED, 6) && readFirstRun(shot)?.undimmed;
      }, { timeout: 20000 }).catch(async (err) => {
        const shot = await desktop.screenshot();
        err.message += `: white window ${shot.mean(...lit)}, ${readFirstRun(shot)?.text ?? 'no first-run window'}`;
        throw err;
      });
      await undimmed('the first-run window undimmed in front of the dimming overlay');
      // Shown again, the overlay goes back behind the first-run window.
      for (const key of ['F5', 'F5', 'F1', 'F1']) await desktop.holdKey(key);
      await undimmed('the first-run window still undimmed after F5 and F1');

      // Moved over the white window, the first-run window is undimmed where it went; moved back,
      // the white window it uncovers is dimmed again.
      const [welcome] = await desktop.windowsNamed(WELCOME);
      const home = await desktop.geometry(welcome);
      const moveTo = (x, what) => desktop.xdotool('windowmove', welcome, String(x), String(home.y)).then(() =>
        waitFor(what, async () => Math.abs((await desktop.geometry(welcome)).x - x) < 40, { timeout: 10000 }));
      await moveTo(930, 'the first-run window moved over the white window');
      await waitFor('the first-run window undimmed over the white window', async () => {
        const firstRun = readFirstRun(await desktop.screenshot());
        return firstRun?.undimmed && firstRun.area.x > 900;
      }, { timeout: 20000 }).catch(async (err) => {
        err.message += `: ${readFirstRun(await desktop.screenshot())?.text ?? 'no first-run window'}`;
        throw err;
      });
      await moveTo(home.x, 'the first-run window moved back');
      await undimmed('the first-run window undimmed back where it was, the white window dimmed again');

      // Closed over the white window, it leaves the white window dimmed again.
      await moveTo(930, 'the first-run window moved over the white window again');
      await desktop.askToClose(WELCOME);
      await waitFor('the first-run window to close', async () => (await desktop.windowsNamed(WELCOME)).length === 0);
      await waitFor('the white window dimmed where the first-run window was', async () => {
        const shot = await desktop.screenshot();
        return near(shot.mean(...lit), WHITE_DIMMED, 6) && !readFirstRun(shot);
      }, { timeout: 20000 }).catch(async (err) => {
        err.message += `: white window ${(await desktop.screenshot()).mean(...lit)}`;
        throw err;
      });
      assert.ok(app.running);
    });

    if (rig.tray === 'trayer') {
      test('the tray icon shows in trayer', async () => {
        const app = desktop.launchApp({ onboarded: true });
        await waitFor('the icon in the tray', async () => {
          const [panel] = await desktop.windowsNamed(desktop.trayWindow);
          const tree = panel ? await desktop.x('xwininfo', '-tree', '-id', panel) : '';
          return tree.includes('("oxlen-glintdeck" "Oxlen Glintdeck")');
        }, { timeout: 30000 });
        assert.ok(app.running);
      });
    }

    if (rig.tray === 'xfce4-panel') {
      test('xfce4-panel: the tray item through StatusNotifierItem, its menu, and no task button for the overlay', async () => {
        // A white window to read the dimming on: xfwm4's compositor paints no root background.
        witness = await startWitness(desktop, '700x450+100+100', { border: 0 });
        await panelScenario(desktop);
      });
    }
  });
}

// The panel along the bottom edge holds the window list, then the tray at its right end.
async function panelScenario(desktop) {
  const top = desktop.height - PANEL_HEIGHT + 4;
  const bottom = desktop.height - 4;
  const taskList = (shot) => colours(shot, 4, top, Math.round(desktop.width * 0.6), bottom);
  const trayArea = (shot) => colours(shot, desktop.width - 120, top, desktop.width - 4, bottom);

  await desktop.xdotool('mousemove', '720', '120');
  const empty = await desktop.screenshot();
  const app = desktop.launchApp({ onboarded: true });
  await app.waitForStderr(/keyboard thread up/, 30000);
  const overlay = await waitFor('the overlay', () => overlayId(desktop), { timeout: 30000 });

  // The item is registered with the panel's watcher and drawn in the tray.
  const item = await waitFor('our item at the watcher', () => itemOf(desktop, app.pid), { timeout: 30000 });
  await waitFor('the icon in the panel\u2019s tray', async () => trayArea(await desktop.screenshot()) > trayArea(empty) + 3);

  // The window list shows no button for the overlay, but one for the settings window.
  await sleep(500);
  assert.ok(taskList(await desktop.screenshot()) <= taskList(empty) + 1, 'no task button while only the overlay is up');
  assert.match(await xprop(desktop, overlay, '_NET_WM_STATE'), /SKIP_TASKBAR/);
  await desktop.holdKey('F6');
  await waitFor('a task button for the settings window', async () => taskList(await desktop.screenshot()) > taskList(empty) + 8);
  await desktop.askToClose(SETTINGS);
  await waitFor('the settings window\u2019s button to go', async () => taskList(await desktop.screenshot()) <= taskList(empty) + 1);

  // The menu the panel shows, reached the way the panel reaches it: com.canonical.dbusmenu.
  const menu = await dbusMenu(desktop, item);
  const ids = Object.fromEntries(menu.map((m) => [m.label, m.id]));
  for (const label of ['Hiện / Ẩn overlay (F5)', 'Bật / tắt spotlight (F1)', 'Xoá hình vẽ + mũi tên (F4)', 'Settings\u2026 (F6)', 'Quit'])
    assert.ok(ids[label] !== undefined, `menu item ${label} in ${JSON.stringify(menu)}`);
  const choose = (label) => dbusMenuClick(desktop, item, ids[label]);
  const overlayShown = async () => (await overlayId(desktop)) !== null;
  const dimAt = async () => (await desktop.screenshot()).mean(400, 400);
  const dimmed = await dimAt();

  await choose('Hiện / Ẩn overlay (F5)');
  await waitFor('the overlay to hide', async () => !(await overlayShown()));
  await choose('Hiện / Ẩn overlay (F5)');
  await waitFor('the overlay to return', async () => (await overlayShown()) && near(await dimAt(), dimmed));

  await choose('Bật / tắt spotlight (F1)');
  await waitFor('the dimming to go', async () => (await dimAt()) > dimmed + 30);
  await choose('Bật / tắt spotlight (F1)');
  await waitFor('the dimming to return', async () => near(await dimAt(), dimmed));

  await desktop.xdotool('keydown', 'F2');
  await sleep(150);
  await desktop.drag(line([300, 300], [700, 300], 20), 0.015);
  await desktop.xdotool('keyup', 'F2');
  await desktop.xdotool('mousemove', '720', '120');
  await waitFor('the arrow', async () => arrowShown(await desktop.screenshot()));
  await choose('Xoá hình vẽ + mũi tên (F4)');
  await waitFor('the arrow to be cleared', async () => !arrowShown(await desktop.screenshot()));

  await choose('Settings\u2026 (F6)');
  await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS)).length > 0);

  await choose('Quit');
  const { code, signal } = await app.waitForExit(15000);
  assert.equal(signal, null);
  assert.equal(code, 0);
}

// The watcher's entry whose bus connection belongs to the process.
async function itemOf(desktop, pid) {
  for (const item of (await statusNotifierItems(desktop)) || []) {
    const owner = await desktop.x('gdbus', 'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', splitItem(item)[0]);
    if (new RegExp(`\\b${pid}\\b`).test(owner)) return item;
  }
  return null;
}

// The object path of the item's menu, as the item itself gives it.
async function menuPath(desktop, item) {
  const [service, itemPath = '/StatusNotifierItem'] = splitItem(item);
  const out = await desktop.x('gdbus', 'call', '--session', '--dest', service, '--object-path', itemPath, '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu');
  return /objectpath '([^']+)'/.exec(out)[1];
}

// The menu's labelled entries, from its layout.
async function dbusMenu(desktop, item) {
  const layout = await desktop.x('gdbus', 'call', '--session', '--dest', splitItem(item)[0], '--object-path',
    await menuPath(desktop, item), '--method', 'com.canonical.dbusmenu.GetLayout', '0', 'int32 -1', '[]');
  const out = [];
  for (const m of layout.matchAll(/\((\d+), \{([^}]*)\}/g)) {
    const label = /'label': <'([^']*)'>/.exec(m[2]);
    if (label) out.push({ id: Number(m[1]), label: label[1].replace(/_/g, '') });
  }
  return out;
}

// What the panel sends when the user chooses an entry.
async function dbusMenuClick(desktop, item, id) {
  await desktop.x('gdbus', 'call', '--session', '--dest', splitItem(item)[0], '--object-path', await menuPath(desktop, item),
    '--method', 'com.canonical.dbusmenu.Event', String(id), 'clicked', '<0>', '0').catch((err) => {
    // Quit ends the program before its answer leaves.
    if (!/NoReply/.test(err.message)) throw err;
  });
}

// A watcher entry is a bus name, optionally followed by the item's object path.
function splitItem(item) {
  const slash = item.indexOf('/');
  return slash < 0 ? [item] : [item.slice(0, slash), item.slice(slash)];
}
