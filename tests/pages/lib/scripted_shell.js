'use strict';
// The real page bridge scripts (src/shell_qt/shell/channel_bridge.js, with the web channel's client library
// put in as the shell does, and src/shell_qt/shell/page_bridge.js) over a scripted channel transport: a
// fake `qt.webChannelTransport` that
// answers as the native side does. It publishes one object "glintdeck" with the bridge's four
// slots and two signals, answers each command call through the `answer` signal (the scripted
// commands, else the shell's own rejections), delivers events only to names the page listens
// to, and answers closeWindow with null. Messages reach the page asynchronously, as they do from
// the web engine.
const fs = require('node:fs');
const path = require('node:path');
const { unknownCommandText } = require('../../lib/fake_bridge');

const ROOT = path.join(__dirname, '..', '..', '..');
const CHANNEL_LIBRARY = path.join(ROOT, 'node_modules', 'qwebchannel', 'qwebchannel.js');
const PAGE_SIDE = path.join(ROOT, 'src', 'shell_qt', 'shell', 'page_bridge.js');
const CHANNEL_SIDE = path.join(ROOT, 'src', 'shell_qt', 'shell', 'channel_bridge.js');

// The scripts the shell injects: the channel side with the channel library in place of its
// marker, and the page side. The program runs the channel side in a script world of its own; here
// both share the page's world, which the events between them do not tell apart.
function bridgeScripts() {
  const channelSide = fs.readFileSync(CHANNEL_SIDE, 'utf8');
  const channel = fs.readFileSync(CHANNEL_LIBRARY, 'utf8');
  if (!channelSide.includes('/*@QWEBCHANNEL@*/')) throw new Error('the bridge script has lost its channel marker');
  return [channelSide.replace('/*@QWEBCHANNEL@*/', () => channel), fs.readFileSync(PAGE_SIDE, 'utf8')];
}

// The shell's rejection of arguments that are not a JSON object (argumentErrorText).
const argumentsErrorText = (command) => `invalid args \`args\` for command \`${command}\`: expected an object`;

function installInPage({ commands, notFound, argsError, holdChannel }) {
  // Indices as the channel publishes them: methods by name, signals by index.
  const SIGNAL = { destroyed: 0, event_: 3, answer: 4 };
  const description = {
    glintdeck: {
      methods: [['invoke', 5], ['listen', 6], ['unlisten', 7], ['closeWindow', 8]],
      signals: [['destroyed', 0], ['event_', 3], ['answer', 4]],
      properties: [],
      enums: {},
    },
  };
  const listening = new Map();
  const received = [];
  let initRequest = null;
  const transport = {
    onmessage: null,
    send(text) {
      const message = JSON.parse(text);
      if (message.type === 3) {
        initRequest = message;
        if (!shell.held) respond(message.id, description);
        return;
      }
      if (message.type !== 6) return;
      respond(message.id, null);
      received.push([message.method, ...message.args]);
      slots[message.method](...message.args);
    },
  };
  const deliver = (message) => setTimeout(() => transport.onmessage({ data: JSON.stringify(message) }), 0);
  const respond = (id, data) => deliver({ type: 10, id, data });
  const signal = (name, args) => deliver({ type: 1, object: 'glintdeck', signal: SIGNAL[name], args });
  const answer = (id, ok, payload) => signal('answer', [id, ok, payload]);
  const slots = {
    invoke(id, command, argsJson) {
      let args;
      try {
        args = JSON.parse(argsJson);
      } catch {
        args = null;
      }
      if (args === null || typeof args !== 'object' || Array.isArray(args)) return answer(id, false, argsError.replace('%s', command));
      const rule = commands[command];
      if (!rule) return answer(id, false, notFound.replace('%s', command));
      if ('reject' in rule) return answer(id, false, rule.reject);
      return answer(id, true, 'text' in rule ? rule.text : JSON.stringify(rule.resolve));
    },
    listen(event) {
      listening.set(event, (listening.get(event) || 0) + 1);
    },
    unlisten(event) {
      const n = (listening.get(event) || 0) - 1;
      if (n > 0) listening.set(event, n);
      else listening.delete(event);
    },
    closeWindow(id) {
      answer(id, true, 'null');
    },
  };
  const shell = {
    held: holdChannel,
    received,
    listening: () => Object.fromEntries(listening),
    // Opens a channel held at start-up.
    open() {
      shell.held = false;
      if (initRequest) respond(initRequest.id, description);
    },
    // payload: the JSON text the native side sends.
    emit(event, payload) {
      if (listening.has(event)) signal('event_', [event, payload]);
    },
  };
  window.__scriptedShell = shell;
  window.qt = { webChannelTransport: transport };
}

// Installs the scripted shell, then the real bridge script, before any page script runs.
// commands: { [name]: { resolve: value } | { reject: text } | { text: raw answer text } }
async function addScriptedShell(page, { commands = {}, holdChannel = false } = {}) {
  await page.addInitScript(installInPage, {
    commands,
    holdChannel,
    notFound: unknownCommandText('%s'),
    argsError: argumentsErrorText('%s'),
  });
  for (const content of bridgeScripts()) await page.addInitScript({ content });
}

module.exports = { addScriptedShell, argumentsErrorText };
