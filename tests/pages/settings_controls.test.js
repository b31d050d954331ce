'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openChannelRecorder } = require('../lib/channel_recorder');
const { addFakeBridge } = require('../lib/fake_bridge');

const pages = usePageSuite();

const LOAD_MESSAGES = [
  { key: 'radius', value: '130' },
  { key: 'dim', value: '55' },
  { key: 'blur', value: '30' },
  { key: 'leftColor', value: '#ff3da7' },
  { key: 'rightColor', value: '#4cc2ff' },
  { key: 'clickSize', value: '100' },
  { key: 'keysOn', value: true },
  { key: 'keysFade', value: '2000' },
  { key: 'keysPos', value: 'bottom' },
  { key: 'paintWidth', value: '8' },
];

// Opens the settings page with a recorder already listening, and waits for the load-time posts.
async function openSettings({ bridge = true } = {}) {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const recorder = await openChannelRecorder(context, pages.server.origin);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (bridge) await addFakeBridge(page);
  await page.goto(`${pages.server.origin}/settings.html`);
  const loaded = await recorder.settle(page, LOAD_MESSAGES.length);
  return { context, page, recorder, loaded, errors };
}

async function showTab(page, tab) {
  await page.click(`.tabs .tab[data-tab="${tab}"]`);
}

test('loading posts the ten defaults in binding order, sliders as text and the check box as a boolean', async () => {
  const { context, loaded, errors } = await openSettings();
  assert.deepEqual(loaded, LOAD_MESSAGES);
  assert.deepEqual(errors, []);
  await context.close();
});

test('sliders have their ranges, unit steps, defaults and formatted read-outs', async () => {
  const { context, page } = await openSettings();
  const SLIDERS = [
    ['radius', '40', '300', '130', 'radiusVal', '130 px'],
    ['dim', '0', '100', '55', 'dimVal', '55 %'],
    ['blur', '0', '100', '30', 'blurVal', '30 %'],
    ['clickSize', '40', '200', '100', 'clickSizeVal', '100 px'],
    ['paintWidth', '3', '16', '8', 'paintWidthVal', '8 px'],
    ['keysFade', '500', '5000', '2000', 'keysFadeVal', '2.0 s'],
  ];
  for (const [id, min, max, value, readout, text] of SLIDERS) {
    const seen = await page.evaluate(
      ([i, r]) => {
        const el = document.getElementById(i);
        return [el.type, el.min, el.max, el.step, el.value, document.getElementById(r).textContent];
      },
      [id, readout],
    );
    assert.deepEqual(seen, ['range', min, max, '1', value, text], id);
  }
  const others = await page.evaluate(() => ({
    leftColor: [document.getElementById('leftColor').type, document.getElementById('leftColor').value],
    rightColor: [document.getElementById('rightColor').type, document.getElementById('rightColor').value],
    keysOn: [document.getElementById('keysOn').type, document.getElementById('keysOn').checked],
    keysPos: [...document.getElementById('keysPos').options].map((o) => [o.value, o.text, o.selected]),
    autostart: [document.getElementById('autostart').type, document.getElementById('autostart').checked],
  }));
  assert.deepEqual(others, {
    leftColor: ['color', '#ff3da7'],
    rightColor: ['color', '#4cc2ff'],
    keysOn: ['checkbox', true],
    keysPos: [['bottom', 'Bottom', true], ['top', 'Top', false]],
    autostart: ['checkbox', false],
  });
  await context.close();
});

// Each edit fires a live-edit and a committed-change notification, and each of them posts,
// so every user edit below yields the same message twice.
const EDITS = [
  { name: 'radius slider to 41', tab: 'spotlight', act: (p) => p.fill('#radius', '41'), msg: { key: 'radius', value: '41' }, readout: ['radiusVal', '41 px'] },
  { name: 'dim slider to 0', tab: 'spotlight', act: (p) => p.fill('#dim', '0'), msg: { key: 'dim', value: '0' }, readout: ['dimVal', '0 %'] },
  { name: 'blur slider to 100', tab: 'spotlight', act: (p) => p.fill('#blur', '100'), msg: { key: 'blur', value: '100' }, readout: ['blurVal', '100 %'] },
  { name: 'left colour picked', tab: 'clicks', act: (p) => p.fill('#leftColor', '#12ab9f'), msg: { key: 'leftColor', value: '#12ab9f' } },
  { name: 'right colour picked', tab: 'clicks', act: (p) => p.fill('#rightColor', '#000000'), msg: { key: 'rightColor', value: '#000000' } },
  { name: 'pulse size to 200', tab: 'clicks', act: (p) => p.fill('#clickSize', '200'), msg: { key: 'clickSize', value: '200' }, readout: ['clickSizeVal', '200 px'] },
  { name: 'paint width to 3', tab: 'clicks', act: (p) => p.fill('#paintWidth', '3'), msg: { key: 'paintWidth', value: '3' }, readout: ['paintWidthVal', '3 px'] },
  { name: 'unticking Show keystrokes', tab: 'keys', act: (p) => p.uncheck('#keysOn'), msg: { key: 'keysOn', value: false } },
  { name: 'fade to 1250', tab: 'keys', act: (p) => p.fill('#keysFade', '1250'), msg: { key: 'keysFade', value: '1250' }, readout: ['keysFadeVal', '1.3 s'] },
  { name: 'choosing Top', tab: 'keys', act: (p) => p.selectOption('#keysPos', { label: 'Top' }), msg: { key: 'keysPos', value: 'top' } },
  // The additions post only when changed, never at load.
  { name: 'ticking Pulse middle clicks', tab: 'clicks', act: (p) => p.check('#clickMiddle'), msg: { key: 'clickMiddle', value: true } },
  { name: 'middle colour picked', tab: 'clicks', act: (p) => p.fill('#clickColorMiddle', '#a0b1c2'), msg: { key: 'clickColorMiddle', value: '#a0b1c2' } },
  { name: 'ticking Show wheel turns', tab: 'clicks', act: (p) => p.check('#showWheel'), msg: { key: 'showWheel', value: true } },
  { name: 'ticking Combine shortcuts into one chip', tab: 'keys', act: (p) => p.check('#keysCombine'), msg: { key: 'keysCombine', value: true } },
  { name: 'choosing Drawings fade after 3 s', tab: 'clicks', act: (p) => p.selectOption('#drawingsFade', { label: '3 s' }), msg: { key: 'drawingsFade', value: '3' } },
  { name: 'choosing Drawings fade after Off', tab: 'clicks', act: (p) => p.selectOption('#drawingsFade', { label: 'Off' }), msg: { key: 'drawingsFade', value: '0' } },
  { name: 'ticking Show modifiers at clicks', tab: 'clicks', act: (p) => p.check('#clickModifiers'), msg: { key: 'clickModifiers', value: true } },
  { name: 'ticking Show clicks among keystrokes', tab: 'keys', act: (p) => p.check('#clicksAsKeys'), msg: { key: 'clicksAsKeys', value: true } },
];

for (const edit of EDITS) {
  test(`${edit.name} posts ${JSON.stringify(edit.msg)} on the live edit and on the committed change`, async () => {
    const { context, page, recorder } = await openSettings();
    await showTab(page, edit.tab);
    await edit.act(page);
    const all = await recorder.settle(page, LOAD_MESSAGES.length + 2);
    assert.deepEqual(all.slice(LOAD_MESSAGES.length), [edit.msg, edit.msg]);
    if (edit.readout) {
      const [id, text] = edit.readout;
      assert.equal(await page.textContent(`#${id}`), text);
    }
    await context.close();
  });
}

test('ticking Show keystrokes again posts the boolean true', async () => {
  const { context, page, recorder } = await openSettings();
  await showTab(page, 'keys');
  await page.uncheck('#keysOn');
  await page.check('#keysOn');
  const all = await recorder.settle(page, LOAD_MESSAGES.length + 4);
  assert.deepEqual(
    all.slice(LOAD_MESSAGES.length).map((m) => m.value),
    [false, false, true, true],
  );
  await context.close();
});

test('the fade read-out shows seconds with one decimal, halves rounded up', async () => {
  const { context, page } = await openSettings();
  await showTab(page, 'keys');
  // 1150 and 2345 are the values where dividing by 1000 first lands just below the half.
  const CASES = [
    ['500', '0.5 s'],
    ['5000', '5.0 s'],
    ['2345', '2.3 s'],
    ['1250', '1.3 s'],
    ['1150', '1.2 s'],
    ['1149', '1.1 s'],
    ['4950', '5.0 s'],
    ['2000', '2.0 s'],
  ];
  for (const [ms, shown] of CASES) {
    await page.fill('#keysFade', ms);
    assert.equal(await page.textContent('#keysFadeVal'), shown, `${ms} ms`);
  }
  await context.close();
});

const PANELS = [
  ['spotlight', 'Spotlight', ['Activation', 'Appearance'], ['radius', 'dim', 'blur']],
  ['clicks', 'Mouse Clicks', ['Click visualization', 'Paint (F3)'],
    ['leftColor', 'rightColor', 'clickMiddle', 'clickColorMiddle', 'clickSize', 'showWheel', 'clickModifiers', 'paintWidth', 'drawingsFade']],
  ['keys', 'Keystrokes', ['Keystroke display'], ['keysOn', 'keysFade', 'keysPos', 'keysCombine', 'clicksAsKeys', 'chipSize']],
  ['misc', 'Misc', ['Khởi động', 'Hotkeys', 'Permissions'], ['autostart', 'allDisplays', 'rememberSettings']],
  ['shortcuts', 'Shortcuts', ['Shortcuts'], []],
];

function visiblePanels(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.panel')]
      .filter((p) => p.getClientRects().length > 0)
      .map((p) => ({
        tab: p.dataset.tab,
        headings: [...p.querySelectorAll('h3')].map((h) => h.textContent),
        controls: [...p.querySelectorAll('input, select')].map((c) => c.id),
      })),
  );
}

test('the Spotlight tab is active at load and each tab shows exactly its own panel', async () => {
  const { context, page } = await openSettings();
  assert.deepEqual((await visiblePanels(page)).map((p) => p.tab), ['spotlight']);
  // Visit the tabs out of order so that a panel left showing by an earlier click is caught.
  for (const index of [2, 0, 3, 1, 3]) {
    const [tab, label, headings, controls] = PANELS[index];
    await showTab(page, tab);
    assert.deepEqual(await visiblePanels(page), [{ tab, headings, controls }], label);
    const active = await page.$$eval('.tabs .tab.active', (els) => els.map((e) => e.textContent));
    assert.deepEqual(active, [label]);
  }
  await context.close();
});

test('tabs, headings, labels and help texts read as written', async () => {
  const { context, page } = await openSettings();
  const tabs = await page.$$eval('.tabs .tab', (els) => els.map((e) => [e.textContent, e.dataset.tab]));
  assert.deepEqual(tabs, PANELS.map(([tab, label]) => [label, tab]));
  const labels = await page.$$eval('label[for]', (els) => els.map((e) => [e.htmlFor, e.textContent.trim()]));
  assert.deepEqual(labels, [
    ['radius', 'Circle radius'],
    ['dim', 'Dim opacity'],
    ['blur', 'Edge softness'],
    ['leftColor', 'Left click color'],
    ['rightColor', 'Right click color'],
    ['clickMiddle', 'Pulse middle clicks'],
    ['clickColorMiddle', 'Middle click color'],
    ['clickSize', 'Pulse max size'],
    ['showWheel', 'Show wheel turns'],
    ['clickModifiers', 'Show modifiers at clicks'],
    ['paintWidth', 'Độ dày tối đa'],
    ['drawingsFade', 'Drawings fade after'],
    ['keysOn', 'Show keystrokes'],
    ['keysFade', 'Fade after'],
    ['keysPos', 'Position'],
    ['keysCombine', 'Combine shortcuts into one chip'],
    ['clicksAsKeys', 'Show clicks among keystrokes'],
    ['chipSize', 'Chip size'],
    ['autostart', 'Tự động chạy nền khi bật máy'],
    ['allDisplays', 'Show on all displays'],
    ['rememberSettings', 'Remember these settings'],
  ]);
  await showTab(page, 'misc');
  const misc = await page.innerText('.panel[data-tab="misc"]');
  for (const text of [
    'App sẽ chạy ngầm trên thanh menu bar (Mac) hoặc khay system tray (Windows). Click icon để mở/ẩn overlay nhanh.',
    'Bật/tắt spotlight',
    'Giữ + drag = vẽ mũi tên',
    'Giữ + drag = vẽ tự do (paint)',
    'Xoá toàn bộ hình vẽ + mũi tên',
    'Off — ẩn overlay (toggle)',
    'Mở Settings panel',
    'On macOS, HalocastClone needs Accessibility permission to read global cursor and key events. Enable in System Settings → Privacy & Security → Accessibility.',
  ]) {
    assert.ok(misc.includes(text), `missing: ${text}`);
  }
  await showTab(page, 'keys');
  assert.ok((await page.innerText('.panel[data-tab="keys"]')).includes('Keys typed into password prompts are never shown.'));
  await showTab(page, 'misc');
  const keyLines = await page.$$eval('.panel[data-tab="misc"] kbd', (els) => els.map((e) => e.textContent));
  assert.deepEqual(keyLines, ['F1', 'F2', 'F3', 'F4', 'F5', 'F6']);
  const emphasis = await page.$$eval('.panel[data-tab="misc"] b, .panel[data-tab="misc"] i', (els) =>
    els.map((e) => [getComputedStyle(e).fontWeight >= 700, getComputedStyle(e).fontStyle, e.textContent]),
  );
  assert.deepEqual(emphasis, [
    [true, 'normal', 'Accessibility'],
    [false, 'italic', 'System Settings → Privacy & Security → Accessibility'],
  ]);
  await context.close();
});

test('every panel fits the 560 × 620 window without scrolling', async () => {
  const { context, page } = await openSettings();
  for (const [tab] of PANELS) {
    await showTab(page, tab);
    const fit = await page.evaluate(() => {
      const panel = document.querySelector('.panel.active');
      const bottom = Math.max(...[...panel.querySelectorAll('*')].map((e) => e.getBoundingClientRect().bottom));
      return {
        bottom,
        right: Math.max(...[...panel.querySelectorAll('*')].map((e) => e.getBoundingClientRect().right)),
        scrollHeight: document.documentElement.scrollHeight,
        overflow: getComputedStyle(document.body).overflow,
      };
    });
    assert.ok(fit.bottom <= 620, `${tab} ends at ${fit.bottom}`);
    assert.ok(fit.right <= 560, `${tab} reaches ${fit.right}`);
    assert.equal(fit.scrollHeight, 620, tab);
    assert.equal(fit.overflow, 'hidden');
  }
  await context.close();
});
