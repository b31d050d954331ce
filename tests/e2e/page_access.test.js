'use strict';
// What a script in the real program's pages can reach: its own pages, the bridge and the
// broadcast channel, and nothing else. Scripts run in the pages through the web engine's
// remote-debugging endpoint; the system opener is a stand-in that records what it is given.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useDesktop, waitFor, sleep } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');

// Each page with a global its own script defines and the style sheet it loads, if any.
const PAGES = [
  { page: 'index.html', global: 'drawFrame', sheet: 'overlay.css' },
  { page: 'settings.html', global: 'bind', sheet: 'settings.css' },
  { page: 'onboarding.html', global: 'finish', sheet: null },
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
];

// Stands in for xdg-open: appends its argument count and arguments as one line per run.
const RECORDER = `#!/bin/sh
{ printf '%s' "$#"; for a in "$@"; do printf ' %s' "$a"; done; echo; } >> "$(dirname "$0")/record"
`;

let desktop;
useDesktop({}, (started) => (desktop = started));

async function launch() {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'glintdeck-bin-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), RECORDER, { mode: 0o755 });
  const port = await freePort();
  const app = desktop.launchApp({
    onboarded: true,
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
    }

    // The settings page's slider reaches the overlay over the broadcast channel.
    const [overlay, settings] = sessions;
    assert.equal(await overlay.evaluate(() => state.spotlightRadius), 130);
    await settings.evaluate(() => {
      const slider = document.getElementById('radius');
      slider.value = '211';
      slider.dispatchEvent(new Event('input'));
    });
    await waitFor('the overlay to apply the radius', () => overlay.evaluate(() => state.spotlightRadius === 211));

    assert.deepEqual(opened(), [], 'reading opens nothing');
    assert.ok(app.running);
  } finally {
    for (const s of sessions) s.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

test('a page cannot navigate away: remote addresses go to the system opener, the rest nowhere', async () => {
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
      await settings.send('Page.navigate', { url: 'glintdeck://app/settings.html' });
      await loaded(settings, 'bind');
    }
    assert.deepEqual(opened(), [], 'nothing is handed to the system for our own or local addresses');

    const handed = await navigate(REMOTE);
    assert.equal(handed.href, 'glintdeck://app/settings.html', 'the remote address is not shown in the window');
    await waitFor('the system opener to run', () => opened().length > 0, { timeout: 15000 });
    // A last address through the command: once it arrives every earlier start has arrived too.
    await settings.evaluate(() => window.glintdeck.invoke('open_external_url', { url: 'last' }));
    await waitFor('the last opener run', () => opened().includes('1 last'), { timeout: 15000 });
    assert.deepEqual(opened(), [`1 ${REMOTE}`, '1 last']);
    assert.ok(app.running);
  } finally {
    settings?.close();
    await app.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});
