'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { usePageSuite } = require('../lib/page_suite');
const { addFakeBridge, bridgeCalls } = require('../lib/fake_bridge');

const pages = usePageSuite();

const DEFAULTS = { spotlight: 'F1', annotation: 'F2', paint: 'F3', clear: 'F4', toggle: 'F5', settings: 'F6' };
const TITLES = {
  spotlight: 'Spotlight on / off', annotation: 'Draw arrows (hold)', paint: 'Paint (hold)',
  clear: 'Clear drawings', toggle: 'Hide / show the overlay', settings: 'Open settings',
};

// The native side's keys as the shell keeps them, in the page: shortcuts_set refuses a key another
// program holds and a key another action is on, keeping the old one, as the command does.
function fakeShortcuts({ keys, defaults, titles, notTaken, heldElsewhere }) {
  const invoke = window.glintdeck.invoke;
  const map = { keys: { ...keys }, notTaken: notTaken.slice() };
  window.glintdeck.invoke = function (command, args) {
    if (command === 'shortcuts_get') {
      invoke.call(this, command, args).catch(() => {});
      return Promise.resolve({ keys: { ...map.keys }, defaults, titles, notTaken: map.notTaken.slice() });
    }
    if (command !== 'shortcuts_set') return invoke.call(this, command, args);
    invoke.call(this, command, args).catch(() => {});
    const key = args.key || null;
    if (key && heldElsewhere.includes(key)) return Promise.reject('taken by another program');
    const owner = Object.keys(map.keys).find((a) => a !== args.action && map.keys[a] === key && key);
    if (owner) return Promise.reject(`already used for ${titles[owner]}`);
    map.keys[args.action] = key;
    map.notTaken = map.notTaken.filter((a) => a !== args.action);
    return Promise.resolve({ action: args.action, key });
  };
}

async function openShortcuts(state) {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await addFakeBridge(page, {});
  await page.addInitScript(fakeShortcuts, {
    keys: DEFAULTS, defaults: DEFAULTS, titles: TITLES, notTaken: [], heldElsewhere: [], ...state,
  });
  await page.goto(`${pages.server.origin}/settings.html`);
  await page.click('.tabs .tab[data-tab="shortcuts"]');
  await page.waitForSelector('#shortcutRows .row');
  return { context, page, errors };
}

const rows = (page) => page.$$eval('#shortcutRows .row', (all) => all.map((r) => [
  r.querySelector('.label').textContent, r.querySelector('.keyfield').textContent, r.querySelector('.shortcut-note').textContent,
]));
const field = (action) => `#shortcutRows .row[data-action="${action}"] .keyfield`;
const sets = async (page) => (await bridgeCalls(page)).filter((c) => c.command === 'shortcuts_set').map((c) => c.args);
const drained = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));

test('one row per action with its key, and a chosen key another program holds shown as not taken', async () => {
  const { context, page, errors } = await openShortcuts({
    keys: { ...DEFAULTS, spotlight: 'Ctrl+Alt+S', clear: null }, notTaken: ['spotlight'],
  });
  assert.deepEqual(await rows(page), [
    ['Spotlight on / off', 'Ctrl+Alt+S', 'Ctrl+Alt+S: taken by another program'],
    ['Draw arrows (hold)', 'F2', ''],
    ['Paint (hold)', 'F3', ''],
    ['Clear drawings', '—', ''],
    ['Hide / show the overlay', 'F5', ''],
    ['Open settings', 'F6', ''],
  ]);
  assert.deepEqual(errors, []);
  await context.close();
});

// [what, keys pressed after clicking the spotlight's field, calls made, field after, note after]
const RECORDINGS = [
  ['a combination', ['Control+Alt+KeyS'], [{ action: 'spotlight', key: 'Ctrl+Alt+S' }], 'Ctrl+Alt+S', ''],
  ['modifiers alone wait for a key', ['Shift', 'Control', 'Shift+F9'], [{ action: 'spotlight', key: 'Shift+F9' }], 'Shift+F9', ''],
  ['Super with a digit', ['Meta+Digit7'], [{ action: 'spotlight', key: 'Super+7' }], 'Super+7', ''],
  ['Escape cancels', ['Escape'], [], 'F1', ''],
  ['Backspace leaves it without a key', ['Backspace'], [{ action: 'spotlight', key: '' }], '—', ''],
  ['a key another program holds', ['Control+Alt+KeyX'], [{ action: 'spotlight', key: 'Ctrl+Alt+X' }], 'F1',
    'Ctrl+Alt+X: taken by another program'],
  ['a key another action is on', ['F3'], [{ action: 'spotlight', key: 'F3' }], 'F1', 'F3: already used for Paint (hold)'],
];

for (const [what, presses, calls, shown, note] of RECORDINGS) {
  test(`clicking a key field records the next combination: ${what}`, async () => {
    const { context, page, errors } = await openShortcuts({ heldElsewhere: ['Ctrl+Alt+X'] });
    await page.click(field('spotlight'));
    assert.equal(await page.textContent(field('spotlight')), 'Press a key…');
    for (const keys of presses) await page.keyboard.press(keys);
    await drained(page);
    assert.deepEqual(await sets(page), calls);
    assert.equal(await page.textContent(field('spotlight')), shown);
    assert.equal((await rows(page))[0][2], note);
    // Recording has ended: the next key changes nothing.
    await page.keyboard.press('F8');
    await drained(page);
    assert.deepEqual(await sets(page), calls);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// Every key of the table of choosable keys (pages/keys.js), pressed by its page code, is recorded by
// the table's name of it: the page has no list of its own to fall behind the native side's.
test('every choosable key is recorded by its name from its page code', async () => {
  const keys = vm.runInNewContext(`${fs.readFileSync(path.join(__dirname, '..', '..', 'pages', 'keys.js'), 'utf8')}; KEYS`);
  const { context, page, errors } = await openShortcuts({});
  const expected = [];
  for (const key of keys.choosable) {
    await page.click(field('spotlight'));
    await page.keyboard.press(`Control+${key.dom}`);
    await drained(page);
    expected.push({ action: 'spotlight', key: `Ctrl+${key.name}` });
  }
  assert.deepEqual(await sets(page), expected);
  assert.deepEqual(errors, []);
  await context.close();
});

// A key typing needs is refused in the page and never sent; the field keeps recording for a key
// that can be one.
test('a letter, Enter or Space alone, or with Shift only, is refused and the field records on', async () => {
  const { context, page, errors } = await openShortcuts({});
  await page.click(field('spotlight'));
  for (const [keys, combination] of [['KeyA', 'A'], ['Enter', 'Enter'], ['Shift+KeyT', 'Shift+T'], ['Space', 'Space']]) {
    await page.keyboard.press(keys);
    await drained(page);
    assert.equal((await rows(page))[0][2], `${combination}: A key alone must be F1–F12 or carry Ctrl, Alt or Super.`);
    assert.equal(await page.textContent(field('spotlight')), 'Press a key…');
  }
  assert.deepEqual(await sets(page), []);
  await page.keyboard.press('Alt+KeyA');
  await drained(page);
  assert.deepEqual(await sets(page), [{ action: 'spotlight', key: 'Alt+A' }]);
  assert.deepEqual(await rows(page).then((r) => r[0].slice(1)), ['Alt+A', '']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Restore defaults puts F1–F6 back, even over keys swapped between actions', async () => {
  const { context, page, errors } = await openShortcuts({
    keys: { ...DEFAULTS, spotlight: 'F2', annotation: 'F1', clear: null, toggle: 'Ctrl+Alt+H' },
  });
  await page.click('#shortcutsRestore');
  await page.waitForFunction(() => window.__bridgeCalls.filter((c) => c.command === 'shortcuts_set').length >= 8);
  await drained(page);
  assert.deepEqual((await rows(page)).map((r) => r[1]), ['F1', 'F2', 'F3', 'F4', 'F5', 'F6']);
  assert.deepEqual((await rows(page)).map((r) => r[2]), ['', '', '', '', '', '']);
  assert.deepEqual(errors, []);
  await context.close();
});

// While a field records, the page borrows every key the program holds (F1–F6 and the chosen ones
// are not the page's to hear otherwise) and gives them back however the recording ends, before
// any change is asked for. [what, steps after clicking the spotlight's field, calls made]
const record = (on) => ({ command: 'shortcuts_record', args: { recording: on } });
const LENDING = [
  ['a key recorded', async (page) => page.keyboard.press('F5'),
    [record(true), record(false), { command: 'shortcuts_set', args: { action: 'spotlight', key: 'F5' } }]],
  ['Escape', async (page) => page.keyboard.press('Escape'), [record(true), record(false)]],
  ['Backspace', async (page) => page.keyboard.press('Backspace'),
    [record(true), record(false), { command: 'shortcuts_set', args: { action: 'spotlight', key: '' } }]],
  ['the same field clicked again, then Escape', async (page) => {
    await page.click(field('spotlight'));
    await page.keyboard.press('Escape');
  }, [record(true), record(false)]],
  ['another field clicked, then Escape', async (page) => {
    await page.click(field('paint'));
    await page.keyboard.press('Escape');
  }, [record(true), record(false), record(true), record(false)]],
  ['Restore defaults clicked', async (page) => page.click('#shortcutsRestore'), [record(true), record(false)]],
  ['the page hidden', async (page) => page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }), [record(true), record(false)]],
  ['nothing pressed for ten seconds', async (page) => {
    // The clock stops, so that only the time the test lets pass counts.
    await page.keyboard.press('Escape');
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.click(field('spotlight'));
    await page.clock.runFor(9900);
    assert.equal(await page.textContent(field('spotlight')), 'Press a key…', 'still recording before the limit');
    await page.clock.runFor(200);
  }, [record(true), record(false), record(true), record(false)]],
];

for (const [what, steps, calls] of LENDING) {
  test(`a recording field borrows the program's keys and gives them back: ${what}`, async () => {
    const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.clock.install();
    await addFakeBridge(page, { shortcuts_record: { resolve: null } });
    await page.addInitScript(fakeShortcuts, {
      keys: DEFAULTS, defaults: DEFAULTS, titles: TITLES, notTaken: [], heldElsewhere: [],
    });
    await page.goto(`${pages.server.origin}/settings.html`);
    await page.click('.tabs .tab[data-tab="shortcuts"]');
    await page.waitForSelector('#shortcutRows .row');
    await page.click(field('spotlight'));
    await steps(page);
    const made = (await bridgeCalls(page)).filter((c) => /^shortcuts_(record|set)$/.test(c.command))
      .map(({ command, args }) => ({ command, args }));
    assert.deepEqual(made, calls);
    assert.notEqual(await page.textContent(field('spotlight')), 'Press a key…', 'the field records no more');
    assert.deepEqual(errors, []);
    await context.close();
  });
}
