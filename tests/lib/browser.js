'use strict';
// Debian's chromium, headless, with a fresh profile (playwright makes one per launch) and the
// flags that keep it off the network. Never a downloaded browser.
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-features=Translate,MediaRouter',
  '--font-render-hinting=none',
];

// One browser per test file; open contexts with newContext({ viewport, deviceScaleFactor }).
function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
}

module.exports = { launchBrowser, CHROMIUM, FLAGS };
