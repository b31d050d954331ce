'use strict';
// A fresh Debian root made of Debian's own packages (essential set + apt, from the sources this
// machine's apt uses), to install the program's package into with nothing but what it declares.
//
// The base root is built once (scripts/clean-root) and cached as a tarball under
// /var/cache/oxlen-glintdeck-test; every use unpacks a copy. The downloaded .debs are kept there
// too, so later runs download nothing unchanged.
//
// Mounts (/proc, /dev, /sys, the X socket folder, the .deb cache) live in a private mount
// namespace held by one process: the host never sees them, so removing the root can never reach
// through a bind mount, and they vanish with that process even when the test runner is killed.
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..', '..');
const CACHE = process.env.GLINTDECK_CLEAN_CACHE || '/var/cache/oxlen-glintdeck-test';

function run(cmd, args, { input, timeout = 0 } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, timeout }, (err, stdout, stderr) => {
      if (err) {
        err.message += `\n${stdout.slice(-4000)}\n${stderr.slice(-4000)}`;
        reject(err);
      } else resolve({ stdout, stderr });
    });
    if (input !== undefined) child.stdin.end(input);
  });
}

// The cached base tarball of this machine's release and package sources, built when absent or
// unreadable (several minutes the first time); scripts/clean-root is its one maker.
async function baseTarball() {
  const { stdout } = await run(path.join(ROOT, 'scripts', 'clean-root'), ['base']);
  return stdout.trim().split('\n').pop();
}

class CleanRoot {
  static async create() {
    const tarball = await baseTarball();
    const dir = fs.mkdtempSync('/var/tmp/glintdeck-root-');
    await run('tar', ['-xf', tarball, '-C', dir]);
    fs.copyFileSync('/etc/resolv.conf', path.join(dir, 'etc/resolv.conf'));
    // The downloaded packages of this root's release, as scripts/test-clean keeps them.
    const codename = /^VERSION_CODENAME=(.*)$/m.exec(fs.readFileSync('/etc/os-release', 'utf8'))?.[1] || 'unknown';
    const archives = path.join(CACHE, `archives-${codename}`);
    fs.mkdirSync(path.join(archives, 'partial'), { recursive: true });
    fs.mkdirSync(path.join(dir, 'tmp/.X11-unix'), { recursive: true });
    const script = `set -e
      r=${JSON.stringify(dir)}
      mount -t proc proc "$r/proc"
      mount --rbind /dev "$r/dev"
      mount --rbind /sys "$r/sys"
      mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix"
      mount --bind ${JSON.stringify(archives)} "$r/var/cache/apt/archives"
      echo ready
      exec cat >/dev/null`;
    // Without --fork the shell itself is the namespace's first process; its standard input is a
    // pipe from this process, so it ends when this process does.
    const holder = spawn('unshare', ['--mount', '--propagation', 'private', 'sh', '-c', script],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    await new Promise((resolve, reject) => {
      let out = '';
      holder.stdout.on('data', (d) => {
        out += d;
        if (out.includes('ready')) resolve();
      });
      holder.on('exit', (code) => reject(new Error(`mount namespace ended with ${code}`)));
    });
    return new CleanRoot(dir, holder);
  }

  constructor(dir, holder) {
    this.dir = dir;
    this.holder = holder;
  }

  // Arguments that run a command inside the root (as root, in the namespace with the mounts).
  enter(cmd, args = [], env = {}) {
    const vars = Object.entries({ PATH: '/usr/sbin:/usr/bin:/sbin:/bin', LANG: 'C.UTF-8', ...env }).map(([k, v]) => `${k}=${v}`);
    // -r: from the holder's root, which is not the namespace's own when this runs in a chroot.
    return ['nsenter', ['-t', String(this.holder.pid), '-m', '-r', '--', 'chroot', this.dir, '/usr/bin/env', '-i', ...vars, cmd, ...args]];
  }

  async sh(script, { timeout = 0 } = {}) {
    const [cmd, args] = this.enter('/bin/sh', ['-c', script], { DEBIAN_FRONTEND: 'noninteractive' });
    return (await run(cmd, args, { timeout })).stdout;
  }

  // apt as a user without recommends gets it: Depends only, so a forgotten one shows.
  apt(args, options) {
    return this.sh(`apt-get -q -y --no-install-recommends -o APT::Keep-Downloaded-Packages=true \
      -o Dpkg::Options::=--force-unsafe-io ${args}`, options);
  }

  path(p) {
    return path.join(this.dir, p);
  }

  dispose() {
    this.holder.stdin.end();
    this.holder.kill('SIGKILL');
    // The mounts exist only inside the namespace, so this removes files of the root alone.
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { CleanRoot, run };
