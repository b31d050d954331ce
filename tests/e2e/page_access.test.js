'use strict';
// What a script in the real program's pages can reach: its own pages, its own commands, the
// bridge and the broadcast channel, and nothing else. Scripts run in the pages through the web
// engine's remote-debugging endpoint; the system opener is a stand-in that records what it is
// given.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';

// Each page with a global its own script defines and the style sheet it loads, if any.
const PAGES = [
  { page: 'index.html', global: 'drawFrame', sheet: 'overlay.css' },
  { page: 'settings.html', global: 'bind', sheet: 'settings.css' },
  { page: 'onboarding.html', global: 'finish', sheet: 'onboarding.css' },
];
const FILE = 'file:///etc/passwd';
const REMOTE = 'https://example.invalid/';
// Ways out of the pages' folder to the other compiled-in resources (the bridge script, the icon).
const ESCAPES = [
  'glintdeck://app/../x',
  'glintdeck://app/..%2Fshell%2Fpage_bridge.js',
  'glintdeck://app/%2e%2e/icons/32x32.png',
  'glintdeck://app/%2E%2E%2Fshell%2Fpage_bridge.js',
  'glintdeck://app/..%5Cshell%5Cpage_bridge.js',
  // Slashes alone name the pages' folder, which is no file.
  'glintdeck://app//',
];

// Stands in for xdg-open: appends its argument count and arguments as one line per run.
const RECORDER = `#!/bin/sh
{ printf '%s' "$#"; for a in "$@"; do printf ' %s' "$a"; done; echo; } >> "$(dirname "$0")/record"
`;

let desktop;
useDesktop({}, (started) => (desktop = started));

async function launch({ onboarded = true } = {}) {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-bin-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), RECORDER, { mode: 0o755 });
  const port = await freePort();
  const app = desktop.launchApp({
    onboarded,
    env: { PATH: `${bin}:${process.env.PATH}`, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
  });
  const record = path.join(bin, 'record');
  const opened = () => (fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
  return { app, port, bin, opened };
}

// Waits until the page's own scripts have run and the bridge is there.
function loaded(session, global) {
  return waitFor(`${session.url} to load`, () =>
    session.evaluate((name) => document.readyState === 'complete' && typeof window[name] === 'function' &&
      typeof window.glintdeck === 'object', global).catch(() => false), { timeout: 60000, interval: 200 });
}

// Every way a page script reads an address, each answering what it got: a status and length, or
// the failure.
function readAll(urls) {
  return Promise.all(urls.map(async (url) => {
    const viaFetch = await fetch(url).then(async (r) => `status ${r.status}, ${(await r.text()).length} chars`,
      (e) => `failed: ${e.message}`);
    const viaXhr = await new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      try {
        xhr.open('GET', url);
        xhr.onload = () => resolve(`status ${xhr.status}, ${xhr.responseText.length} chars`);
        xhr.onerror = () => resolve('failed');
        xhr.send();
      } catch (e) {
        resolve(`failed: ${e.message}`);
      }
    });
    return { url, fetch: viaFetch, xhr: viaXhr };
  }));
}

test('pages read their own files and nothing outside them', async () => {
  const { app, port, bin, opened } = await launch();
  const sessions = [];
  try {
    for (const { page, global, sheet } of PAGES) {
      const session = await openPage(port, page);
      sessions.push(session);
      await loaded(session, global);

      const answers = await session.evaluate(readAll, [FILE, REMOTE, ...ESCAPES]);
      for (const a of answers) {
        assert.match(a.fetch, /^failed/, `${page}: fetch ${a.url}`);
        assert.match(a.xhr, /^failed/, `${page}: XMLHttpRequest ${a.url}`);
      }
      if (sheet) {
        const [own] = await session.evaluate(readAll, [sheet]);
        assert.match(own.xhr, /^status 200, [1-9]/, `${page} reads its own ${sheet}`);
        assert.ok(await session.evaluate(() => document.styleSheets[0].cssRules.length > 0), `${page} applies ${sheet}`);
      }
      // A command that takes no arguments ignores whatever it is given.
      assert.equal(await session.evaluate(() => window.glintdeck.invoke('is_onboarded', null)), true, page);
      // The channel's transport lives in the bridge's own script world, out of the page's reach.
      assert.deepEqual(await session.evaluate(() => [typeof window.qt, typeof window.QWebChannel]), ['undefined', 'undefined'], page);
    }

    // The settings page's slider reaches the overlay over the broadcast channel.
    const [overlay, settings] = sessions;
    assert.equal(await overlay.evaluate(() => glintdeckTest.read().spotlightRadius), 130);
    await settings.evaluate(() => {
      const slider = document.getElementById('radius');
      slider.value = '211';
      slider.dispatchEvent(new Event('input'));
    });
    await waitFor('the overlay to apply the radius', () => overlay.evaluate(() => glintdeckTest.read().spotlightRadius === 211));

    assert.deepEqual(opened(), [], 'reading opens nothing');
    assert.ok(app.running);
  } finally {
    for (const s of sessions) s.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

// Opens the settings window with F6 and covers its page with one link to `address`; returns
// the point on the screen where a click lands on the link.
async function linkOnScreen(session, address) {
  await desktop.holdKey('F6');
  const id = await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS))[0], { timeout: 20000 });
  await session.evaluate((href) => {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = 'out';
    a.style.cssText = 'position:fixed;inset:0;z-index:99999;display:block;background:#123';
    document.body.appendChild(a);
  }, address);
  const g = await desktop.geometry(id);
  return [Math.round(g.x + g.width / 2), Math.round(g.y + g.height / 2)];
}

test('a page cannot navigate away: only a link the user clicks hands a web address to the system opener', async () => {
  const { app, port, bin, opened } = await launch();
  let settings;
  const navigate = async (url) => {
    await settings.evaluate((to) => {
      location.href = to;
    }, url);
    // A refused navigation leaves no trace in the page; give a granted one time to commit.
    await sleep(1500);
    return settings.evaluate(() => ({ href: location.href, text: document.documentElement.innerText }));
  };
  const reload = async () => {
    await settings.send('Page.navigate', { url: 'glintdeck://app/settings.html' });
    await loaded(settings, 'bind');
  };
  try {
    // The settings window is hidden and can afford to lose its page; it is reloaded after.
    settings = await openPage(port, 'settings.html');
    await loaded(settings, 'bind');

    const refused = await navigate(FILE);
    assert.equal(refused.href, 'glintdeck://app/settings.html', 'a file address is not shown');
    for (const url of ESCAPES) {
      const shown = await navigate(url);
      assert.doesNotMatch(shown.text, /QWebChannel|glintdeck\.invoke|PNG/, `${url} shows nothing of ours`);
      assert.equal(await settings.evaluate(() => typeof window.bind), 'undefined', `${url} is no page of ours`);
      await reload();
    }

    // What a script does on its own, with the page's content policy out of the way so that its
    // frames are made at all: a remote address, frames of remote and data addresses, a link
    // clicked by the script, a form sent; none reaches the opener.
    await settings.send('Page.setBypassCSP', { enabled: true });
    await reload();
    const remote = await navigate(REMOTE);
    assert.equal(remote.href, 'glintdeck://app/settings.html', 'the remote address is not shown in the window');
    await settings.evaluate(() => {
      for (let i = 0; i < 5; i++) {
        const frame = document.createElement('iframe');
        frame.src = `https://frame-${i}.example.invalid/`;
        document.body.appendChild(frame);
      }
      const data = document.createElement('iframe');
      data.src = 'data:text/html,<a href="https://data.example.invalid/">x</a>';
      document.body.appendChild(data);
      const a = document.createElement('a');
      a.href = 'https://script-click.example.invalid/';
      document.body.appendChild(a);
      a.click();
      const form = document.createElement('form');
      form.action = 'https://form.example.invalid/';
      document.body.appendChild(form);
      form.submit();
    });
    await sleep(1500);
    await reload();

    // The user's own click on a link: that one address goes to the opener, alone.
    const [x, y] = await linkOnScreen(settings, 'https://clicked.example.invalid/');
    await desktop.click(x, y);
    await waitFor('the opener to run for the click', () => opened().length > 0, { timeout: 15000 });
    await sleep(500);
    assert.deepEqual(opened(), ['1 https://clicked.example.invalid/']);
    assert.ok(app.running);
  } finally {
    settings?.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

// The commands each page may call, and what the others answer; argument and name limits.
test('each page calls its own commands only, and nothing it sends is echoed back', async () => {
  const { app, port, bin, opened } = await launch({ onboarded: false });
  const sessions = [];
  const call = (session, command, args) => session.evaluate(([c, a]) => window.glintdeck.invoke(c, a).then(
    (value) => ({ value }), (rejected) => ({ rejected })), [command, args]);
  const autostart = path.join(app.home, '.config', 'autostart', 'Oxlen Glintdeck.desktop');
  const dataDir = path.join(app.home, '.local', 'share', 'com.oxlen.glintdeck');
  try {
    const [overlay, settings, onboarding] = await Promise.all(PAGES.map(async ({ page, global }) => {
      const session = await openPage(port, page);
      sessions.push(session);
      await loaded(session, global);
      return session;
    }));

    // The overlay hears every key: it may write no file and open nothing.
    for (const [command, args] of [['autostart_set', { enabled: true }], ['complete_onboarding', {}],
      ['open_external_url', { url: 'https://example.invalid/' }], ['all_displays_set', { enabled: true }]]) {
      assert.deepEqual(await call(overlay, command, args), { rejected: `command ${command} is not allowed in the main window` });
    }
    assert.deepEqual(await call(onboarding, 'autostart_set', { enabled: true }),
      { rejected: 'command autostart_set is not allowed in the onboarding window' });
    assert.deepEqual(await call(settings, 'open_external_url', { url: 'https://example.invalid/' }),
      { rejected: 'command open_external_url is not allowed in the settings window' });
    assert.ok(!fs.existsSync(autostart), 'no autostart entry was written');
    assert.ok(!fs.existsSync(path.join(dataDir, 'onboarded')), 'onboarding was not completed');
    assert.ok(!fs.existsSync(path.join(dataDir, 'all-displays')), 'the all-displays choice was not written');
    // Each page's own commands still work.
    assert.deepEqual(await call(settings, 'autostart_set', { enabled: true }), { value: true });
    assert.ok(fs.existsSync(autostart));
    assert.deepEqual(await call(settings, 'autostart_set', { enabled: false }), { value: false });

    // Limits: nothing of a long name or large arguments comes back, and the page's Promise settles.
    const long = await overlay.evaluate(() => window.glintdeck.invoke('x'.repeat(4 << 20), {}).catch((text) => text));
    assert.equal(long, 'command name longer than 64 characters');
    const large = await settings.evaluate(() => window.glintdeck.invoke('autostart_set', { enabled: true, pad: 'y'.repeat(65536) })
      .catch((text) => text));
    assert.equal(large, 'arguments of command autostart_set larger than 64 KiB');
    assert.ok(!fs.existsSync(autostart));
    const unreadable = await overlay.evaluate(() => window.glintdeck.invoke({ toString() { throw new Error('x'); } }, {})
      .catch((text) => text));
    assert.equal(unreadable, 'invalid command name: it cannot be read as text');

    // The onboarding page's opener: web addresses only, never an option.
    for (const url of [FILE, 'javascript:alert(1)', '--version', '-h', 'data:text/html,hi',
      'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility']) {
      assert.deepEqual(await call(onboarding, 'open_external_url', { url }), { rejected: 'only web addresses (http, https) are opened' }, url);
    }
    assert.deepEqual(await call(onboarding, 'open_external_url', { url: 'https://example.invalid/a b?c=$HOME' }), { value: null });
    await waitFor('the opener to run', () => opened().length > 0, { timeout: 15000 });
    await sleep(500);
    assert.deepEqual(opened(), ['1 https://example.invalid/a b?c=$HOME']);
    assert.ok(app.running);
  } finally {
    for (const s of sessions) s.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

// Each way a script brings something in from another origin; `origin` counts every request.
function reachOut(origin) {
  const settle = (el, parent = document.body) => new Promise((resolve) => {
    el.onload = () => resolve(`${el.tagName} loaded`);
    el.onerror = () => resolve(`${el.tagName} failed`);
    parent.appendChild(el);
  });
  const img = document.createElement('img');
  img.src = `${origin}/image.png`;
  const script = document.createElement('script');
  script.src = `${origin}/script.js`;
  const sheet = document.createElement('link');
  sheet.rel = 'stylesheet';
  sheet.href = `${origin}/sheet.css`;
  return Promise.all([settle(img), settle(script), settle(sheet, document.head),
    fetch(`${origin}/fetch`).then(() => 'fetch answered', () => 'fetch failed'),
    new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', `${origin}/xhr`);
      xhr.onload = () => resolve('xhr answered');
      xhr.onerror = () => resolve('xhr failed');
      xhr.send();
    })]).then((results) => ({ results, ran: window.__ranElsewhere === true }));
}

test('pages load nothing from elsewhere: their content policy refuses it, and so does the program without it', async () => {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'content-type': 'text/javascript', 'access-control-allow-origin': '*' });
    res.end('window.__ranElsewhere = true;');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const { app, port, bin } = await launch();
  const sessions = [];
  const failed = { results: ['IMG failed', 'SCRIPT failed', 'LINK failed', 'fetch failed', 'xhr failed'], ran: false };
  try {
    for (const { page, global } of PAGES) {
      const session = await openPage(port, page);
      sessions.push(session);
      await loaded(session, global);
      assert.deepEqual(await session.evaluate(reachOut, origin), failed, page);
      // Without the page's policy, the program's own filter refuses the same requests.
      await session.send('Page.setBypassCSP', { enabled: true });
      await session.send('Page.navigate', { url: `glintdeck://app/${page}` });
      await loaded(session, global);
      assert.deepEqual(await session.evaluate(reachOut, origin), failed, `${page} without its policy`);
    }
    assert.deepEqual(hits, [], 'no request reached the other origin');
    assert.ok(app.running);
  } finally {
    for (const s of sessions) s.close();
    await app.stop();
    server.close();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

// Listening TCP sockets on `port`, by local address, from the kernel's tables.
function listeners(port) {
  const out = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try {
      text = fs.readFileSync(table, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f.length < 4 || f[3] !== '0A') continue;
      const [address, hexPort] = f[1].split(':');
      if (parseInt(hexPort, 16) !== port) continue;
      const ipv4 = address.length === 8
        ? address.match(/../g).reverse().map((b) => parseInt(b, 16)).join('.')
        : null;
      out.push(ipv4 ?? (address === '00000000000000000000000001000000' ? '::1'
        : address === '00000000000000000000000000000000' ? '::' : address));
    }
  }
  return out;
}

test('remote debugging listens on the loopback address only, and says so when it refuses', async () => {
  const ipv6 = fs.existsSync('/proc/net/if_inet6') && / lo$/m.test(fs.readFileSync('/proc/net/if_inet6', 'utf8'));
  // [endpoint, flags, where it listens (empty: nowhere), the refusal line]
  const cases = [
    [(p) => `0.0.0.0:${p}`, '--disable-gpu', [], /QTWEBENGINE_REMOTE_DEBUGGING must be a port/],
    [(p) => `192.0.2.1:${p}`, '--disable-gpu', [], /QTWEBENGINE_REMOTE_DEBUGGING must be a port/],
    [(p) => `${p}`, '--disable-gpu --remote-debugging-address=0.0.0.0', ['127.0.0.1'], /--remote-debugging-address .* is removed/],
    [(p) => `${p}`, '--disable-gpu', ['127.0.0.1'], null],
    [(p) => `127.0.0.1:${p}`, '--disable-gpu', ['127.0.0.1'], null],
    ...(ipv6 ? [[(p) => `[::1]:${p}`, '--disable-gpu', ['::1'], null]] : []),
  ];
  for (const [endpoint, flags, where, refusal] of cases) {
    const port = await freePort();
    const what = `${endpoint(port)} with ${flags}`;
    const app = desktop.launchApp({ onboarded: true, env: { QTWEBENGINE_REMOTE_DEBUGGING: endpoint(port), QTWEBENGINE_CHROMIUM_FLAGS: flags } });
    try {
      // The endpoint starts with the engine, before the windows and the setup step.
      await app.waitForStderr(/keyboard thread up/, 60000);
      if (where.length) await waitFor(`${what} to listen`, () => listeners(port).length > 0, { timeout: 20000 });
      assert.deepEqual(listeners(port), where, what);
      const lines = app.stderr.split('\n').filter((line) => line.startsWith('[oxlen-glintdeck] remote debugging'));
      if (refusal) {
        assert.equal(lines.length, 1, `${what}: ${app.stderr}`);
        assert.match(lines[0], refusal, what);
      } else {
        assert.deepEqual(lines, [], what);
      }
    } finally {
      await app.stop();
    }
  }
});
