'use strict';
// A recording stand-in for the page bridge `window.glintdeck`, installed before any page script
// runs. Every invoke and closeWindow is appended to `window.__bridgeCalls` in call order.
//
// plan: { [command]: { resolve: value } | { reject: value } | 'hold', closeWindow: same shapes }
// A command not in the plan resolves with null. A held call stays pending until the test runs
// `settleBridgeCall(page, index, 'resolve' | 'reject', value)`, so a test decides exactly when
// each answer arrives.

function installFakeBridge(plan) {
  const calls = [];
  const held = [];
  window.__bridgeCalls = calls;
  window.__heldBridgeCalls = held;
  function answer(name, record) {
    const rule = Object.prototype.hasOwnProperty.call(plan, name) ? plan[name] : { resolve: null };
    if (rule === 'hold') {
      return new Promise((resolve, reject) => {
        held.push({ index: calls.indexOf(record), resolve, reject });
      });
    }
    return 'reject' in rule ? Promise.reject(rule.reject) : Promise.resolve(rule.resolve);
  }
  window.glintdeck = {
    invoke(command, args) {
      const record = { op: 'invoke', command, args };
      calls.push(record);
      return answer(command, record);
    },
    listen() {
      return Promise.resolve(() => {});
    },
    closeWindow() {
      const record = { op: 'closeWindow' };
      calls.push(record);
      return answer('closeWindow', record);
    },
  };
}

// target: a page, or a browser context to reach every page it opens (popups included).
async function addFakeBridge(target, plan = {}) {
  await target.addInitScript(installFakeBridge, plan);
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

module.exports = { addFakeBridge, bridgeCalls, settleBridgeCall };
