'use strict';
// What arrives on a socket, taken in pieces of exactly the size a protocol asks for, whatever the
// chunks the bytes came in. The X capture and the VNC input both speak a binary protocol that way.

class SocketReader {
  // `closedMessage`: the error every take fails with once the peer has closed the connection.
  constructor(socket, closedMessage) {
    this.chunks = [];
    this.length = 0;
    this.waiting = null;
    this.failed = null;
    socket.on('data', (d) => {
      this.chunks.push(d);
      this.length += d.length;
      this.wake();
    });
    socket.on('error', (err) => {
      this.failed = err;
      this.wake();
    });
    socket.on('close', () => {
      this.failed = this.failed || new Error(closedMessage);
      this.wake();
    });
  }

  wake() {
    const w = this.waiting;
    this.waiting = null;
    if (w) w();
  }

  // Exactly n bytes, once they have arrived.
  async take(n) {
    while (this.length < n) {
      if (this.failed) throw this.failed;
      await new Promise((resolve) => (this.waiting = resolve));
    }
    const all = this.chunks.length === 1 ? this.chunks[0] : Buffer.concat(this.chunks);
    this.chunks = n < all.length ? [all.subarray(n)] : [];
    this.length -= n;
    return all.subarray(0, n);
  }
}

module.exports = { SocketReader };
