'use strict';
// The ordinary users the headless Wayland desktops run as (they refuse root, or need a user's
// session): made once per machine, system accounts with no login and no home of their own.
const { execFileSync } = require('node:child_process');

function ensureUser(name) {
  try {
    execFileSync('id', ['-u', name], { stdio: 'ignore' });
  } catch {
    execFileSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', name], { stdio: 'ignore' });
  }
  return {
    uid: Number(execFileSync('id', ['-u', name]).toString()),
    gid: Number(execFileSync('id', ['-g', name]).toString()),
  };
}

module.exports = { ensureUser };
