'use strict';
// The test hook: one desktop for a test file, made by `start(options)` before its first test and
// handed to `started`, every program launched on it ended after each test, the desktop itself
// after the last. The runner does not wait for one top-level hook before it starts the next, so
// the desktop is handed over rather than read by a hook of the file's own.
function useDesktopWith(start, options, started) {
  // Required here: the benchmarks and the tour load the desktop modules outside the test runner.
  const { before, after, afterEach } = require('node:test');
  let desktop = null;
  before(async () => {
    desktop = await start(options);
    started(desktop);
  });
  afterEach(async () => {
    await desktop?.stopApps();
  });
  after(async () => {
    await desktop?.stop();
  });
}

module.exports = { useDesktopWith };
