'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openChannelRecorder } = require('../lib/channel_recorder');
const { addFakeBridge, bridgeCalls, settleBridgeCall } = require('../lib/fake_bridge');

const PREFIX = 'Không thể đổi trạng thái autostart: ';

const pages = usePageSuite();

// Opens the settings page on the Misc tab. `plan` is the fake bridge's plan, or null for a page
// without any bridge. Dialogs are accepted and recorded, and so are the page script's console lines.
async function openMisc(plan) {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const page = await context.newPage();
  const dialogs = [];
  const console_ = [];
  const errors = [];
  let dialogSeen;
  const nextDialog = new Promise((resolve) => { dialogSeen = resolve; });
  page.on('dialog', async (d) => {
    dialogs.push([d.type(), d.message()]);
    await d.accept();
    dialogSeen();
  });
  // Only the page's own lines: the browser also logs things like a missing favicon.
  page.on('console', (m) => {
    if (m.location().url.endsWith('/settings.js')) console_.push([m.type(), m.text()]);
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (plan) await addFakeBridge(page, plan);
  await page.goto(`${pages.server.origin}/settings.html`);
  if (plan) await page.waitForFunction(() => window.__bridgeCalls.length >= 1);
  await page.click('.tabs .tab[data-tab="misc"]');
  return { context, page, dialogs, console_, errors, nextDialog };
}

const isChecked = (page) => page.$eval('#autostart', (b) => b.checked);

// The login-item calls among the page's bridge calls (it also asks for the all-displays choice).
const loginCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.op !== 'invoke' || c.command.startsWith('autostart'));

// A macrotask later, every answer already given by the fake has been applied.
const drained = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));

const READS = [
  ['true', { resolve: true }, true, []],
  ['a truthy non-boolean', { resolve: 1 }, true, []],
  ['false', { resolve: false }, false, []],
  ['null', { resolve: null }, false, []],
  ['a failure', { reject: 'login item service unavailable' }, false,
    [['warning', 'autostart_is_enabled login item service unavailable']]],
];

for (const [name, answer, ticked, logged] of READS) {
  test(`at load the box reflects autostart_is_enabled answering ${name}`, async () => {
    const { context, page, console_, dialogs } = await openMisc({ autostart_is_enabled: answer });
    await drained(page);
    assert.equal(await isChecked(page), ticked);
    assert.deepEqual(await loginCalls(page), [{ op: 'invoke', command: 'autostart_is_enabled', args: {} }]);
    assert.deepEqual(console_, logged);
    assert.deepEqual(dialogs, []);
    assert.equal(await page.isDisabled('#autostart'), false);
    await context.close();
  });
}

// [name, state read at load, answer to autostart_set, box afterwards, alert text or null]
const CHANGES = [
  ['ticking, native side confirms on', false, { resolve: true }, true, null],
  ['ticking, native side reads back off', false, { resolve: false }, false, null],
  ['unticking, native side confirms off', true, { resolve: false }, false, null],
  ['unticking, native side reads back on', true, { resolve: true }, true, null],
  ['ticking, failure as text', false, { reject: 'permission denied' }, false, `${PREFIX}permission denied`],
  ['unticking, failure as an error object', true, { reject: { message: 'launch agent locked' } }, true,
    `${PREFIX}launch agent locked`],
];

for (const [name, before_, answer, after_, alertText] of CHANGES) {
  test(`login item: ${name}`, async () => {
    const { context, page, dialogs, console_, nextDialog } = await openMisc({
      autostart_is_enabled: { resolve: before_ },
      autostart_set: answer,
    });
    await drained(page);
    assert.equal(await isChecked(page), before_);
    await page.click('#autostart', { noWaitAfter: true });
    if (alertText) await nextDialog;
    await drained(page);
    assert.equal(await isChecked(page), after_);
    const calls = await loginCalls(page);
    assert.deepEqual(calls.slice(1), [{ op: 'invoke', command: 'autostart_set', args: { enabled: !before_ } }]);
    if (alertText) {
      assert.deepEqual(dialogs, [['alert', alertText]]);
      assert.equal(console_.length, 1);
      assert.equal(console_[0][0], 'error');
      assert.match(console_[0][1], /^autostart_set /);
    } else {
      assert.deepEqual(dialogs, []);
      assert.deepEqual(console_, []);
    }
    await context.close();
  });
}

test('clicks are not blocked while a change is pending, and answers apply in arrival order', async () => {
  const { context, page } = await openMisc({ autostart_is_enabled: { resolve: false }, autostart_set: 'hold' });
  await drained(page);
  await page.click('#autostart');
  await page.click('#autostart');
  const calls = await loginCalls(page);
  assert.deepEqual(
    calls.slice(1).map((c) => c.args),
    [{ enabled: true }, { enabled: false }],
  );
  // Calls are settled by their place among all bridge calls.
  const [first, second] = (await bridgeCalls(page)).flatMap((c, i) => (c.command === 'autostart_set' ? [i] : []));
  await settleBridgeCall(page, second, 'resolve', false);
  await drained(page);
  assert.equal(await isChecked(page), false);
  await settleBridgeCall(page, first, 'resolve', true);
  await drained(page);
  assert.equal(await isChecked(page), true, 'the later answer wins, whichever call it belongs to');
  await context.close();
});

test('without the page bridge the login-item row is disabled and dimmed and the rest still posts', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const recorder = await openChannelRecorder(context, pages.server.origin);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${pages.server.origin}/settings.html`);
  await recorder.settle(page, 10);

  const row = await page.$eval('#autostart', (box) => {
    const r = box.closest('.row');
    return {
      disabled: box.disabled,
      checked: box.checked,
      opacity: getComputedStyle(r).opacity,
      rowHoldsLabel: r.textContent.includes('Tự động chạy nền khi bật máy'),
    };
  });
  assert.deepEqual(row, { disabled: true, checked: false, opacity: '0.4', rowHoldsLabel: true });
  const otherRows = await page.$$eval('.row', (rows) =>
    rows.filter((r) => !r.querySelector('#autostart, #allDisplays, #rememberSettings')).map((r) => getComputedStyle(r).opacity),
  );
  assert.ok(otherRows.length > 0 && otherRows.every((o) => o === '1'), `other rows: ${otherRows}`);

  await page.fill('#radius', '250');
  await page.click('.tabs .tab[data-tab="keys"]');
  await page.selectOption('#keysPos', 'top');
  const messages = await recorder.settle(page, 14);
  assert.deepEqual(messages.slice(10), [
    { key: 'radius', value: '250' },
    { key: 'radius', value: '250' },
    { key: 'keysPos', value: 'top' },
    { key: 'keysPos', value: 'top' },
  ]);
  assert.deepEqual(errors, []);
  await context.close();
});
