'use strict';
// Reads the root window as the screen shows it, in one GetImage request over the X server's local
// socket. xwd cannot be used for that once a window with another visual (the overlay's 32-bit
// ARGB one) covers only part of the root: it then reads every visual's windows apart and pastes
// each window's own contents, alpha dropped, where the compositor shows them blended, so a
// transparent overlay smaller than the root read as opaque black.
const net = require('node:net');
const { SocketReader } = require('./socket_reader');

const pad4 = (n) => (n + 3) & ~3;

// The local socket of a display such as ":3" or ":3.0".
function socketPath(display) {
  const m = /^(?:unix)?:(\d+)(?:\.\d+)?$/.exec(display || '');
  if (!m) throw new Error(`cannot capture display ${display}: only local displays (":N") are read`);
  return `/tmp/.X11-unix/X${m[1]}`;
}

// One connection that sends its requests up front and hands back each reply in order.
class Connection {
  constructor(display, patienceMs) {
    this.socket = net.createConnection(socketPath(display));
    // A server that stops answering fails the capture instead of leaving its caller waiting forever.
    this.socket.setTimeout(patienceMs, () =>
      this.socket.destroy(new Error(`no answer from ${display} in ${patienceMs} ms`)));
    this.reader = new SocketReader(this.socket, 'the X server closed the connection');
  }
  take(n) {
    return this.reader.take(n);
  }
  send(buf) {
    this.socket.write(buf);
  }
  close() {
    this.socket.destroy();
  }
  // A reply of the core protocol: 32 bytes and its additional length; an error carries its code.
  // Events come in between even unasked: the server sends MappingNotify to every client whenever
  // the keyboard map changes (xdotool remaps keys to type them). They are passed over.
  async reply(what) {
    for (;;) {
      const head = await this.take(32);
      if (head[0] === 0) throw new Error(`X error ${head[1]} for ${what}`);
      if (head[0] === 1) {
        const extra = head.readUInt32LE(4) * 4;
        return { head, body: extra ? await this.take(extra) : Buffer.alloc(0) };
      }
      // A generic event carries more than its 32 bytes.
      if ((head[0] & 0x7f) === 35) await this.take(head.readUInt32LE(4) * 4);
    }
  }
}

// The setup's screen 0: root window, its visual's colour masks, and the image byte order.
function parseSetup(data) {
  const vendorLength = data.readUInt16LE(24);
  const formats = data[29];
  const imageByteOrder = data[30];
  let at = 40 + pad4(vendorLength) + formats * 8;
  const root = data.readUInt32LE(at);
  const rootVisual = data.readUInt32LE(at + 32);
  const depths = data[at + 39];
  at += 40;
  for (let d = 0; d < depths; d++) {
    const visuals = data.readUInt16LE(at + 2);
    at += 8;
    for (let v = 0; v < visuals; v++, at += 24) {
      if (data.readUInt32LE(at) !== rootVisual) continue;
      const masks = [data.readUInt32LE(at + 8), data.readUInt32LE(at + 12), data.readUInt32LE(at + 16)];
      return { root, imageByteOrder, masks };
    }
  }
  throw new Error('the root visual is missing from the X server setup');
}

// The root window as shown, or only `region` of it ({x, y, width, height}, clipped to the root):
// a small region comes back in a fraction of a whole screen's time, which is what watching
// something that lives half a second needs on a loaded machine. Pixels are read by root position.
async function captureRoot(display, { patienceMs = 60000, region } = {}) {
  const conn = new Connection(display, patienceMs);
  try {
    // Little-endian client, protocol 11.0, no authorisation: the test servers run without any.
    const setup = Buffer.alloc(12);
    setup[0] = 0x6c;
    setup.writeUInt16LE(11, 2);
    conn.send(setup);
    const head = await conn.take(8);
    const rest = await conn.take(head.readUInt16LE(6) * 4);
    if (head[0] !== 1) throw new Error(`X server refused the connection: ${rest.subarray(0, head[1]).toString()}`);
    const { root, imageByteOrder, masks } = parseSetup(Buffer.concat([head, rest]));

    // The root's size now, which RandR may have changed since the setup was sent.
    const geometry = Buffer.alloc(8);
    geometry[0] = 14; // GetGeometry
    geometry.writeUInt16LE(2, 2);
    geometry.writeUInt32LE(root, 4);
    conn.send(geometry);
    const g = (await conn.reply('GetGeometry')).head;
    const [rootWidth, rootHeight] = [g.readUInt16LE(16), g.readUInt16LE(18)];
    const r = region || { x: 0, y: 0, width: rootWidth, height: rootHeight };
    const left = Math.max(0, Math.floor(r.x));
    const top = Math.max(0, Math.floor(r.y));
    const width = Math.min(rootWidth, Math.ceil(r.x + r.width)) - left;
    const height = Math.min(rootHeight, Math.ceil(r.y + r.height)) - top;
    if (width <= 0 || height <= 0) throw new Error(`region ${JSON.stringify(region)} is outside the root`);

    const image = Buffer.alloc(20);
    image[0] = 73; // GetImage
    image[1] = 2; // ZPixmap
    image.writeUInt16LE(5, 2);
    image.writeUInt32LE(root, 4);
    image.writeInt16LE(left, 8);
    image.writeInt16LE(top, 10);
    image.writeUInt16LE(width, 12);
    image.writeUInt16LE(height, 14);
    image.writeUInt32LE(0xffffffff, 16);
    conn.send(image);
    const { head: ih, body } = await conn.reply('GetImage');
    if (ih[1] !== 24 && ih[1] !== 32) throw new Error(`unexpected root depth ${ih[1]}`);
    // 24-bit root pixels travel as 32-bit units on every server this runs against.
    const bytesPerLine = body.length / height;
    if (bytesPerLine < width * 4)
      throw new Error(`unexpected root image of ${body.length} bytes for ${width}x${height}`);
    const shifts = masks.map((m) => Math.log2(m & -m));
    const pixel = (x, y) => {
      if (x < left || y < top || x >= left + width || y >= top + height)
        throw new Error(`pixel (${x}, ${y}) is outside the captured region`);
      const at = (y - top) * bytesPerLine + (x - left) * 4;
      const v = imageByteOrder === 0 ? body.readUInt32LE(at) : body.readUInt32BE(at);
      return [(v >>> shifts[0]) & 255, (v >>> shifts[1]) & 255, (v >>> shifts[2]) & 255];
    };
    return { width: rootWidth, height: rootHeight, region: { x: left, y: top, width, height }, pixel };
  } finally {
    conn.close();
  }
}

module.exports = { captureRoot };
