'use strict';
// A stand-in for the page bridge window.glintdeck, installed before any page script runs. It
// records listen, invoke and closeWindow calls in order and lets the test fire native events.
// Command results are configured per name: { resolve: value } or { reject: 'text' }.

function installInPage(commands) {
  const handlers = new Map();
  const record = { listens: [], invokes: [], closes: 0, unlistens: [] };
  const responses = new Map(Object.entries(commands || {}));
  window.glintdeck = {
    listen(event, handler) {
      record.listens.push(event);
      if (!handlers.has(event)) handlers.set(event, []);
      handlers.get(event).push(handler);
      return Promise.resolve(() => {
        record.unlistens.push(event);
        const list = handlers.get(event) || [];
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      });
    },
    invoke(command, args) {
      record.invokes.push({ command, args: args === undefined ? null : args });
      const response = responses.get(command);
      if (!response) return Promise.reject(`unknown command ${command}`);
      if ('reject' in response) return Promise.reject(response.reject);
      return Promise.resolve(response.resolve === undefined ? null : response.resolve);
    },
    closeWindow() {
      record.closes++;
      return Promise.resolve(null);
    },
  };
  window.__fakeBridge = {
    record,
    setCommand(name, response) {
      responses.set(name, response);
    },
    // Returns how many handlers received the payload.
    emit(event, payload) {
      const list = (handlers.get(event) || []).slice();
      for (const handler of list) handler(payload);
      return list.length;
    },
  };
}

class FakeBridge {
  constructor(page) {
    this.page = page;
  }

  // Call before page.goto.
  static async install(page, { commands = {} } = {}) {
    await page.addInitScript(installInPage, commands);
    return new FakeBridge(page);
  }

  // Event names in the order the page subscribed to them.
  listens() {
    return this.page.evaluate(() => window.__fakeBridge.record.listens.slice());
  }

  invokes() {
    return this.page.evaluate(() => window.__fakeBridge.record.invokes.slice());
  }

  closes() {
    return this.page.evaluate(() => window.__fakeBridge.record.closes);
  }

  setCommand(name, response) {
    return this.page.evaluate(([n, r]) => window.__fakeBridge.setCommand(n, r), [name, response]);
  }

  // Delivers payload to every handler of event; resolves to the number of handlers reached.
  emit(event, payload = null) {
    return this.page.evaluate(([e, p]) => window.__fakeBridge.emit(e, p), [event, payload]);
  }

  // Delivers several [event, payload] pairs in one round trip, in order.
  emitAll(pairs) {
    return this.page.evaluate((list) => list.map(([e, p]) => window.__fakeBridge.emit(e, p)), pairs);
  }
}

module.exports = { FakeBridge };
