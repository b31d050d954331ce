'use strict';
// "Remember these settings": the settings page against the real page bridge over a scripted
// shell that stands in for the kept file (KeptFile below does with the commands the page sent
// what the native side does, which its own tests prove), and the overlay reading kept values at
// start. Each "start" is a fresh page, as each start of the program loads its pages once.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openChannelRecorder } = require('../lib/channel_recorder');
const { FakeBridge, bridgeCalls, settleBridgeCall } = require('../lib/fake_bridge');
const { FakeClock } = require('../lib/fake_clock');
const { readSettingsSchema } = require('../lib/settings_schema');
const { addScriptedShell } = require('./lib/scripted_shell');

const pages = usePageSuite();
const SCHEMA = readSettingsSchema();
const LOAD_POSTS = SCHEMA.filter((row) => row.postAtLoad).length;

// The kept file: null while there is none, else its key=value pairs.
class KeptFile {
  constructor(values = null) {
    this.values = values;
  }

  // The shell's answers for one start; `rememberAnswer` is what turning the switch answers there.
  commands(rememberAnswer = true) {
    return {
      settings_kept_get: { resolve: this.values && { ...this.values } },
      settings_remember_set: { resolve: rememberAnswer },
      settings_keep: { resolve: null },
    };
  }

  // What the native side makes of the page's calls, in the order it got them.
  apply(received) {
    const calls = [];
    for (const [op, , command, argsJson] of received) {
      if (op !== 'invoke') continue;
      const args = JSON.parse(argsJson);
      calls.push([command, args]);
      if (command === 'settings_remember_set') this.values = args.enabled ? this.values || {} : null;
      if (command === 'settings_keep' && this.values) this.values[args.key] = args.value;
    }
    return calls;
  }
}

async function start(context, file, rememberAnswer) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await addScriptedShell(page, { commands: file.commands(rememberAnswer) });
  await page.goto(`${pages.server.origin}/settings.html`);
  await page.waitForFunction(() => window.__scriptedShell.received.some((r) => r[2] === 'settings_kept_get'));
  // The answer arrives a task later; the other start-up calls are answered by then too.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
  const stop = async () => {
    const received = await page.evaluate(() => window.__scriptedShell.received.slice());
    await page.close();
    assert.deepEqual(errors, []);
    return file.apply(received);
  };
  return { page, stop };
}

const shown = (page) => page.evaluate(() => ({
  remember: document.getElementById('rememberSettings').checked,
  radius: document.getElementById('radius').value,
  radiusReadout: document.getElementById('radiusVal').textContent,
  keysPos: document.getElementById('keysPos').value,
  keysOn: document.getElementById('keysOn').checked,
  clickMiddle: document.getElementById('clickMiddle').checked,
}));
const keeps = (calls) => calls.filter(([command]) => command === 'settings_keep').map(([, args]) => args);

test('remembering: off at first start, on keeps every value and each change, a later start begins from them, off forgets', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const file = new KeptFile();
  try {
    // First start, no file: the defaults, and a change is not kept.
    let run = await start(context, file, true);
    assert.deepEqual(await shown(run.page), {
      remember: false, radius: '130', radiusReadout: '130 px', keysPos: 'bottom', keysOn: true, clickMiddle: false,
    });
    await run.page.fill('#radius', '200');
    await run.page.click('.tabs .tab[data-tab="misc"]');
    await run.page.check('#rememberSettings');
    const kept = (n) => run.page.waitForFunction((count) =>
      window.__scriptedShell.received.filter((r) => r[2] === 'settings_keep').length >= count, n);
    await kept(SCHEMA.length);
    await run.page.click('.tabs .tab[data-tab="keys"]');
    await run.page.selectOption('#keysPos', 'top');
    await kept(SCHEMA.length + 1);
    let calls = await run.stop();
    const before = calls.findIndex(([command]) => command === 'settings_remember_set');
    assert.ok(before >= 0 && keeps(calls.slice(0, before)).length === 0, 'nothing kept before the switch');
    assert.deepEqual(calls[before], ['settings_remember_set', { enabled: true }]);
    assert.deepEqual(keeps(calls).map((k) => k.key), [...SCHEMA.map((row) => row.key), 'keysPos'], 'every value, then the change');
    assert.deepEqual(file.values, Object.fromEntries(SCHEMA.map((row) => [row.key,
      { radius: '200', keysPos: 'top' }[row.key] ?? String(row.default)])));

    // Second start: the page begins from the kept values and posts them.
    const recorder = await openChannelRecorder(context, pages.server.origin);
    run = await start(context, file, false);
    assert.deepEqual(await shown(run.page), {
      remember: true, radius: '200', radiusReadout: '200 px', keysPos: 'top', keysOn: true, clickMiddle: false,
    });
    const posted = await recorder.settle(run.page, LOAD_POSTS + SCHEMA.length);
    assert.deepEqual(posted.slice(LOAD_POSTS).find((m) => m.key === 'radius'), { key: 'radius', value: '200' });
    assert.deepEqual(posted.slice(LOAD_POSTS).find((m) => m.key === 'keysPos'), { key: 'keysPos', value: 'top' });
    // Off: the file goes, the values on show stay for this run.
    await run.page.click('.tabs .tab[data-tab="misc"]');
    await run.page.uncheck('#rememberSettings');
    await run.page.waitForFunction(() => window.__scriptedShell.received.some((r) => r[2] === 'settings_remember_set'));
    await run.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.equal(await run.page.inputValue('#radius'), '200');
    assert.equal(await run.page.isChecked('#rememberSettings'), false);
    await run.page.click('.tabs .tab[data-tab="spotlight"]');
    await run.page.fill('#radius', '90');
    calls = await run.stop();
    assert.deepEqual(keeps(calls), [], 'nothing kept once off');
    assert.equal(file.values, null);

    // Third start: the defaults again.
    run = await start(context, file, true);
    assert.deepEqual(await shown(run.page), {
      remember: false, radius: '130', radiusReadout: '130 px', keysPos: 'bottom', keysOn: true, clickMiddle: false,
    });
    await run.stop();
  } finally {
    await context.close();
  }
});

test('a kept value its row refuses leaves that control at its default', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  try {
    const file = new KeptFile({ radius: 'abc', keysPos: 'top', keysOn: 'maybe', clickMiddle: 'true', dim: '101', noSuchKey: '1' });
    const run = await start(context, file, true);
    assert.deepEqual(await shown(run.page), {
      remember: true, radius: '130', radiusReadout: '130 px', keysPos: 'top', keysOn: true, clickMiddle: true,
    });
    assert.equal(await run.page.inputValue('#dim'), '55');
    await run.stop();
  } finally {
    await context.close();
  }
});

test('a refused switch goes back and says why', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  try {
    const page = await context.newPage();
    const dialogs = [];
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    await addScriptedShell(page, { commands: {
      settings_kept_get: { resolve: null },
      settings_remember_set: { reject: 'create app data dir: writable by other users' },
    } });
    await page.goto(`${pages.server.origin}/settings.html`);
    await page.click('.tabs .tab[data-tab="misc"]');
    await page.check('#rememberSettings');
    await page.waitForFunction(() => !document.getElementById('rememberSettings').checked);
    assert.deepEqual(dialogs, ['Cannot change "Remember these settings": create app data dir: writable by other users']);
  } finally {
    await context.close();
  }
});

// The overlay only reads: the kept values at start, each checked by its row, and a message heard
// before the answer is newer than the file.
test('the overlay starts from the kept values its rows take and never writes', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 800, height: 600 } });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await FakeClock.install(page);
    await FakeBridge.install(page, { plan: { settings_kept_get: 'hold' } });
    await page.goto(`${pages.server.origin}/index.html`);
    await page.evaluate(() => new BroadcastChannel('halocast-settings').postMessage({ key: 'blur', value: '90' }));
    await page.waitForFunction(() => state.edgeBlur === 0.9);
    const calls = await bridgeCalls(page);
    const index = calls.findIndex((c) => c.command === 'settings_kept_get');
    await settleBridgeCall(page, index, 'resolve', {
      radius: '250', dim: '20', blur: '10', keysOn: 'false', keysPos: 'sideways', clickSize: '500',
      clickColorMiddle: '#00ff00', drawingsFade: '3', clicksAsKeys: 'yes', noSuchKey: '1',
    });
    await page.waitForFunction(() => state.spotlightRadius === 250);
    const s = await page.evaluate(() => ({
      spotlightRadius: state.spotlightRadius, dimAlpha: state.dimAlpha, edgeBlur: state.edgeBlur, keysOn: state.keysOn,
      keysPos: state.keysPos, clickMaxSize: state.clickMaxSize, middle: state.clickColors.middle,
      drawingsFadeS: state.drawingsFadeS, clicksAsKeys: state.clicksAsKeys, noSuchKey: state.noSuchKey,
    }));
    assert.deepEqual(s, {
      spotlightRadius: 250, dimAlpha: 0.2, edgeBlur: 0.9, keysOn: false, keysPos: 'bottom', clickMaxSize: 100,
      middle: '#00ff00', drawingsFadeS: 3, clicksAsKeys: false, noSuchKey: undefined,
    });
    assert.deepEqual((await bridgeCalls(page)).map((c) => c.command).filter((c) => c.startsWith('settings_')), ['settings_kept_get']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
