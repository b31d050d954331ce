'use strict';
// Two overlay pages side by side in one parent document of the same origin: the reference frame
// (index.html?reference) and the optimised one (index.html). Each frame gets its own fake clock
// and fake bridge (init scripts run in every frame), and the parent runs identity_runner.js,
// which drives both identically and compares their canvases without copying pixels out of the
// browser.
const path = require('node:path');
const { FakeClock } = require('../../lib/fake_clock');
const { FakeBridge } = require('../../lib/fake_bridge');
const { askForTestHooks } = require('./overlay_harness');

const RUNNER = path.join(__dirname, 'identity_runner.js');

function parentDocument(width, height) {
  const frame = (id, src, left) =>
    `<iframe id="${id}" src="${src}" style="position:absolute;border:0;top:0;left:${left}px;width:${width}px;height:${height}px"></iframe>`;
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>identity</title></head>
<body style="margin:0">${frame('reference', 'index.html?reference', 0)}${frame('optimised', 'index.html', width + 10)}</body></html>`;
}

async function openPair(browser, origin, { width = 480, height = 320, ratio = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width: 2 * width + 20, height: height + 10 }, deviceScaleFactor: ratio });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !msg.location().url.endsWith('/favicon.ico')) errors.push(msg.text());
  });
  await FakeClock.install(page);
  await FakeBridge.install(page);
  await askForTestHooks(page);
  const address = `${origin}/identity-pair.html`;
  await page.route(address, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: parentDocument(width, height) }));
  const load = async () => {
    await page.goto(address);
    await page.waitForFunction(() => ['reference', 'optimised'].every((id) => {
      const win = document.getElementById(id).contentWindow;
      return win && win.glintdeckTest && win.__glintdeckTestHooks && win.__glintdeckTestHooks.repaintCounts;
    }), null, { polling: 20 });
    await page.addScriptTag({ path: RUNNER });
  };
  await load();
  return {
    page,
    errors,
    // A fresh pair of pages: new clocks, bridges and default state.
    async reset() {
      errors.length = 0;
      await load();
    },
    run: (options) => page.evaluate((o) => window.identity.runScenario(o), { width, height, ...options }),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    close: () => context.close(),
  };
}

module.exports = { openPair };
