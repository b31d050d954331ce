'use strict';
// One static server and one headless browser for a test file, started before its tests and
// ended after them.
const { before, after } = require('node:test');
const { startStaticServer } = require('./static_server');
const { launchBrowser } = require('./browser');

function usePageSuite() {
  const suite = { server: null, browser: null };
  before(async () => {
    suite.server = await startStaticServer();
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

module.exports = { usePageSuite };
