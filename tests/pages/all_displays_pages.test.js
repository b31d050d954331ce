'use strict';
// The "Show on all displays" box of the settings page, and how an overlay made later for another
// monitor (address with `peer`) catches up with the settings, the spotlight and the drawing mode of
// the others, and how key events that reach every overlay make chips on the one under the pointer only.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openChannelRecorder } = require('../lib/channel_recorder');
const { addFakeBridge, bridgeCalls, FakeBridge } = require('../lib/fake_bridge');
const { openOverlay } = require('./lib/overlay_harness');

const PREFIX = 'Cannot change "Show on all displays": ';
const pages = usePageSuite();

async function openMisc(plan) {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const page = await context.newPage();
  const dialogs = [];
  const logged = [];
  page.on('dialog', async (d) => {
    dialogs.push(d.message());
    await d.accept();
  });
  page.on('console', (m) => {
    if (m.location().url.endsWith('/settings.js')) logged.push([m.type(), m.text()]);
  });
  if (plan) await addFakeBridge(page, { autostart_is_enabled: { resolve: false }, ...plan });
  await page.goto(`${pages.server.origin}/settings.html`);
  if (plan) await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === 'all_displays_is_enabled'));
  await page.click('.tabs .tab[data-tab="misc"]');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  return { context, page, dialogs, logged };
}

const box = (page) => page.$eval('#allDisplays', (b) => ({ checked: b.checked, disabled: b.disabled }));
const displayCalls = async (page) => (await bridgeCalls(page)).filter((c) => c.command.startsWith('all_displays'));

// [answer at load, box afterwards]: only a true answer ticks it; a failure leaves it off quietly.
const READS = [
  [{ resolve: true }, true],
  [{ resolve: false }, false],
  [{ resolve: 1 }, false],
  [{ resolve: null }, false],
  [{ reject: 'no folder' }, false],
];

for (const [answer, ticked] of READS) {
  test(`the box shows all_displays_is_enabled answering ${JSON.stringify(answer)}`, async () => {
    const { context, page, dialogs, logged } = await openMisc({ all_displays_is_enabled: answer });
    assert.deepEqual(await box(page), { checked: ticked, disabled: false });
    assert.deepEqual(await displayCalls(page), [{ op: 'invoke', command: 'all_displays_is_enabled', args: {} }]);
    assert.deepEqual([dialogs, logged], [[], []]);
    await context.close();
  });
}

test('a click asks for the choice; a refusal puts the box back and says why', async () => {
  const cases = [
    [false, { resolve: null }, true, []],
    [true, { resolve: null }, false, []],
    [false, { reject: 'write all-displays choice: Permission denied' }, false,
      [`${PREFIX}write all-displays choice: Permission denied`]],
    [true, { reject: { message: 'disk full' } }, true, [`${PREFIX}disk full`]],
  ];
  for (const [before, answer, after, alerts] of cases) {
    const { context, page, dialogs, logged } = await openMisc({
      all_displays_is_enabled: { resolve: before },
      all_displays_set: answer,
    });
    await page.click('#allDisplays');
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === 'all_displays_set'));
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    const what = `${before} → ${JSON.stringify(answer)}`;
    assert.equal((await box(page)).checked, after, what);
    assert.deepEqual((await displayCalls(page)).slice(1), [{ op: 'invoke', command: 'all_displays_set', args: { enabled: !before } }], what);
    assert.deepEqual(dialogs, alerts, what);
    assert.equal(logged.length, alerts.length, what);
    await context.close();
  }
});

test('without the page bridge the box is disabled and dimmed', async () => {
  const { context, page } = await openMisc(null);
  assert.deepEqual(await box(page), { checked: false, disabled: true });
  assert.equal(await page.$eval('#allDisplaysRow', (r) => getComputedStyle(r).opacity), '0.4');
  assert.equal(await page.$eval('#allDisplaysRow', (r) => r.textContent.trim()), 'Show on all displays');
  await context.close();
});

test('an overlay that joins later gets the settings page\'s values again, and the additions only once changed', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const recorder = await openChannelRecorder(context, pages.server.origin);
  const settings = await context.newPage();
  await settings.goto(`${pages.server.origin}/settings.html`);
  const loaded = await recorder.settle(settings, 10);
  await settings.fill('#radius', '222');
  await settings.click('.tabs .tab[data-tab="keys"]');
  await settings.check('#keysCombine');
  const before = (await recorder.settle(settings, 14)).length;
  await recorder.page.evaluate(() => window.__recorderChannel.postMessage({ request: 'state' }));
  const again = (await recorder.settle(settings, before + 11)).slice(before);
  const expected = loaded.map((m) => (m.key === 'radius' ? { key: 'radius', value: '222' } : m));
  assert.deepEqual(again, [...expected, { key: 'keysCombine', value: true }]);
  await context.close();
});

test('a joining overlay takes the spotlight state of the overlay already running; the first overlay posts nothing', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 400, height: 300 } });
  const recorder = await openChannelRecorder(context, pages.server.origin);
  const first = await context.newPage();
  const firstBridge = await FakeBridge.install(first);
  await first.goto(`${pages.server.origin}/index.html`);
  await first.waitForFunction(() => window.__fakeBridge.listens.includes('toggle-spotlight'));
  await firstBridge.emit('toggle-spotlight');
  assert.equal(await first.evaluate(() => state.spotlightOn), false);
  assert.deepEqual(await recorder.settle(first, 0), [], 'the overlay of the primary monitor asks nothing');

  const joining = await context.newPage();
  await FakeBridge.install(joining);
  await joining.goto(`${pages.server.origin}/index.html?peer`);
  await joining.waitForFunction(() => state.spotlightOn === false);
  const heard = await recorder.settle(joining, 2);
  assert.deepEqual(heard, [{ request: 'state' }, { overlayState: { spotlightOn: false, annotationMode: false, paintMode: false } }]);

  // A later answer (another joiner's) does not move an overlay that has caught up already.
  await firstBridge.emit('toggle-spotlight');
  // Messages of one channel arrive in order, so once the radius after it is applied, so is the answer.
  await first.evaluate(() => {
    const channel = new BroadcastChannel('halocast-settings');
    channel.postMessage({ overlayState: { spotlightOn: true } });
    channel.postMessage({ key: 'radius', value: '131' });
  });
  await joining.waitForFunction(() => state.spotlightRadius === 131);
  assert.equal(await joining.evaluate(() => state.spotlightOn), false);
  assert.equal(await first.evaluate(() => state.spotlightOn), true);
  await context.close();
});

test('an overlay that joins while a drawing mode is held joins it, unless it heard of a mode itself first', async () => {
  const context = await pages.browser.newContext({ viewport: { width: 400, height: 300 } });
  const first = await context.newPage();
  const firstBridge = await FakeBridge.install(first);
  await first.goto(`${pages.server.origin}/index.html`);
  await first.waitForFunction(() => window.__fakeBridge.listens.includes('paint-mode'));
  await firstBridge.emit('paint-mode', true);

  const joining = await context.newPage();
  await FakeBridge.install(joining);
  await joining.goto(`${pages.server.origin}/index.html?peer`);
  await joining.waitForFunction(() => state.paintMode === true);
  assert.equal(await joining.evaluate(() => state.annotationMode), false);
  // It draws as the others do: a drag leaves a stroke.
  await joining.mouse.move(50, 50);
  await joining.mouse.down();
  await joining.mouse.move(150, 80, { steps: 5 });
  await joining.mouse.up();
  assert.equal(await joining.evaluate(() => glintdeckTest.drawings('strokes').length), 1);

  // The mode ended before the answer came: the page keeps what it heard last.
  const late = await context.newPage();
  const lateBridge = await FakeBridge.install(late);
  // Held back until the mode event has been heard.
  await late.addInitScript(() => {
    const Real = window.BroadcastChannel;
    window.BroadcastChannel = class extends Real {
      postMessage(message) {
        const send = () => super.postMessage(message);
        if (message && message.request === 'state') window.__sendRequest = send;
        else send();
      }
    };
  });
  await late.goto(`${pages.server.origin}/index.html?peer`);
  await late.waitForFunction(() => window.__fakeBridge.listens.includes('paint-mode') && window.__sendRequest);
  await lateBridge.emit('paint-mode', false);
  await late.evaluate(() => window.__sendRequest());
  await late.waitForFunction(() => awaitingPeerState === false);
  assert.equal(await late.evaluate(() => state.paintMode), false);
  await context.close();
});

test('key events heard on every monitor: the chord shows once, on the overlay under the pointer, and no modifier is left over', async () => {
  const here = await openOverlay(pages.browser, pages.server.origin, { width: 400, height: 300 });
  const there = await openOverlay(pages.browser, pages.server.origin, { width: 400, height: 300, query: '?peer' });
  const overlays = { here, there };
  const chips = async (o) => o.state(() => state.keyChips.map((chip) => chip.label));
  // As the native side routes them: the overlay under the pointer hears each event as it is, the
  // other with `chips: false`.
  async function poll(pointerOn, down, pressed) {
    for (const [name, o] of Object.entries(overlays)) {
      const extra = name === pointerOn ? {} : { chips: false };
      if (down) await o.bridge.emit('keys-down', { keys: down, ...extra });
      if (pressed) await o.bridge.emit('keys-pressed', { keys: pressed, ...extra });
    }
  }
  // [name, combined, polls as [overlay under the pointer, keys-down, keys-pressed], chips here, chips there]
  const CASES = [
    ['Ctrl on one monitor, K on the other', true,
      [['here', ['Ctrl'], ['Ctrl']], ['there', ['K', 'Ctrl'], ['K']], ['there', ['Ctrl'], null], ['there', [], null]], [], ['Ctrl+K']],
    ['a modifier alone, released on the other monitor', true,
      [['here', ['Ctrl'], ['Ctrl']], ['there', [], null]], [], ['Ctrl']],
    ['a chord finished before the pointer moves', true,
      [['here', ['Ctrl'], ['Ctrl']], ['here', ['K', 'Ctrl'], ['K']], ['there', ['Ctrl'], null], ['there', [], null]], ['Ctrl+K'], []],
    ['every key its own chip, on the monitor under the pointer', false,
      [['here', ['Ctrl'], ['Ctrl']], ['there', ['K', 'Ctrl'], ['K']], ['there', [], null]], ['Ctrl'], ['K']],
  ];
  for (const [name, combined, polls, onHere, onThere] of CASES) {
    for (const o of Object.values(overlays)) {
      await o.reset();
      await o.page.waitForFunction(() => window.__fakeBridge.listens.includes('keys-down'));
      await o.settings([{ key: 'keysCombine', value: combined }]);
    }
    for (const [pointerOn, down, pressed] of polls) await poll(pointerOn, down, pressed);
    assert.deepEqual([await chips(here), await chips(there)], [onHere, onThere], name);
  }
  for (const o of Object.values(overlays)) {
    assert.deepEqual(o.errors, []);
    await o.close();
  }
});
