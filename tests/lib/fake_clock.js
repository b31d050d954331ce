'use strict';
// A clock for pages under test: performance.now() returns a time the test sets, and
// requestAnimationFrame callbacks run only when the test asks for a frame. Installed with
// page.addInitScript, so it is in place before any page script reads the clock.

function installInPage(start) {
  const realNow = performance.now.bind(performance);
  let now = start;
  let nextId = 1;
  let queue = [];
  let framesRun = 0;
  performance.now = () => now;
  window.requestAnimationFrame = (callback) => {
    const id = nextId++;
    queue.push({ id, callback });
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    queue = queue.filter((entry) => entry.id !== id);
  };
  window.__fakeClock = {
    realNow,
    now: () => now,
    advance(ms) {
      now += ms;
      return now;
    },
    // Runs the callbacks queued so far; the ones they queue wait for the next frame, as in a browser.
    frame() {
      const due = queue;
      queue = [];
      framesRun++;
      const errors = [];
      for (const entry of due) {
        try {
          entry.callback(now);
        } catch (err) {
          errors.push(String(err && err.stack ? err.stack : err));
        }
      }
      return { ran: due.length, errors };
    },
    pending: () => queue.length,
    framesRun: () => framesRun,
  };
}

class FakeClock {
  constructor(page) {
    this.page = page;
  }

  // Call before page.goto. start is the clock's reading at page load, in ms.
  static async install(page, { start = 1000 } = {}) {
    await page.addInitScript(installInPage, start);
    return new FakeClock(page);
  }

  now() {
    return this.page.evaluate(() => window.__fakeClock.now());
  }

  advance(ms) {
    return this.page.evaluate((d) => window.__fakeClock.advance(d), ms);
  }

  // One animation frame at the current time; resolves to { ran, errors }.
  frame() {
    return this.page.evaluate(() => window.__fakeClock.frame());
  }

  // Moves the clock by ms, then runs one frame.
  async tick(ms = 16) {
    await this.advance(ms);
    return this.frame();
  }

  pending() {
    return this.page.evaluate(() => window.__fakeClock.pending());
  }
}

module.exports = { FakeClock };
