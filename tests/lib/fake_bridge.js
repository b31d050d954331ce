'use strict';
// The one stand-in for the page bridge `window.glintdeck` in page tests and benchmarks, installed
// before any page script runs. It answers as the real shell does where no plan says otherwise: a
// command it was not told about is rejected with the shell's not-found text, and closeWindow
// resolves with null. (The real bridge script itself is tested against a scripted channel in
// page_bridge.test.js.)
//
// plan: { [command]: { resolve: value } | { reject: value } | 'hold', closeWindow: the same shapes }
// A held call stays pending until the test settles it (settleBridgeCall), so a test decides
// exactly when each answer arrives. Every invoke and closeWindow is appended to
// `window.__bridgeCalls` in call order; native events are fired with `window.__fakeBridge.emit`.

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// The shell's rejection of a command no handler takes: the pages' text (pages/events.js), which the
// build makes the native shell's unknownCommandText of.
const NOT_FOUND = vm.runInNewContext(
  `${fs.readFileSync(path.join(__dirname, '..', '..', 'pages', 'events.js'), 'utf8')}; EVENTS.texts.unknownCommand`);
const unknownCommandText = (name) => NOT_FOUND.replace('%s', name);

function installInPage({ plan, notFound }) {
  const handlers = new Map();
  const calls = [];
  const held = [];
  const listens = [];
  window.__bridgeCalls = calls;
  window.__heldBridgeCalls = held;
  // notFound is the text with "%s" where the name goes: functions do not cross into the page.
  const reply = (name, record) => {
    const has = Object.prototype.hasOwnProperty.call(plan, name);
    const rule = has ? plan[name] : name === 'closeWindow' ? { resolve: null } : { reject: notFound.replace('%s', name) };
    if (rule === 'hold') {
      return new Promise((resolve, reject) => held.push({ index: calls.indexOf(record), resolve, reject }));
    }
    return 'reject' in rule ? Promise.reject(rule.reject) : Promise.resolve(rule.resolve === undefined ? null : rule.resolve);
  };
  window.glintdeck = {
    invoke(command, args) {
      const record = { op: 'invoke', command, args };
      calls.push(record);
      return reply(String(command), record);
    },
    listen(event, handler) {
      listens.push(event);
      if (!handlers.has(event)) handlers.set(event, []);
      handlers.get(event).push(handler);
      return Promise.resolve(() => {
        const list = handlers.get(event) || [];
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      });
    },
    closeWindow() {
      const record = { op: 'closeWindow' };
      calls.push(record);
      return reply('closeWindow', record);
    },
  };
  window.__fakeBridge = {
    listens,
    // Delivers payload to every handler of event; returns how many handlers received it.
    emit(event, payload) {
      const list = (handlers.get(event) || []).slice();
      for (const handler of list) handler(payload);
      return list.length;
    },
  };
}

// target: a page, or a browser context to reach every page it opens (popups included).
function addFakeBridge(target, plan = {}) {
  return target.addInitScript(installInPage, { plan, notFound: NOT_FOUND });
}

function bridgeCalls(page) {
  return page.evaluate(() => window.__bridgeCalls.map((c) => ({ ...c })));
}

// Resolves or rejects the held call made as the index-th bridge call (0-based).
function settleBridgeCall(page, index, how, value) {
  return page.evaluate(
    ([i, h, v]) => {
      const entry = window.__heldBridgeCalls.find((e) => e.index === i);
      if (!entry) throw new Error(`bridge call ${i} is not held`);
      entry[h](v);
    },
    [index, how, value],
  );
}

// The overlay tests' handle: fires native events into the page.
class FakeBridge {
  constructor(page) {
    this.page = page;
  }

  // Call before page.goto.
  static async install(page, { plan = {} } = {}) {
    await addFakeBridge(page, plan);
    return new FakeBridge(page);
  }

  // Event names in the order the page subscribed to them.
  listens() {
    return this.page.evaluate(() => window.__fakeBridge.listens.slice());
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

module.exports = { FakeBridge, addFakeBridge, bridgeCalls, settleBridgeCall, unknownCommandText };
