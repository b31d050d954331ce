'use strict';
// An X server with real RandR monitors, for layouts Xvfb cannot give: Xvfb's RandR ignores
// `xrandr --setmonitor`. Xorg's dummy video driver keeps them. The framebuffer gets its final size
// from the configuration, because an area added by a resize at run time keeps a black background;
// the monitors are then laid over it with --setmonitor, the primary one marked with a leading '*'.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// A mode of exactly the framebuffer's size. Its blanking is an ordinary one: Xorg takes a mode with
// 160 pixels of horizontal blanking for a reduced-blanking mode, which the monitor entry refuses.
function modeline(name, width, height) {
  const htotal = width + 400;
  const vtotal = height + 35;
  const clockMHz = (htotal * vtotal * 60) / 1e6;
  return `Modeline "${name}" ${clockMHz.toFixed(2)} ${width} ${width + 100} ${width + 200} ${htotal} ` +
    `${height} ${height + 3} ${height + 9} ${vtotal}`;
}

function config(width, height) {
  const mode = `${width}x${height}`;
  // Enough video memory for the framebuffer at 32 bits a pixel, in KiB, with room to spare.
  const videoRam = Math.ceil((width * height * 4) / 1024) + 16384;
  return `Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "BlankTime" "0"
  Option "StandbyTime" "0"
  Option "SuspendTime" "0"
  Option "OffTime" "0"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam ${videoRam}
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  ${modeline(mode, width, height)}
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual ${width} ${height}
    Modes "${mode}"
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
EndSection
`;
}

// The --setmonitor geometry: size in pixels and millimetres (at 96 dpi), then the position.
function monitorGeometry({ x, y, width, height }) {
  const mm = (px) => Math.round((px * 25.4) / 96);
  return `${width}/${mm(width)}x${height}/${mm(height)}+${x}+${y}`;
}

// Starts Xorg on a display number it picks itself; `startGroup` and `waitFor` come from the desktop
// module so its processes are ended like every other. Returns the server's process and display.
async function startXorgDummy({ size, startGroup, waitFor }) {
  const [width, height] = size;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-xorg-'));
  const configFile = path.join(dir, 'xorg.conf');
  const configDir = path.join(dir, 'xorg.conf.d');
  fs.mkdirSync(configDir);
  fs.writeFileSync(configFile, config(width, height));
  const server = startGroup(
    'Xorg',
    ['-config', configFile, '-configdir', configDir, '-logfile', path.join(dir, 'xorg.log'), '-noreset', '-nolisten',
     'tcp', '-displayfd', '3', '+extension', 'XTEST', '-novtswitch', '-sharevts'],
    process.env,
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
  );
  let number = '';
  server.stdio[3].on('data', (d) => (number += d.toString()));
  try {
    await waitFor('Xorg to report its display', () => /\n/.test(number), { timeout: 20000 });
  } catch (err) {
    let log = '';
    try {
      log = fs.readFileSync(path.join(dir, 'xorg.log'), 'utf8').split('\n').filter((l) => /\(EE\)/.test(l)).join('\n');
    } catch {}
    err.message += `\n${log}`;
    throw err;
  }
  server.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return { server, display: `:${number.trim()}` };
}

// The xrandr commands that replace every monitor made here by `monitors` ({x, y, width, height,
// primary}), named M0, M1, ... in order. Setting or deleting a monitor sends no RandR event (only
// a ConfigureNotify of the root window, measured on this server), so clients that listen for
// output changes would not learn of it; the primary monitor therefore takes the dummy's one output
// (whose automatic monitor would otherwise cover them all) and that output's primary flag is set
// afresh, which notifies every client as a plugged projector does.
function monitorCommands(monitors, previousCount) {
  const holder = Math.max(0, monitors.findIndex((m) => m.primary));
  const commands = [];
  for (let i = 0; i < previousCount; i++) commands.push(`xrandr --delmonitor M${i}`);
  monitors.forEach((m, i) =>
    commands.push(`xrandr --setmonitor ${m.primary ? '\\*' : ''}M${i} ${monitorGeometry(m)} ${i === holder ? 'DUMMY0' : 'none'} >/dev/null`));
  commands.push('xrandr --noprimary', 'xrandr --output DUMMY0 --primary');
  return commands;
}

// Lays out the monitors, one layout after another as fast as xrandr goes (one is the common case;
// several make a storm of changes).
async function setMonitors(desktop, ...layouts) {
  const commands = [];
  for (const monitors of layouts) {
    commands.push(...monitorCommands(monitors, desktop.monitorCount || 0));
    desktop.monitorCount = monitors.length;
  }
  await desktop.x('sh', '-ec', commands.join('\n'));
}

module.exports = { startXorgDummy, setMonitors };
