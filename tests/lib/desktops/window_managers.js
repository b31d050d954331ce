'use strict';
// The window managers, compositors and tray hosts people run, each as Debian packages it under
// Xvfb: openbox, Xfce's xfwm4, KDE's kwin_x11 and i3; xcompmgr, picom and the compositors built
// into xfwm4 and kwin; trayer (XEmbed) and xfce4-panel (StatusNotifierItem over D-Bus, with a
// window list). Every process is started in a group the desktop ends on stop().
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const WINDOW_MANAGERS = ['openbox', 'xfwm4', 'kwin', 'i3'];
const COMPOSITORS = ['xcompmgr', 'picom', 'xfwm4', 'kwin'];
// stalonetray stands in for trayer where the release has no trayer (Debian testing).
const TRAYS = ['trayer', 'stalonetray', 'xfce4-panel'];
const installed = (program) => process.env.PATH.split(':').some((dir) => fs.existsSync(path.join(dir, program)));

// Where the panel sits and how tall it is: the tests find its tray and window list there.
const PANEL_HEIGHT = 32;

function pick(value, defaultName, known, what) {
  const name = value === true ? defaultName : value;
  if (!known.includes(name)) throw new Error(`unknown ${what} ${JSON.stringify(value)}; one of ${known.join(', ')}`);
  return name;
}

// A private configuration home for the desktop's own programs, so that no user setting of the
// machine that runs the tests changes what they do.
function configHome(desktop) {
  if (!desktop.rigHome) {
    desktop.rigHome = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-desktop-'));
    desktop.env.XDG_CONFIG_HOME = path.join(desktop.rigHome, 'config');
    desktop.env.XDG_DATA_HOME = path.join(desktop.rigHome, 'data');
    desktop.env.XDG_CACHE_HOME = path.join(desktop.rigHome, 'cache');
    // GTK's accessibility bridge would wait for a bus nobody runs here.
    desktop.env.NO_AT_BRIDGE = '1';
  }
  return desktop.env.XDG_CONFIG_HOME;
}

function writeConfig(desktop, relative, text) {
  const file = path.join(configHome(desktop), relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  return file;
}

// One session bus per desktop, shared by the window manager, the panel and the programs
// launched on it (they inherit the desktop's environment), as a desktop session has.
async function sessionBus(desktop, { startGroup, waitFor }) {
  if (desktop.ownBus) return;
  configHome(desktop);
  const daemon = startGroup('dbus-daemon', ['--session', '--nofork', '--print-address=1'], desktop.env,
    { stdio: ['ignore', 'pipe', 'ignore'] });
  desktop.children.push(daemon);
  let out = '';
  daemon.stdout.on('data', (d) => (out += d.toString()));
  await waitFor('the session bus', () => /\n/.test(out), { timeout: 10000 });
  desktop.env.DBUS_SESSION_BUS_ADDRESS = out.trim();
  desktop.ownBus = true;
}

async function wmRunning(desktop) {
  try {
    const root = await desktop.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK');
    const m = /window id # (0x[0-9a-f]+)/.exec(root);
    if (!m) return false;
    // A manager that died leaves the root property behind; the window it names goes with it.
    return /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(await desktop.x('xprop', '-id', m[1], '_NET_SUPPORTING_WM_CHECK'));
  } catch {
    return false;
  }
}

const I3_CONFIG = `# i3 config file (v4)
# no bar, no status line: only the tiling window manager (a config without the version line
# is taken for an old one and converted, which adds a bar)
font pango:DejaVu Sans 8
focus_follows_mouse no
`;

async function startWindowManager(desktop, value, tools) {
  const name = pick(value, 'openbox', WINDOW_MANAGERS, 'window manager');
  const { startGroup, waitFor } = tools;
  const env = desktop.env;
  let child;
  switch (name) {
    case 'openbox':
      child = startGroup('openbox', ['--sm-disable'], env);
      break;
    case 'xfwm4':
      await sessionBus(desktop, tools);
      // The compositor is part of the window manager: on when the desktop asks for it.
      child = startGroup('xfwm4', ['--sm-client-disable', `--compositor=${desktop.wants.compositor === 'xfwm4' ? 'on' : 'off'}`,
        '--vblank=off'], env);
      break;
    case 'kwin':
      await sessionBus(desktop, tools);
      // No GPU here: OpenGL through Mesa's software rasteriser. KWIN_COMPOSE=N turns it off.
      child = startGroup('kwin_x11', [], {
        ...env,
        KWIN_COMPOSE: desktop.wants.compositor === 'kwin' ? 'O2' : 'N',
        LIBGL_ALWAYS_SOFTWARE: '1',
        QT_QPA_PLATFORM: 'xcb',
      });
      break;
    case 'i3':
      child = startGroup('i3', ['-c', writeConfig(desktop, 'i3/config', I3_CONFIG)], env);
      break;
  }
  desktop.children.push(child);
  await waitFor(`the window manager ${name}`, () => wmRunning(desktop), { timeout: 30000 });
  desktop.windowManager = name;
}

// Whether kwin has its compositing running, as it says on the session bus.
async function kwinCompositing(desktop) {
  try {
    const out = await desktop.x('gdbus', 'call', '--session', '--dest', 'org.kde.KWin', '--object-path', '/Compositor',
      '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.kwin.Compositing', 'active');
    return /true/.test(out);
  } catch {
    return false;
  }
}

async function startCompositor(desktop, value, { startGroup, waitFor, sleep }) {
  const name = pick(value, 'xcompmgr', COMPOSITORS, 'compositor');
  switch (name) {
    case 'xcompmgr':
      desktop.children.push(startGroup('xcompmgr', [], desktop.env));
      // xcompmgr announces nothing a client can poll cheaply; it is up well within this pause.
      await sleep(300);
      break;
    case 'picom':
      // Shadows on, as most picom setups have them, so a shadow the overlay must not have shows.
      // No configuration file: the machine's own must not change the test.
      desktop.children.push(startGroup('picom', ['--config', '/dev/null', '--backend', 'xrender', '--shadow', '--no-vsync'],
        desktop.env));
      await waitFor('picom', async () => {
        try {
          return /picom/i.test(await desktop.x('xdotool', 'search', '--classname', 'picom'));
        } catch {
          return false;
        }
      }, { timeout: 10000 }).catch(() => sleep(500));
      break;
    case 'xfwm4':
    case 'kwin':
      if (desktop.windowManager !== name) throw new Error(`the ${name} compositor runs inside the ${name} window manager`);
      if (name === 'kwin') await waitFor('kwin compositing', () => kwinCompositing(desktop), { timeout: 30000 });
      else await sleep(500);
      break;
  }
  desktop.compositor = name;
}

// xfce4-panel's own settings: one panel along the bottom edge with the window list at its left and
// the tray at its right end (the tray holds both XEmbed icons and StatusNotifierItems, and runs
// the watcher for the latter).
const PANEL_CONFIG = `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="${PANEL_HEIGHT}"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="3"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist">
      <property name="flat-buttons" type="bool" value="false"/>
    </property>
    <property name="plugin-3" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
`;

async function startTray(desktop, value, tools) {
  let name = pick(value, 'trayer', TRAYS, 'tray host');
  if (name === 'trayer' && !installed('trayer') && installed('stalonetray')) name = 'stalonetray';
  const { startGroup, waitFor } = tools;
  if (name === 'stalonetray') {
    desktop.children.push(startGroup('stalonetray', ['--geometry', '1x1-0-0', '--grow-gravity', 'SE', '--icon-size', '32',
      '--background', '#202020', '--kludges', 'force_icons_size', '--window-type', 'dock'], desktop.env));
    await waitFor('the tray host', async () => (await desktop.windowsNamed('stalonetray')).length > 0, { timeout: 10000 });
    desktop.trayWindow = 'stalonetray';
  } else if (name === 'trayer') {
    desktop.children.push(
      startGroup(
        'trayer',
        ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request', '--height', '32', '--SetDockType', 'true',
         '--transparent', 'false', '--tint', '0x202020', '--expand', 'true'],
        desktop.env,
      ),
    );
    await waitFor('the tray host', async () => (await desktop.windowsNamed('panel')).length > 0, { timeout: 10000 });
    desktop.trayWindow = 'panel';
  } else {
    await sessionBus(desktop, tools);
    writeConfig(desktop, 'xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml', PANEL_CONFIG);
    desktop.children.push(startGroup('xfce4-panel', ['--disable-wm-check'], desktop.env));
    await waitFor('the panel\u2019s StatusNotifierItem watcher', () => statusNotifierItems(desktop), { timeout: 30000 });
  }
  desktop.tray = name;
}

// The items the StatusNotifierItem watcher lists (empty array once it runs), or null without one.
async function statusNotifierItems(desktop) {
  try {
    const out = await desktop.x('gdbus', 'call', '--session', '--dest', 'org.kde.StatusNotifierWatcher', '--object-path',
      '/StatusNotifierWatcher', '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierWatcher',
      'RegisteredStatusNotifierItems');
    return [...out.matchAll(/'([^']+)'/g)].map((m) => m[1]);
  } catch {
    return null;
  }
}

module.exports = { startWindowManager, startCompositor, startTray, statusNotifierItems, PANEL_HEIGHT };
