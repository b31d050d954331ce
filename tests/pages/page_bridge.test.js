'use strict';
// The real page bridge script in the browser, over a scripted channel transport that answers as
// the native shell does (lib/scripted_shell.js); and the one fake bridge the other page tests use,
// held to the same answers.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { usePageSuite } = require('../lib/page_suite');
const { addScriptedShell, argumentsErrorText } = require('./lib/scripted_shell');
const { addFakeBridge, unknownCommandText } = require('../lib/fake_bridge');

const pages = usePageSuite();

// A page script that looks for the bridge while the document is parsed.
const DOCUMENT = `<!DOCTYPE html><html><head><meta charset="utf-8"><script>
window.__atLoad = { present: typeof window.glintdeck, frozen: Object.isFrozen(window.glintdeck) };
</script></head><body></body></html>`;

async function openPage({ install, commands, holdChannel } = {}) {
  const context = await pages.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  const consoleErrors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.location().url.endsWith('/favicon.ico')) consoleErrors.push(m.text());
  });
  if (install === 'fake') await addFakeBridge(page, commands);
  else if (install !== 'none') await addScriptedShell(page, { commands, holdChannel });
  const address = `${pages.server.origin}/bridge-probe.html`;
  await page.route(address, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: DOCUMENT }));
  await page.goto(address);
  return { context, page, errors, consoleErrors };
}

// Runs invoke in the page and reports how it settled.
function settle(page, command, args, { omitArgs = false } = {}) {
  return page.evaluate(([c, a, omit]) => {
    const call = omit ? window.glintdeck.invoke(c) : window.glintdeck.invoke(c, a);
    return call.then((value) => ({ resolved: value }), (text) => ({ rejected: text }));
  }, [command, args, omitArgs]);
}

const COMMANDS = {
  is_onboarded: { resolve: true },
  autostart_is_enabled: { resolve: false },
  open_external_url: { resolve: null },
  autostart_set: { reject: 'write autostart entry: permission denied' },
  broken_answer: { text: '{not json' },
};

// The native shell's text is made by the build from the JSON of pages/events.js
// (cmake/page_json.cmake); the fake's must be that text, with the name where the build's puts it.
test('the rejection text for an unknown command is the native shell\'s', () => {
  const source = fs.readFileSync(path.join(__dirname, '..', '..', 'pages', 'events.js'), 'utf8');
  const rest = source.slice(source.indexOf('\nvar EVENTS = ') + '\nvar EVENTS = '.length);
  const native = JSON.parse(rest.slice(0, rest.indexOf('\n};') + 2)).texts.unknownCommand;
  assert.equal(native.split('%s').length, 2, 'one place for the name');
  assert.equal(unknownCommandText('x'), native.replace('%s', 'x'));
});

describe('the real bridge over a scripted channel', () => {
  let opened;
  before(async () => {
    opened = await openPage({ commands: COMMANDS });
  });
  after(() => opened?.context.close());

  test('window.glintdeck is there, frozen and fixed, before the first page script runs', async () => {
    const { page } = opened;
    assert.deepEqual(await page.evaluate(() => window.__atLoad), { present: 'object', frozen: true });
    const kept = await page.evaluate(() => {
      const before = window.glintdeck;
      try {
        window.glintdeck = {};
      } catch {
        // A strict page would throw; either way it stays.
      }
      return window.glintdeck === before && Object.keys(window).indexOf('QWebChannel') < 0;
    });
    assert.ok(kept, 'the bridge cannot be replaced and the channel library stays private');
  });

  // [what, command, args, how it settles, what the shell received]
  const CALLS = [
    ['a command answers with its JSON value', 'is_onboarded', {}, { resolved: true }, ['invoke', 'is_onboarded', '{}']],
    ['a null answer resolves with null', 'open_external_url', { url: 'https://example.org/' }, { resolved: null },
      ['invoke', 'open_external_url', '{"url":"https://example.org/"}']],
    ['a failing command rejects with its text', 'autostart_set', { enabled: true }, { rejected: 'write autostart entry: permission denied' },
      ['invoke', 'autostart_set', '{"enabled":true}']],
    ['an unknown command gets the shell\'s not-found rejection', 'no_such_command', {}, { rejected: unknownCommandText('no_such_command') },
      ['invoke', 'no_such_command', '{}']],
    ['arguments that are not an object get the shell\'s argument rejection', 'is_onboarded', [1, 2], { rejected: argumentsErrorText('is_onboarded') },
      ['invoke', 'is_onboarded', '[1,2]']],
    ['an answer that is not JSON rejects and names it', 'broken_answer', {}, { rejected: 'undecodable answer: {not json' },
      ['invoke', 'broken_answer', '{}']],
  ];
  for (const [what, command, args, expected, received] of CALLS) {
    test(what, async () => {
      const { page } = opened;
      assert.deepEqual(await settle(page, command, args), expected);
      const last = await page.evaluate(() => window.__scriptedShell.received.at(-1));
      // The call id is the bridge's own; the rest is what the shell was asked.
      assert.deepEqual([last[0], last[2], last[3]], received);
      assert.equal(typeof last[1], 'number');
    });
  }

  test('a call without arguments sends an empty object', async () => {
    const { page } = opened;
    assert.deepEqual(await settle(page, 'autostart_is_enabled', undefined, { omitArgs: true }), { resolved: false });
    assert.equal(await page.evaluate(() => window.__scriptedShell.received.at(-1)[3]), '{}');
  });

  test('arguments JSON cannot write are rejected in the page and never reach the shell', async () => {
    const { page } = opened;
    const result = await page.evaluate(() => {
      const before = window.__scriptedShell.received.length;
      const cyclic = {};
      cyclic.self = cyclic;
      return window.glintdeck.invoke('autostart_set', cyclic).then(
        () => ({ resolved: true }),
        (text) => ({ text, sent: window.__scriptedShell.received.length - before }),
      );
    });
    assert.match(result.text, /^invalid args for command autostart_set: /);
    assert.equal(result.sent, 0);
  });

  test('a command name that cannot be read as text rejects the call, which never reaches the shell', async () => {
    const { page } = opened;
    const result = await page.evaluate(async () => {
      const before = window.__scriptedShell.received.length;
      const settled = [];
      const names = [{ toString() { throw new Error('no text'); } }, { [Symbol.toPrimitive]() { throw 'none'; } }];
      const calls = names.map((name, i) => window.glintdeck.invoke(name, {}).then(
        () => settled.push([i, 'resolved']), (text) => settled.push([i, text])));
      // A later call's answer: by then the others have settled if they ever will.
      await window.glintdeck.invoke('is_onboarded', {});
      await Promise.race([Promise.all(calls), Promise.resolve()]);
      return { settled: settled.sort(), sent: window.__scriptedShell.received.length - before };
    });
    assert.deepEqual(result.settled, [[0, 'invalid command name: it cannot be read as text'],
      [1, 'invalid command name: it cannot be read as text']]);
    assert.equal(result.sent, 1, 'only the later call was sent');
  });

  test('closeWindow asks the shell and resolves with null', async () => {
    const { page } = opened;
    assert.equal(await page.evaluate(() => window.glintdeck.closeWindow()), null);
    assert.equal(await page.evaluate(() => window.__scriptedShell.received.at(-1)[0]), 'closeWindow');
  });

  test('events reach the handlers of their name, decoded; unlisten ends them and tells the shell', async () => {
    const { page, consoleErrors } = opened;
    const result = await page.evaluate(async () => {
      const shell = window.__scriptedShell;
      const seen = [];
      const tick = () => new Promise((resolve) => setTimeout(resolve, 20));
      const unlistenFirst = await window.glintdeck.listen('mouse-update', (p) => {
        seen.push(['first', p]);
        throw new Error('a failing handler');
      });
      await window.glintdeck.listen('mouse-update', (p) => seen.push(['second', p]));
      const listeningBoth = shell.listening();
      shell.emit('mouse-update', '{"x":3,"y":4}');
      shell.emit('keys-pressed', '{"keys":["A"]}');
      shell.emit('mouse-update', 'not json');
      await tick();
      unlistenFirst();
      unlistenFirst();
      await tick();
      shell.emit('mouse-update', '{"x":5,"y":6}');
      await tick();
      return { seen, listeningBoth, listeningAfter: shell.listening() };
    });
    assert.deepEqual(result.listeningBoth, { 'mouse-update': 2 });
    // The failing first handler does not keep the second from the event; the undecodable payload
    // and the event nobody listens to reach no one.
    assert.deepEqual(result.seen, [['first', { x: 3, y: 4 }], ['second', { x: 3, y: 4 }], ['second', { x: 5, y: 6 }]]);
    assert.deepEqual(result.listeningAfter, { 'mouse-update': 1 }, 'a second unlisten changes nothing');
    assert.ok(consoleErrors.some((line) => line.includes('a failing handler')), consoleErrors.join('\n'));
  });

  test('listen without a handler function is rejected', async () => {
    const { page } = opened;
    assert.equal(await page.evaluate(() => window.glintdeck.listen('x', 'no').catch((text) => text)), 'listen needs a handler function');
  });
});

test('calls made before the channel is up wait for it and are answered in order', async () => {
  const { context, page, errors } = await openPage({ commands: COMMANDS, holdChannel: true });
  try {
    const answers = page.evaluate(() => Promise.all([
      window.glintdeck.invoke('is_onboarded', {}),
      window.glintdeck.invoke('nope', {}).catch((text) => text),
      window.glintdeck.closeWindow(),
    ]));
    assert.deepEqual(await page.evaluate(() => window.__scriptedShell.received.length), 0);
    await page.evaluate(() => window.__scriptedShell.open());
    assert.deepEqual(await answers, [true, unknownCommandText('nope'), null]);
    assert.deepEqual(await page.evaluate(() => window.__scriptedShell.received.map((r) => r[0])), ['invoke', 'invoke', 'closeWindow']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without the channel transport there is no bridge', async () => {
  const { context, page } = await openPage({ install: 'none' });
  try {
    assert.deepEqual(await page.evaluate(() => window.__atLoad), { present: 'undefined', frozen: true });
  } finally {
    await context.close();
  }
});

describe('the fake bridge answers as the real one', () => {
  // [command, args]: each settles the same way through the fake as through the real bridge.
  const SAME = [['is_onboarded', {}], ['autostart_set', { enabled: false }], ['no_such_command', {}], ['open_external_url', { url: 'x' }]];
  test('known, failing and unknown commands and closeWindow', async () => {
    const real = await openPage({ commands: COMMANDS });
    const fake = await openPage({ install: 'fake', commands: COMMANDS });
    try {
      for (const [command, args] of SAME) {
        assert.deepEqual(await settle(fake.page, command, args), await settle(real.page, command, args), command);
      }
      const close = (p) => p.evaluate(() => window.glintdeck.closeWindow());
      assert.deepEqual(await close(fake.page), await close(real.page));
    } finally {
      await real.context.close();
      await fake.context.close();
    }
  });
});
