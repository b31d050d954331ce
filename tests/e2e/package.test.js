'use strict';
// The Debian package as a user meets it: built by CPack, installed with apt into a clean Debian
// root that holds only the essential set, apt and what the package declares (recommends off), and
// the installed program started there against a desktop on this machine. The desktop and every
// test tool (Xvfb, the compositor, xdotool, xwd, the validators) stay outside the root, so none of
// them can bring in a library the package forgot.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startDesktop, waitFor, sleep } = require('../lib/desktop');
const { DIM, near } = require('./lib/scene');
const { CleanRoot, run } = require('./lib/clean_root');

const ROOT = path.join(__dirname, '..', '..');
const BUILD = path.join(ROOT, 'build');
const ID = 'com.oxlen.glintdeck';
const WELCOME = 'Welcome to Oxlen Glintdeck';
const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';
const HOME = '/home/tester';
const OLD_VERSION = '0.9.0';
// A package is for the Debian release it was built on: its version says which, and its GNOME Shell
// extension has the entry of that release's Shell (a module from 45 on, a script before).
const CODENAME = /^VERSION_CODENAME=(.*)$/m.exec(fs.readFileSync('/etc/os-release', 'utf8'))?.[1];
const RELEASE = { bookworm: { suffix: '~deb12', shell: 43 }, trixie: { suffix: '~deb13', shell: 48 },
  forky: { suffix: '~deb14', shell: 50 } }[CODENAME] ?? { suffix: '', shell: 43 };
const VERSION = `1.0.0${RELEASE.suffix}`;

const skip = process.getuid() !== 0 ? 'needs root (chroot and mounts)' : false;

let desktop = null;
let root = null;
let work = null;
const debs = {};
let program = null;
let lintian = null;

// The .deb of the current build, and one of the same program under an older version number.
async function buildPackages() {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-package-'));
  const config = path.join(BUILD, 'CPackConfig.cmake');
  for (const [name, extra] of [['current', []], ['old', ['-D', `CPACK_PACKAGE_VERSION=${OLD_VERSION}`]]]) {
    const out = path.join(work, name);
    await run('cpack', ['--config', config, '-B', out, ...extra]);
    const [deb] = fs.readdirSync(out).filter((f) => f.endsWith('.deb'));
    assert.ok(deb, `cpack made no .deb in ${out}`);
    debs[name] = path.join(out, deb);
  }
}

before(async () => {
  if (skip) return;
  await buildPackages();
  // lintian takes a minute or two of its own; it runs while the root is made.
  lintian = run('lintian', ['--fail-on', 'error', '--tag-display-limit', '0', debs.current], { timeout: 900000 })
    .then((r) => r, (e) => ({ error: e }));
  root = await CleanRoot.create();
  fs.mkdirSync(root.path(HOME), { recursive: true });
  await root.apt('update', { timeout: 300000 });
  desktop = await startDesktop({ wm: true });
}, { timeout: 1800000 });

after(async () => {
  await stopProgram();
  await desktop?.stop();
  root?.dispose();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

async function installDeb(name) {
  const inRoot = `/tmp/${path.basename(debs[name])}`;
  fs.copyFileSync(debs[name], root.path(inRoot));
  await root.apt(`install ${inRoot}`, { timeout: 900000 });
}

async function installedVersion() {
  return (await root.sh('dpkg-query -W -f=\'${Version}\' oxlen-glintdeck')).trim();
}

// /usr/bin/oxlen-glintdeck inside the root, as root (the web engine's sandbox needs user
// namespaces, which a chrooted process may not create; the program turns it off for root).
function startProgram() {
  const [cmd, args] = root.enter('/usr/bin/oxlen-glintdeck', [], {
    DISPLAY: desktop.display,
    HOME,
    XDG_RUNTIME_DIR: '/tmp/runtime-tester',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
  });
  fs.mkdirSync(root.path('/tmp/runtime-tester'), { recursive: true, mode: 0o700 });
  const child = spawn(cmd, args, { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (d) => (child.stderrText += d));
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  program = child;
  return child;
}

async function stopProgram() {
  if (!program) return;
  const child = program;
  program = null;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {}
  const ended = await Promise.race([child.exited.then(() => true), sleep(3000).then(() => false)]);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {}
  if (!ended) await child.exited;
}

async function mapped(title) {
  const ids = await desktop.windowsNamed(title);
  return ids.length ? ids[0] : null;
}

// A window whose page has rendered: its pixels are not blank and two samples in a row agree.
async function settled(id) {
  let last = null;
  await waitFor('the window to settle', async () => {
    const g = await desktop.geometry(id);
    const shot = await desktop.screenshot();
    const sample = [];
    for (let y = g.y + 10; y < g.y + g.height - 10; y += 7)
      for (let x = g.x + 10; x < g.x + g.width - 10; x += 7) sample.push(shot.pixel(x, y).join());
    const ok = last !== null && sample.some((p) => p !== sample[0]) && sample.every((p, i) => p === last[i]);
    last = sample;
    return ok;
  }, { timeout: 30000, interval: 250 });
}

const userFiles = {
  flag: `${HOME}/.local/share/${ID}/onboarded`,
  autostart: `${HOME}/.config/autostart/Oxlen Glintdeck.desktop`,
};

test('the package is what Debian expects: lintian finds no error, control fields from the configuration', { skip }, async () => {
  const result = await lintian;
  if (result.error) throw result.error;
  assert.doesNotMatch(result.stdout, /^E: /m);

  const control = (await run('dpkg-deb', ['-f', debs.current])).stdout;
  assert.match(control, /^Package: oxlen-glintdeck$/m);
  assert.equal(/^Version: (.*)$/m.exec(control)[1], VERSION);
  assert.match(control, /^Section: utils$/m);
  assert.match(control, /^Maintainer: .+ <.+@.+>$/m);
  // The description as a reader unfolds it: continuation lines joined.
  assert.match(control.replace(/\n /g, ' '), /Cursor spotlight \+ click pulse \+ keystroke overlay for screen recording, teaching, and demos\./);
  const depends = /^Depends: (.*)$/m.exec(control)[1].split(/,\s*/).map((d) => d.split(' ')[0]);
  // From the binary's libraries, and the font the chips' signs need.
  for (const p of ['libqt6webenginewidgets6', 'libqt6widgets6', 'libx11-6', 'libxi6', 'fonts-dejavu-core'])
    assert.ok(depends.includes(p), `Depends names ${p}: ${depends.join(', ')}`);
  assert.equal(path.basename(debs.current).replace(/_[a-z0-9]+\.deb$/, ''), `oxlen-glintdeck_${VERSION}`);
  // The changelog's entry is the package's, for its release.
  const changelog = (await run('sh', ['-c', `dpkg-deb --fsys-tarfile ${debs.current} | tar -xOf - ./usr/share/doc/oxlen-glintdeck/changelog.gz | gzip -d`])).stdout;
  assert.equal(changelog.split('\n')[0], `oxlen-glintdeck (${VERSION}) ${RELEASE.suffix ? CODENAME : 'unstable'}; urgency=medium`);
});

test('installed with only its Depends, the program starts from /usr/bin and starts at login from there', { skip }, async () => {
  await installDeb('current');
  assert.equal(await installedVersion(), VERSION);

  const ldd = await root.sh('ldd /usr/bin/oxlen-glintdeck');
  assert.doesNotMatch(ldd, /not found/);
  // The freedesktop files where menus, icon themes and software centres look, and valid.
  for (const size of ['32x32', '128x128', '256x256'])
    assert.ok(fs.statSync(root.path(`/usr/share/icons/hicolor/${size}/apps/${ID}.png`)).size > 0);
  const entry = root.path(`/usr/share/applications/${ID}.desktop`);
  const validated = await run('desktop-file-validate', [entry]);
  assert.doesNotMatch(validated.stdout + validated.stderr, /error|warning/i);
  assert.match(fs.readFileSync(entry, 'utf8'), /^Exec=oxlen-glintdeck$/m);
  await run('appstreamcli', ['validate', '--no-net', root.path(`/usr/share/metainfo/${ID}.metainfo.xml`)]);
  // The GNOME Shell extension where every user's Shell finds it, put together for the release's
  // Shell, which its metadata names.
  const extension = root.path('/usr/share/gnome-shell/extensions/glintdeck@oxlen.com');
  const metadata = JSON.parse(fs.readFileSync(`${extension}/metadata.json`, 'utf8'));
  assert.equal(metadata.uuid, 'glintdeck@oxlen.com');
  assert.ok(metadata['shell-version'].includes(String(RELEASE.shell)), `${RELEASE.shell} in ${metadata['shell-version']}`);
  const shellEntry = fs.readFileSync(`${extension}/extension.js`, 'utf8');
  if (RELEASE.shell < 45) assert.match(shellEntry, /^function init\(\) \{$/m);
  else assert.match(shellEntry, /^export default class /m);
  assert.match(fs.readFileSync(`${extension}/glintdeck.js`, 'utf8'), /^export function createCompanion\(/m);
  // It answers the installed program only.
  assert.equal(fs.readFileSync(`${extension}/programs`, 'utf8'), '/usr/bin/oxlen-glintdeck\n');

  await desktop.xdotool('mousemove', '100', '100');
  const app = startProgram();
  const welcome = await waitFor('the first-run window', () => mapped(WELCOME), { timeout: 60000 }).catch((e) => {
    throw new Error(`${e.message}\nprogram: ${app.exitCode ?? 'running'}\n${app.stderrText}`);
  });
  await settled(welcome);
  // The link, "Để sau", then "Bắt đầu dùng": the flag is written into the user's data folder.
  await desktop.xdotool('key', '--delay', '60', 'Tab', 'Tab', 'Tab', 'space');
  await waitFor('the first-run window to close', async () => !(await mapped(WELCOME)), { timeout: 20000 });
  assert.equal(fs.readFileSync(root.path(userFiles.flag), 'latin1'), '1');
  await waitFor('the overlay dimming the screen', async () => near((await desktop.screenshot()).mean(1400, 60), DIM),
    { timeout: 30000 });

  // Settings, Misc tab (the fourth of five tab buttons), the start-at-login box, by keyboard.
  await desktop.holdKey('F6');
  const settings = await waitFor('the settings window', () => mapped(SETTINGS), { timeout: 20000 });
  await settled(settings);
  await desktop.xdotool('key', '--delay', '60', 'Tab', 'Tab', 'Tab', 'Tab', 'space', 'Tab', 'Tab', 'space');
  const autostart = await waitFor('the autostart entry', () => fs.existsSync(root.path(userFiles.autostart)) &&
    fs.readFileSync(root.path(userFiles.autostart), 'utf8'), { timeout: 20000 });
  assert.match(autostart, /^Exec=\/usr\/bin\/oxlen-glintdeck$/m);
  assert.ok(app.exitCode === null && app.signalCode === null, 'the program keeps running');
  await stopProgram();
});

test('purging the package leaves nothing of it, and the user\'s files untouched', { skip }, async () => {
  const owned = (await root.sh('dpkg -L oxlen-glintdeck')).split('\n').filter(Boolean);
  assert.ok(owned.includes('/usr/bin/oxlen-glintdeck'));
  const before = Object.fromEntries(Object.values(userFiles).map((f) => [f, fs.readFileSync(root.path(f), 'utf8')]));

  await root.apt('purge oxlen-glintdeck', { timeout: 300000 });
  const left = owned.filter((f) => {
    const st = fs.lstatSync(root.path(f), { throwIfNoEntry: false });
    // Shared folders (/usr/share/applications…) stay while other packages may use them.
    return st && !st.isDirectory();
  });
  assert.deepEqual(left, []);
  assert.equal(fs.existsSync(root.path('/usr/share/doc/oxlen-glintdeck')), false);
  await assert.rejects(root.sh('dpkg -s oxlen-glintdeck'), 'dpkg forgot the package');
  for (const [f, content] of Object.entries(before)) assert.equal(fs.readFileSync(root.path(f), 'utf8'), content, f);
});

test('upgrading from an older version keeps the user\'s data folder and start-at-login entry', { skip }, async () => {
  await installDeb('old');
  assert.equal(await installedVersion(), OLD_VERSION);
  const before = Object.fromEntries(Object.values(userFiles).map((f) => [f, fs.readFileSync(root.path(f), 'utf8')]));
  await installDeb('current');
  assert.equal(await installedVersion(), VERSION);
  for (const [f, content] of Object.entries(before)) assert.equal(fs.readFileSync(root.path(f), 'utf8'), content, f);

  // And the upgraded program starts with them: no first-run window, the overlay up.
  await desktop.xdotool('mousemove', '100', '100');
  const app = startProgram();
  await waitFor('the overlay dimming the screen', async () => near((await desktop.screenshot()).mean(1400, 60), DIM),
    { timeout: 60000 }).catch((e) => {
    throw new Error(`${e.message}\n${app.stderrText}`);
  });
  await sleep(1000);
  assert.equal(await mapped(WELCOME), null);
  await stopProgram();
});
