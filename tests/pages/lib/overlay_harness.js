'use strict';
// Opens the overlay page in its own browser context with the fake clock and (unless asked not
// to) the fake bridge, and collects page errors so tests can assert there were none. A browser
// context is slow to make, so tests share one per viewport and call reset() for a fresh page:
// the reload runs the init scripts again, giving a new clock, a new bridge and default state.
// reference: open index.html?reference, the page that redraws everything every frame; query: any
// other query string, for tests of the parameter itself.
const { FakeClock } = require('../../lib/fake_clock');
const { FakeBridge } = require('../../lib/fake_bridge');
const { postOnChannel } = require('./channel');

// The overlay page hands its repaint counts and its cache to window.__glintdeckTestHooks when that
// object exists before its scripts run.
function askForTestHooks(page) {
  return page.addInitScript(() => {
    window.__glintdeckTestHooks = {};
  });
}

async function openOverlay(browser, origin, { width = 800, height = 600, ratio = 1, bridge = true, clock = true, reference = false, query } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    // The static server has no favicon; the browser's request for it is not the page's fault.
    if (msg.type() === 'error' && !msg.location().url.endsWith('/favicon.ico')) errors.push(msg.text());
  });
  const fakeClock = clock ? await FakeClock.install(page) : null;
  const fakeBridge = bridge ? await FakeBridge.install(page) : null;
  await askForTestHooks(page);
  await page.goto(`${origin}/index.html${query ?? (reference ? '?reference' : '')}`);
  return {
    context,
    page,
    clock: fakeClock,
    bridge: fakeBridge,
    errors,
    // A copy of the page's state record through its test hook, or what pick reads in the page.
    state: (pick) => page.evaluate(pick || (() => glintdeckTest.read())),
    settings: (messages) => postOnChannel(page, 'halocast-settings', messages),
    async reset() {
      errors.length = 0;
      await page.reload();
    },
    close: () => context.close(),
  };
}

// The data of the finished drawings of a kind in a copy of the state record, in list order, and
// of the one in progress (null when none).
const finished = (s, kind) => s.drawings.filter((d) => d.kind === kind && d.releasedAt !== null).map((d) => d.data);
const inProgress = (s, kind) => s.drawings.find((d) => d.kind === kind && d.releasedAt === null)?.data ?? null;

module.exports = { openOverlay, askForTestHooks, finished, inProgress };
