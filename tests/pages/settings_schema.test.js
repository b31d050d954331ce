'use strict';
// The settings schema drives both pages: the settings page's controls, the overlay's settings
// fields and defaults, and how the overlay reads a settings message or a kept value.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { usePageSuite } = require('../lib/page_suite');
const { readSettingsSchema, stateDefaults } = require('../lib/settings_schema');
const { openOverlay } = require('./lib/overlay_harness');
const { addFakeBridge } = require('../lib/fake_bridge');

const pages = usePageSuite();
const SCHEMA = readSettingsSchema();
const FIELDS_OF_TYPE = {
  range: ['min', 'max', 'step', 'unit'],
  color: [],
  switch: [],
  choice: ['choices'],
};

test('every row of the schema is whole: its type\'s fields, a default of its own type, a place on the page', () => {
  const markup = fs.readFileSync(path.join(__dirname, '..', '..', 'pages', 'settings.html'), 'utf8');
  const keys = new Set();
  for (const row of SCHEMA) {
    assert.ok(/^[a-zA-Z][a-zA-Z0-9]*$/.test(row.key), row.key);
    assert.ok(!keys.has(row.key), `${row.key} twice`);
    keys.add(row.key);
    assert.ok(row.type in FIELDS_OF_TYPE, `${row.key}: type ${row.type}`);
    for (const field of ['label', 'tab', 'section', 'state']) assert.ok(row[field], `${row.key}: ${field}`);
    for (const field of FIELDS_OF_TYPE[row.type]) assert.ok(row[field] !== undefined, `${row.key}: ${field}`);
    assert.equal(typeof row.kept, 'boolean', row.key);
    const ok = {
      range: () => Number.isInteger(row.default) && row.min <= row.default && row.default <= row.max,
      color: () => /^#[0-9a-f]{6}$/.test(row.default),
      switch: () => typeof row.default === 'boolean',
      choice: () => row.choices.some(([value]) => value === row.default),
    }[row.type];
    assert.ok(ok(), `${row.key}: default ${JSON.stringify(row.default)}`);
    // The marker sits in the panel of the row's tab.
    const panel = markup.match(new RegExp(`<section class="panel[^"]*" data-tab="${row.tab}">([\\s\\S]*?)</section>`));
    assert.ok(panel && panel[1].includes(`data-section="${row.section}"`), `${row.key}: section ${row.section} in tab ${row.tab}`);
  }
  // The first ten post at every load, in the order the settings message fixes, and only they are lenient.
  const first = SCHEMA.filter((row) => row.postAtLoad).sort((a, b) => a.postAtLoad - b.postAtLoad);
  assert.deepEqual(first.map((row) => row.key),
    ['radius', 'dim', 'blur', 'leftColor', 'rightColor', 'clickSize', 'keysOn', 'keysFade', 'keysPos', 'paintWidth']);
  assert.deepEqual(SCHEMA.filter((row) => row.lenient).map((row) => row.key).sort(), first.map((row) => row.key).sort());
});

async function openSettings() {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await addFakeBridge(page);
  await page.goto(`${pages.server.origin}/settings.html`);
  return { context, page, errors };
}

test('the settings page makes each control from its row: kind, range, step, choices, default and read-out', async () => {
  const { context, page, errors } = await openSettings();
  const controls = await page.evaluate(() => SETTINGS_SCHEMA.map((row) => {
    const c = document.getElementById(row.key);
    const readout = document.getElementById(row.key + 'Val');
    return {
      key: row.key,
      tag: c.tagName.toLowerCase(),
      type: c.type,
      min: c.getAttribute('min'),
      max: c.getAttribute('max'),
      step: c.getAttribute('step'),
      value: c.type === 'checkbox' ? c.checked : c.value,
      options: c.tagName === 'SELECT' ? [...c.options].map((o) => [o.value, o.textContent]) : null,
      readout: readout ? readout.textContent : null,
      label: document.querySelector(`label[for="${row.key}"]`).textContent,
      tab: c.closest('.panel').dataset.tab,
    };
  }));
  const UNIT_TEXT = { px: (v) => `${v} px`, '%': (v) => `${v} %`, ms: (v) => `${(v / 1000).toFixed(1)} s` };
  assert.deepEqual(controls, SCHEMA.map((row) => ({
    key: row.key,
    tag: row.type === 'choice' ? 'select' : 'input',
    type: { range: 'range', color: 'color', switch: 'checkbox', choice: 'select-one' }[row.type],
    min: row.type === 'range' ? String(row.min) : null,
    max: row.type === 'range' ? String(row.max) : null,
    step: row.type === 'range' ? String(row.step) : null,
    value: row.type === 'switch' ? row.default : String(row.default),
    options: row.type === 'choice' ? row.choices : null,
    readout: row.type === 'range' ? UNIT_TEXT[row.unit](row.default) : null,
    label: row.label,
    tab: row.tab,
  })));
  // A slider cannot be pushed out of its row's range.
  for (const row of SCHEMA.filter((r) => r.type === 'range')) {
    await page.click(`.tabs .tab[data-tab="${row.tab}"]`);
    await page.fill(`#${row.key}`, String(row.max + 100));
    assert.equal(await page.inputValue(`#${row.key}`), String(row.max), row.key);
    await page.fill(`#${row.key}`, String(row.min - 100));
    assert.equal(await page.inputValue(`#${row.key}`), String(row.min), row.key);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the overlay\'s settings fields start at the schema\'s defaults', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin);
  try {
    const defaults = stateDefaults();
    const fields = Object.keys(defaults);
    const state = await overlay.page.evaluate((names) => Object.fromEntries(names.map((n) => [n, state[n]])), fields);
    assert.deepEqual(state, defaults);
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});

// [message, field read, value afterwards (SAME: as before)]. The first ten are lenient as their
// message always was; the additions take only their own type within their range.
const SAME = 'unchanged';
const MESSAGES = [
  [{ key: 'radius', value: '41' }, 'spotlightRadius', 41],
  [{ key: 'radius', value: ' 250 ' }, 'spotlightRadius', 250],
  [{ key: 'radius', value: '1000' }, 'spotlightRadius', 1000, 'out of range: never clamped'],
  [{ key: 'radius', value: 77 }, 'spotlightRadius', 77],
  [{ key: 'radius', value: 'abc' }, 'spotlightRadius', SAME, 'no number'],
  [{ key: 'radius', value: 'NaN' }, 'spotlightRadius', SAME, 'NaN'],
  [{ key: 'radius', value: 'Infinity' }, 'spotlightRadius', SAME, 'not finite'],
  [{ key: 'radius', value: true }, 'spotlightRadius', SAME, 'wrong type'],
  [{ key: 'dim', value: '20' }, 'dimAlpha', 0.2],
  [{ key: 'blur', value: '100' }, 'edgeBlur', 1],
  [{ key: 'keysFade', value: '700' }, 'keyFadeMs', 700],
  [{ key: 'leftColor', value: 123 }, 'clickColors.left', '123', 'any value as text'],
  [{ key: 'keysOn', value: 0 }, 'keysOn', false],
  [{ key: 'keysOn', value: 'x' }, 'keysOn', true],
  [{ key: 'keysOn', value: '' }, 'keysOn', false],
  [{ key: 'keysPos', value: 'top' }, 'keysPos', 'top'],
  [{ key: 'keysPos', value: 'TOP' }, 'keysPos', 'bottom', 'anything else is the first choice'],
  [{ key: 'keysPos', value: 5 }, 'keysPos', 'bottom'],
  [{ key: 'drawingsFade', value: '3' }, 'drawingsFadeS', 3],
  [{ key: 'drawingsFade', value: 4 }, 'drawingsFadeS', 4],
  [{ key: 'drawingsFade', value: '11' }, 'drawingsFadeS', SAME, 'out of range'],
  [{ key: 'drawingsFade', value: 3.5 }, 'drawingsFadeS', SAME, 'not a choice'],
  [{ key: 'drawingsFade', value: NaN }, 'drawingsFadeS', SAME, 'NaN'],
  [{ key: 'drawingsFade', value: true }, 'drawingsFadeS', SAME, 'wrong type'],
  [{ key: 'clickMiddle', value: 'true' }, 'clickMiddle', SAME, 'wrong type'],
  [{ key: 'clickMiddle', value: true }, 'clickMiddle', true],
  [{ key: 'clickColorMiddle', value: '#123456' }, 'clickColors.middle', '#123456'],
  [{ key: 'clickColorMiddle', value: 'red' }, 'clickColors.middle', SAME, 'no colour text'],
  [{ key: 'clickColorMiddle', value: 0x123456 }, 'clickColors.middle', SAME, 'wrong type'],
  [{ key: 'chipSize', value: '150' }, 'chipScale', 1.5],
  [{ key: 'chipSize', value: 50 }, 'chipScale', 0.5],
  [{ key: 'chipSize', value: '49' }, 'chipScale', SAME, 'out of range'],
  [{ key: 'chipSize', value: '201' }, 'chipScale', SAME, 'out of range'],
  [{ key: 'chipSize', value: 'NaN' }, 'chipScale', SAME, 'NaN'],
  [{ key: 'chipSize', value: NaN }, 'chipScale', SAME, 'NaN'],
  [{ key: 'chipSize', value: true }, 'chipScale', SAME, 'wrong type'],
];

test('the overlay reads each settings message by its row', async () => {
  const overlay = await openOverlay(pages.browser, pages.server.origin);
  try {
    const read = (field) => overlay.page.evaluate((f) => f.split('.').reduce((at, name) => at[name], state), field);
    for (const [message, field, expected, why = ''] of MESSAGES) {
      const before = await read(field);
      await overlay.settings([message]);
      assert.deepEqual(await read(field), expected === SAME ? before : expected, `${JSON.stringify(message)} ${why}`);
    }
    assert.deepEqual(overlay.errors, []);
  } finally {
    await overlay.close();
  }
});
