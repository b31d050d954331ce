'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { addFakeBridge, bridgeCalls, settleBridgeCall } = require('../lib/fake_bridge');

const ACCESSIBILITY_URL = 'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility';

const pages = usePageSuite();

// Records, inside the page and at the moment they happen, every navigation the document starts
// (the Navigation API reports external schemes too) and whether the page cancelled the link's
// own navigation: a bubbling listener on the window runs after the link's own handlers. The
// listeners sit on the window because a popup's first blank document hands its window over to
// the page it then loads, and the script may run for either document or both.
function watchNavigation() {
  if (window.__navigations) return;
  window.__navigations = [];
  window.navigation.addEventListener('navigate', (e) => window.__navigations.push(e.destination.url));
  window.addEventListener('click', (e) => {
    if (e.target.closest && e.target.closest('#openSettingsLink')) window.__linkDefaultPrevented = e.defaultPrevented;
  });
}

// The page is opened by a script of another page of the origin, as a popup: a browser lets a
// script close only a window that a script opened, which is how the web view's own close can be
// observed here.
async function openOnboarding(plan) {
  const context = await pages.browser.newContext({ viewport: { width: 480, height: 760 } });
  const lines = [];
  const errors = [];
  // Only the page's own lines: the browser also logs things like a missing favicon.
  context.on('console', (m) => {
    if (m.location().url.endsWith('/onboarding.js')) lines.push([m.type(), m.text()]);
  });
  context.on('weberror', (e) => errors.push(String(e.error())));
  if (plan) await addFakeBridge(context, plan);
  await context.addInitScript(watchNavigation);
  const opener = await context.newPage();
  await opener.route(`${pages.server.origin}/__opener`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><title>opener</title>' }),
  );
  await opener.goto(`${pages.server.origin}/__opener`);
  const [page] = await Promise.all([
    context.waitForEvent('page'),
    opener.evaluate(() => { window.open('/onboarding.html', '_blank', 'popup,width=480,height=760'); }),
  ]);
  await page.waitForLoadState('load');
  await page.setViewportSize({ width: 480, height: 760 });
  return { context, page, lines, errors };
}

// The page also asks for the keys in force at load (tested below); the other tests follow the rest.
const pageCalls = async (page) => (await bridgeCalls(page)).filter((c) => c.command !== 'shortcuts_get');
const settleCall = async (page, command, how, value) =>
  settleBridgeCall(page, (await bridgeCalls(page)).findIndex((c) => c.command === command), how, value);

const drained = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
const navigations = (page) => page.evaluate(() => window.__navigations.slice());

test('the link asks the native side to open the Accessibility settings and stays on the page', async () => {
  const { context, page, lines, errors } = await openOnboarding({ open_external_url: { resolve: null } });
  await page.click('#openSettingsLink');
  await drained(page);
  assert.deepEqual(await pageCalls(page), [
    { op: 'invoke', command: 'open_external_url', args: { url: ACCESSIBILITY_URL } },
  ]);
  assert.equal(await page.evaluate(() => window.__linkDefaultPrevented), true);
  assert.deepEqual(await navigations(page), []);
  assert.equal(page.url(), `${pages.server.origin}/onboarding.html`);
  assert.deepEqual(lines, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('when open_external_url fails the page navigates to the Accessibility address itself', async () => {
  const { context, page, lines } = await openOnboarding({ open_external_url: 'hold' });
  await page.click('#openSettingsLink');
  assert.deepEqual(await navigations(page), [], 'nothing is navigated before the call has failed');
  // The browser itself must see the attempt, not only the page's own record of it.
  const seen = page.waitForEvent('request', (r) => r.url() === ACCESSIBILITY_URL);
  await settleCall(page, 'open_external_url', 'reject', 'spawn open: not found');
  await seen;
  assert.deepEqual(await navigations(page), [ACCESSIBILITY_URL]);
  assert.deepEqual(lines, [['warning', 'open_external_url failed, falling back to location: spawn open: not found']]);
  await context.close();
});

// [button, answer to complete_onboarding, commands expected before the close]
const BUTTONS = [
  ['#skipBtn', null, []],
  ['#doneBtn', 'resolve', ['complete_onboarding']],
  ['#doneBtn', 'reject', ['complete_onboarding']],
];

for (const [button, answer, commands] of BUTTONS) {
  const what = answer ? `complete_onboarding that ${answer === 'resolve' ? 'succeeds' : 'fails'}` : 'no command';
  test(`${button} closes the window through the bridge after ${what}`, async () => {
    const { context, page, lines, errors } = await openOnboarding({ complete_onboarding: 'hold' });
    await page.click(button);
    let calls = await pageCalls(page);
    if (answer) {
      // The close waits for the answer: until then the only call is complete_onboarding.
      assert.deepEqual(calls, [{ op: 'invoke', command: 'complete_onboarding', args: {} }]);
      await settleCall(page, 'complete_onboarding', answer, answer === 'reject' ? 'write onboarded flag: read-only file system' : null);
      await drained(page);
      calls = await pageCalls(page);
    }
    assert.deepEqual(calls.map((c) => c.command || c.op), [...commands, 'closeWindow']);
    assert.deepEqual(
      lines.map(([type]) => type),
      answer === 'reject' ? ['warning'] : [],
    );
    if (answer === 'reject') assert.match(lines[0][1], /write onboarded flag: read-only file system/);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('without the page bridge the link does nothing visible and both buttons close the web view', async () => {
  for (const button of ['#skipBtn', '#doneBtn']) {
    const { context, page, errors } = await openOnboarding(null);
    await page.click('#openSettingsLink');
    await drained(page);
    assert.equal(await page.evaluate(() => window.__linkDefaultPrevented), true);
    assert.deepEqual(await navigations(page), [], 'the do-nothing call succeeds, so there is no fallback');
    const closed = page.waitForEvent('close');
    // The click closes the page, which may happen before the click's own steps are over: the
    // click's failure then says only that, and the close is what the case asks for.
    await page.click(button, { noWaitAfter: true }).catch((err) => {
      if (!page.isClosed()) throw err;
    });
    await closed;
    assert.deepEqual(errors, [], button);
    await context.close();
  }
});

test('the page shows its texts, ids and the six hotkeys in two columns', async () => {
  const { context, page } = await openOnboarding(null);
  const content = await page.evaluate(() => {
    const text = (sel) => document.querySelector(sel).textContent.replace(/\s+/g, ' ').trim();
    return {
      lang: document.documentElement.lang,
      stamp: text('.stamp'),
      heading: text('h1'),
      name: text('h1 em'),
      perm: text('#permStep h2'),
      permText: text('#permStep p'),
      permBold: text('#permStep p b'),
      link: [text('#openSettingsLink'), document.querySelector('#openSettingsLink').getAttribute('href')],
      keysHeading: text('#permStep ~ .card h2'),
      cells: [...document.querySelectorAll('#permStep ~ .card .hotkeys > *')].map((c) => [
        c.querySelector('kbd').textContent,
        c.textContent.slice(c.querySelector('kbd').textContent.length).trim(),
        Math.round(c.getBoundingClientRect().left),
      ]),
      buttons: [text('#skipBtn'), text('#doneBtn')],
    };
  });
  const cols = [...new Set(content.cells.map((c) => c[2]))];
  assert.equal(cols.length, 2, 'two columns');
  assert.deepEqual(content, {
    lang: 'vi',
    stamp: 'v0.1 · setup · 5 phút',
    heading: 'Chào, đây là Oxlen Glintdeck.',
    name: 'Oxlen Glintdeck',
    perm: '1. Cấp quyền Accessibility (chỉ macOS)',
    permText:
      'App cần đọc vị trí chuột và phím bấm toàn hệ thống để vẽ spotlight. macOS sẽ hỏi quyền lần đầu chạy. ' +
      'Mở System Settings → Privacy & Security → Accessibility, gạt Oxlen Glintdeck sang ON.',
    permBold: 'System Settings → Privacy & Security → Accessibility',
    link: ['Mở System Settings →', ACCESSIBILITY_URL],
    keysHeading: '2. 6 phím tắt cần nhớ',
    cells: [
      ['F1', 'Bật/tắt spotlight', cols[0]],
      ['F2', 'Giữ + drag = mũi tên', cols[1]],
      ['F3', 'Giữ + drag = vẽ tự do', cols[0]],
      ['F4', 'Xoá hết hình vẽ', cols[1]],
      ['F5', 'Off (tắt overlay)', cols[0]],
      ['F6', 'Mở Settings', cols[1]],
    ],
    buttons: ['Để sau', 'Bắt đầu dùng'],
  });
  await context.close();
});

test('at 480 × 760 everything fits, the buttons sit at the bottom and share the width', async () => {
  const { context, page } = await openOnboarding(null);
  const box = await page.evaluate(() => {
    const r = (sel) => document.querySelector(sel).getBoundingClientRect();
    const all = [...document.body.querySelectorAll('*')].map((e) => e.getBoundingClientRect());
    return {
      bottom: Math.max(...all.map((b) => b.bottom)),
      right: Math.max(...all.map((b) => b.right)),
      scrollHeight: document.documentElement.scrollHeight,
      skip: [r('#skipBtn').width, r('#skipBtn').bottom],
      done: [r('#doneBtn').width, r('#doneBtn').bottom],
      gapAboveActions: r('#skipBtn').top - r('#permStep ~ .card').bottom,
    };
  });
  assert.ok(box.bottom <= 760 && box.right <= 480, JSON.stringify(box));
  assert.equal(box.scrollHeight, 760);
  // The body's bottom padding is 28 px: the buttons end right above it.
  assert.equal(box.skip[1], 760 - 28);
  assert.equal(box.done[1], 760 - 28);
  assert.equal(box.skip[0], box.done[0]);
  assert.ok(box.gapAboveActions >= 20, `gap ${box.gapAboveActions}`);
  await context.close();
});

// [what, answer to shortcuts_get, texts of the key list]
const KEY_LISTS = [
  ['no program to ask', { reject: 'command shortcuts_get not found' }, ['F1', 'F2', 'F3', 'F4', 'F5', 'F6']],
  ['the defaults', { resolve: { keys: { spotlight: 'F1', annotation: 'F2', paint: 'F3', clear: 'F4', toggle: 'F5', settings: 'F6' },
    defaults: { spotlight: 'F1', annotation: 'F2', paint: 'F3', clear: 'F4', toggle: 'F5', settings: 'F6' }, notTaken: [] } },
  ['F1', 'F2', 'F3', 'F4', 'F5', 'F6']],
  ['keys chosen, one left without a key, one not taken', { resolve: {
    keys: { spotlight: 'Ctrl+Alt+S', annotation: 'F2', paint: 'F3', clear: null, toggle: 'F9', settings: 'F6' },
    defaults: { spotlight: 'F1', annotation: 'F2', paint: 'F3', clear: 'F4', toggle: 'F5', settings: 'F6' }, notTaken: ['toggle'] } },
  ['Ctrl+Alt+S', 'F2', 'F3', '—', '—', 'F6']],
];

for (const [what, answer, texts] of KEY_LISTS) {
  test(`the key list shows the keys in force: ${what}`, async () => {
    const { context, page, lines, errors } = await openOnboarding({ shortcuts_get: answer });
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === 'shortcuts_get'));
    await drained(page);
    assert.deepEqual(await page.$$eval('.hotkeys kbd', (all) => all.map((k) => k.textContent)), texts);
    const rows = await page.$$eval('.hotkeys > div', (all) => all.map((d) => d.lastChild.textContent));
    assert.deepEqual(rows, ['Bật/tắt spotlight', 'Giữ + drag = mũi tên', 'Giữ + drag = vẽ tự do', 'Xoá hết hình vẽ',
      'Off (tắt overlay)', 'Mở Settings'], 'the texts stay');
    assert.deepEqual(lines, []);
    assert.deepEqual(errors, []);
    await context.close();
  });
}
