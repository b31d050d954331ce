'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePageSuite } = require('../lib/page_suite');

const pages = usePageSuite();

const PAGES = [
  ['index.html', 'HalocastClone'],
  ['settings.html', 'HalocastClone \u2014 Settings'],
  ['onboarding.html', 'Ch\u00e0o m\u1eebng t\u1edbi Oxlen Glintdeck'],
];

for (const [page, title] of PAGES) {
  test(`${page} loads with its title and no script error`, async () => {
    const context = await pages.browser.newContext();
    const tab = await context.newPage();
    const errors = [];
    tab.on('pageerror', (e) => errors.push(String(e)));
    await tab.goto(`${pages.server.origin}/${page}`);
    assert.equal(await tab.title(), title);
    assert.deepEqual(errors, []);
    await context.close();
  });
}
