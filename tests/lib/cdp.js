'use strict';
// Script in the real program's pages, through the web engine's remote-debugging endpoint
// (QTWEBENGINE_REMOTE_DEBUGGING). Playwright's connectOverCDP needs browser-context management
// that Qt WebEngine does not offer, so this speaks the protocol to each page target directly.
const net = require('node:net');
const { ws: WebSocket } = require('playwright-core/lib/utilsBundle');
const { waitFor } = require('./desktop');

// A port nobody listens on at the moment of asking.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

class PageSession {
  constructor(url, socket) {
    this.url = url;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      const waiter = this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      if (message.error) waiter.reject(new Error(`${message.error.message} (${this.url})`));
      else waiter.resolve(message.result);
    });
    socket.on('close', () => {
      for (const waiter of this.pending.values()) waiter.reject(new Error(`connection to ${this.url} closed`));
      this.pending.clear();
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // Runs `fn(arg)` in the page and returns its (awaited) value; a throw in the page throws here.
  async evaluate(fn, arg) {
    const expression = `(${fn})(${JSON.stringify(arg)})`;
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      const d = result.exceptionDetails;
      throw new Error(`in ${this.url}: ${d.exception?.description || d.text}`);
    }
    return result.result.value;
  }

  close() {
    this.socket.close();
  }
}

async function targets(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/json/list`);
    return (await response.json()).filter((t) => t.type === 'page');
  } catch {
    return null; // not listening yet
  }
}

// Opens a session to the page whose address ends in `page` once the program shows it.
async function openPage(port, page, { timeout = 60000 } = {}) {
  const target = await waitFor(`${page} on the debugging endpoint`, async () => {
    const list = await targets(port);
    return list && list.find((t) => new URL(t.url).pathname === `/${page}`);
  }, { timeout, interval: 250 });
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  return new PageSession(target.url, socket);
}

module.exports = { freePort, openPage };
