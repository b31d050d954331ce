'use strict';
// The notice at the top of the settings page: where the desktop keeps the overlay off the screen,
// the native side says why (overlay_withheld) and the page shows it above the tabs; anywhere else,
// and without a bridge, nothing shows and the page works as before.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');
const { openChannelRecorder } = require('../lib/channel_recorder');
const { addFakeBridge, bridgeCalls } = require('../lib/fake_bridge');

const pages = usePageSuite();

const TITLE = 'The overlay cannot be shown on this desktop yet.';
const WAYLAND = {
  reason: "in a Wayland session it would take every click from the desktop's own windows, and this desktop has no way yet to let them through",
  remedy: 'log in to an X11 session to use the overlay',
};
const WAYLAND_TEXT = `${TITLE} In a Wayland session it would take every click from the desktop's own windows, and this `
  + 'desktop has no way yet to let them through. Log in to an X11 session to use the overlay.';

// Opens the settings page in the window's size; plan: the fake bridge's plan, or null for no bridge.
// Returns once the load-time posts are out and every answer the fake gave is applied.
async function openSettings(plan) {
  const context = await pages.browser.newContext({ viewport: { width: 560, height: 620 } });
  const recorder = await openChannelRecorder(context, pages.server.origin);
  const page = await context.newPage();
  const errors = [];
  const logged = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.location().url.endsWith('/settings.js')) logged.push([m.type(), m.text()]);
  });
  // The page's other questions get ordinary answers, so that its console carries only what the notice says.
  if (plan) await addFakeBridge(page, { autostart_is_enabled: { resolve: false }, all_displays_is_enabled: { resolve: false }, ...plan });
  await page.goto(`${pages.server.origin}/settings.html`);
  if (plan) await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === 'overlay_withheld'));
  const loaded = await recorder.settle(page, 10);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  return { context, page, errors, logged, loaded };
}

// What the reader sees of the notice: its text, whether it shows, and where it lies.
const noticeSeen = (page) => page.evaluate(() => {
  const box = document.getElementById('overlayNotice');
  const r = box.getBoundingClientRect();
  return {
    shown: !box.hidden && r.height > 0 && getComputedStyle(box).display !== 'none',
    text: box.innerText.replace(/\s+/g, ' ').trim(),
    top: r.top,
    aboveTabs: r.bottom <= document.querySelector('.tabs').getBoundingClientRect().top,
  };
});

// [name, plan (null: no bridge), shown, text]
const CASES = [
  ['a reason and a remedy', { overlay_withheld: { resolve: WAYLAND } }, true, WAYLAND_TEXT],
  ['a reason alone, already a sentence', { overlay_withheld: { resolve: { reason: 'Nothing lets input through here.' } } },
    true, `${TITLE} Nothing lets input through here.`],
  ['null: the overlay may be shown', { overlay_withheld: { resolve: null } }, false, null],
  ['a shell without the command', {}, false, null],
  ['an answer of another shape', { overlay_withheld: { resolve: 'withheld' } }, false, null],
  ['a reason that is no text', { overlay_withheld: { resolve: { reason: 5 } } }, false, null],
  ['no page bridge at all', null, false, null],
];

for (const [name, plan, shown, text] of CASES) {
  test(`the overlay notice with ${name}`, async () => {
    const { context, page, errors, logged, loaded } = await openSettings(plan);
    const seen = await noticeSeen(page);
    assert.equal(seen.shown, shown, JSON.stringify(seen));
    if (shown) {
      assert.equal(seen.text, text);
      assert.ok(seen.top === 0 && seen.aboveTabs, `at the very top, above the tabs: ${JSON.stringify(seen)}`);
    }
    if (plan) {
      const asked = (await bridgeCalls(page)).filter((c) => c.command === 'overlay_withheld');
      assert.deepEqual(asked, [{ op: 'invoke', command: 'overlay_withheld', args: {} }], 'asked once');
    }
    // The rest of the page works as before: the defaults went out and the tabs switch.
    assert.equal(loaded.length, 10);
    await page.click('.tabs .tab[data-tab="keys"]');
    assert.equal(await page.isVisible('#keysCombine'), true);
    assert.deepEqual(errors, []);
    assert.deepEqual(logged, []);
    await context.close();
  });
}

// The page never scrolls: with the notice above the tabs, every panel still fits the window.
test('with the notice shown every panel still fits the settings window', async () => {
  const { context, page } = await openSettings({
    overlay_withheld: { resolve: { ...WAYLAND, action: 'Enable the GNOME Shell extension' } },
    keystrokes_limit: { resolve: 'keys typed show only while a window of the X11 kind has the keyboard' },
  });
  assert.equal((await noticeSeen(page)).shown, true);
  for (const tab of ['spotlight', 'clicks', 'keys', 'misc']) {
    await page.click(`.tabs .tab[data-tab="${tab}"]`);
    const bottom = await page.evaluate(() => {
      const panel = document.querySelector('.panel.active');
      return Math.max(...[...panel.children].map((c) => c.getBoundingClientRect().bottom));
    });
    assert.ok(bottom <= 620, `${tab}: the last line ends at ${bottom} px, below the window's 620`);
  }
  await context.close();
});

// Where the desktop can lift what keeps the overlay off (GNOME: the program's Shell extension), the
// notice offers a button; a press asks overlay_withheld_act once and shows its answer, or its
// rejection, in the desktop's own words.
const GNOME = {
  reason: 'the GNOME Shell extension that lets clicks through the overlay is not enabled',
  remedy: 'enable it, then start the program again',
  action: 'Enable the GNOME Shell extension',
};
for (const [name, answer, shown] of [
  ['the desktop agreeing', { resolve: 'enabled; start the program again to show the overlay' },
    'Enabled; start the program again to show the overlay.'],
  ['the desktop refusing', { reject: 'the Shell did not enable it' }, 'The Shell did not enable it.'],
]) {
  test(`the notice's button with ${name}`, async () => {
    const { context, page, errors } = await openSettings({ overlay_withheld: { resolve: GNOME }, overlay_withheld_act: answer });
    const seen = await noticeSeen(page);
    assert.equal(seen.text, `${TITLE} The GNOME Shell extension that lets clicks through the overlay is not enabled. `
      + 'Enable it, then start the program again. Enable the GNOME Shell extension');
    assert.equal(await page.isVisible('#overlayNoticeResult'), false);
    assert.deepEqual((await bridgeCalls(page)).filter((c) => c.command === 'overlay_withheld_act'), [], 'nothing asked before the press');
    await page.click('#overlayNoticeAction');
    await page.waitForSelector('#overlayNoticeResult:not([hidden])');
    assert.equal(await page.textContent('#overlayNoticeResult'), shown);
    assert.deepEqual((await bridgeCalls(page)).filter((c) => c.command === 'overlay_withheld_act'),
      [{ op: 'invoke', command: 'overlay_withheld_act', args: {} }]);
    assert.equal(await page.isEnabled('#overlayNoticeAction'), true, 'pressable again');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// The Keystrokes and Mouse Clicks tabs' notices: where the desktop keeps the keys or the buttons
// from the program, the native side says why and what lets them through (keystrokes_unseen,
// clicks_unseen), and the tab shows it above its controls.
const KDE_KEYS = {
  reason: 'KDE Plasma keeps the keys typed into its own windows from other programs, so no keystroke chips can be drawn',
  remedy: 'to show them, let legacy X11 apps read all keys (System Settings, Legacy X11 App Support, then start the program again)',
};
// GNOME: keys are seen only over some windows, and nothing the user can turn on changes that.
const GNOME_KEYS = {
  reason: 'on GNOME (Wayland) keys typed show only while a window of the X11 kind (XWayland) has the keyboard',
  remedy: '',
};
const KEYS_CASES = [
  ['a reason and a remedy', { keystrokes_unseen: { resolve: KDE_KEYS } },
    'Keystroke chips are limited on this desktop. KDE Plasma keeps the keys typed into its own windows from other '
    + 'programs, so no keystroke chips can be drawn. To show them, let legacy X11 apps read all keys (System '
    + 'Settings, Legacy X11 App Support, then start the program again).'],
  ['a reason and no remedy', { keystrokes_unseen: { resolve: GNOME_KEYS } },
    'Keystroke chips are limited on this desktop. On GNOME (Wayland) keys typed show only while a window of the X11 '
    + 'kind (XWayland) has the keyboard.'],
  ['null: keys can be read', { keystrokes_unseen: { resolve: null } }, null],
  ['a shell without the command', {}, null],
];

const KDE_CLICKS = {
  reason: 'KWin shows no program the mouse buttons pressed over its own windows, so clicks there do not pulse',
  remedy: 'on Plasma 6.1 or later, let legacy X11 apps read the mouse too (System Settings, Legacy X11 App Support, then start the program again)',
};
const CLICKS_CASES = [
  ['a reason and a remedy', { clicks_unseen: { resolve: KDE_CLICKS } },
    'Click pulses are limited on this desktop. KWin shows no program the mouse buttons pressed over its own '
    + 'windows, so clicks there do not pulse. On Plasma 6.1 or later, let legacy X11 apps read the mouse too '
    + '(System Settings, Legacy X11 App Support, then start the program again).'],
  ['null: buttons can be read', { clicks_unseen: { resolve: null } }, null],
  ['a shell without the command', {}, null],
];
// Each tab's notice, its command, a control that must stay visible below it, and the other tab's
// notice, which one command never shows.
const TABS = [
  { tab: 'keys', name: 'Keystrokes', command: 'keystrokes_unseen', box: 'keysNotice', control: '#keysCombine',
    other: 'clicksNotice', cases: KEYS_CASES },
  { tab: 'clicks', name: 'Mouse Clicks', command: 'clicks_unseen', box: 'clicksNotice', control: '#drawingsFade',
    other: 'keysNotice', cases: CLICKS_CASES },
];

for (const { tab, name: tabName, command, box, control, other, cases } of TABS) {
  for (const [name, plan, text] of cases) {
    const shown = text !== null;
    test(`the ${tabName} tab's notice with ${name}`, async () => {
      const { context, page, errors, logged } = await openSettings(plan);
      await page.waitForFunction((c) => window.__bridgeCalls.some((call) => call.command === c), command);
      await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      await page.click(`.tabs .tab[data-tab="${tab}"]`);
      const seen = await page.evaluate(([boxId, otherId]) => {
        const el = document.getElementById(boxId);
        const r = el.getBoundingClientRect();
        const panel = document.querySelector('.panel.active');
        return {
          shown: !el.hidden && r.height > 0,
          text: el.innerText.replace(/\s+/g, ' ').trim(),
          first: panel.firstElementChild === el,
          bottom: Math.max(...[...panel.children].map((c) => c.getBoundingClientRect().bottom)),
          otherShown: !document.getElementById(otherId).hidden,
        };
      }, [box, other]);
      assert.equal(seen.shown, shown, JSON.stringify(seen));
      if (shown) {
        assert.equal(seen.text, text);
        assert.ok(seen.first, 'above the tab\'s controls');
      }
      assert.equal(seen.otherShown, false, 'the other tab\'s notice is another matter');
      assert.ok(seen.bottom <= 620, `the tab's last line ends at ${seen.bottom} px, below the window's 620`);
      assert.equal(await page.isVisible(control), true);
      const overlayShown = await page.evaluate(() => !document.getElementById('overlayNotice').hidden);
      assert.equal(overlayShown, false, 'the overlay notice is another matter');
      assert.deepEqual(errors, []);
      assert.deepEqual(logged, []);
      await context.close();
    });
  }
}
