'use strict';
// The pages' content policy, served as any static server serves them: each page loads and shows
// without one violation, and a script in it reaches no other site, no frame, no plug-in and no
// worker. Another origin (a second server) counts every request that reaches it.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { usePageSuite } = require('../lib/page_suite');
const { addFakeBridge } = require('../lib/fake_bridge');

const pages = usePageSuite();

const PAGES = [
  { page: 'index.html', global: 'drawFrame' },
  { page: 'settings.html', global: 'bind' },
  { page: 'onboarding.html', global: 'finish' },
];

let elsewhere;
const hits = [];
before(async () => {
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'content-type': req.url.endsWith('.js') ? 'text/javascript' : 'text/plain' });
    res.end(req.url.endsWith('.js') ? 'window.__ranElsewhere = true;' : 'x');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // Another host name of the same machine: another origin than the pages'.
  elsewhere = { origin: `http://localhost:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
});
after(() => elsewhere?.close());

// Every violation the page reports, from before its first script.
function recordViolations() {
  window.__violations = [];
  window.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective), true);
}

async function open(page) {
  const context = await pages.browser.newContext({ viewport: { width: 800, height: 700 } });
  const tab = await context.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(String(e)));
  await addFakeBridge(tab);
  await tab.addInitScript(recordViolations);
  await tab.goto(`${pages.server.origin}/${page}`);
  return { context, tab, errors };
}

// Each way a script brings in something from elsewhere, and the directive that refuses it.
function reachOut(origin) {
  const add = (tag, attrs) => {
    const el = document.createElement(tag);
    Object.assign(el, attrs);
    document.body.appendChild(el);
  };
  add('img', { src: `${origin}/image.png` });
  add('script', { src: `${origin}/script.js` });
  const inline = document.createElement('script');
  inline.textContent = 'window.__ranInline = true;';
  document.body.appendChild(inline);
  add('link', { rel: 'stylesheet', href: `${origin}/sheet.css` });
  fetch(`${origin}/fetch`).catch(() => {});
  navigator.sendBeacon(`${origin}/beacon`, 'x');
  add('iframe', { src: `${origin}/frame.html` });
  // The pages' own address is no frame either.
  add('iframe', { src: 'settings.html' });
  add('object', { data: `${origin}/object.bin` });
  try {
    new Worker('settings.js');
  } catch {
    // Refused at once by some engines: the violation is reported all the same.
  }
}
const DIRECTIVES = ['img-src', 'script-src-elem', 'style-src-elem', 'connect-src', 'frame-src', 'object-src', 'worker-src'];

for (const { page, global } of PAGES) {
  test(`${page} loads without a policy violation and reaches nothing elsewhere`, async () => {
    const { context, tab, errors } = await open(page);
    try {
      await tab.waitForFunction((name) => document.readyState === 'complete' && typeof window[name] === 'function', global);
      assert.deepEqual(await tab.evaluate(() => window.__violations), [], 'the page itself keeps to its policy');
      hits.length = 0;
      await tab.evaluate(reachOut, elsewhere.origin);
      // The inline script reports under script-src-elem too: wait until every directive spoke.
      await tab.waitForFunction((wanted) => wanted.every((d) => window.__violations.includes(d)), DIRECTIVES);
      assert.deepEqual(hits, [], 'no request reached the other origin');
      assert.deepEqual(await tab.evaluate(() => [window.__ranElsewhere, window.__ranInline]), [undefined, undefined]);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test('the settings swatches keep their colours without inline styles', async () => {
  const { context, tab } = await open('settings.html');
  try {
    await tab.waitForFunction(() => typeof window.bind === 'function');
    const colours = await tab.evaluate(() => ['leftColor', 'rightColor', 'clickColorMiddle'].map((id) =>
      getComputedStyle(document.querySelector(`label[for="${id}"] .swatch`)).backgroundColor));
    assert.deepEqual(colours, ['rgb(255, 61, 167)', 'rgb(76, 194, 255)', 'rgb(255, 210, 61)']);
    assert.deepEqual(await tab.evaluate(() => window.__violations), []);
  } finally {
    await context.close();
  }
});
