'use strict';
// Processes of a test or benchmark run: each started in a group of its own, so that ending it ends
// whatever it started, and every group still alive is killed when the node process exits. Also the
// two waits every caller needs, a plain pause and polling a condition until it holds, and reading
// a child's output line by line.
const { spawn, execFile } = require('node:child_process');

const everyGroup = new Set();
process.on('exit', () => {
  for (const pid of everyGroup) killGroup(pid, 'SIGKILL');
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Calls `handle` with each whole line `stream` gives, without its newline; a line split between
// two chunks is put together first.
function onLines(stream, handle) {
  let partial = '';
  stream.on('data', (d) => {
    const lines = (partial + d.toString()).split('\n');
    partial = lines.pop();
    for (const line of lines) handle(line);
  });
}

async function waitFor(what, check, { timeout = 10000, interval = 50 } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

// Runs a command to completion and resolves with its standard output as a buffer.
function run(cmd, args, env, { input } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(cmd, args, { env, encoding: 'buffer', maxBuffer: 64 << 20 }, (err, stdout, stderr) => {
      if (err) {
        err.message += `\n${stderr.toString()}`;
        reject(err);
      } else resolve(stdout);
    });
    if (input !== undefined) child.stdin.end(input);
  });
}

// Starts a process in its own group, so stopping it also ends whatever it started.
function startGroup(cmd, args, env, { stdio = ['ignore', 'ignore', 'ignore'] } = {}) {
  const child = spawn(cmd, args, { env, stdio, detached: true });
  everyGroup.add(child.pid);
  child.exitInfo = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      everyGroup.delete(child.pid);
      resolve({ code, signal });
    });
  });
  return child;
}

async function endGroup(child, graceMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) {
    if (child) killGroup(child.pid, 'SIGKILL');
    return;
  }
  killGroup(child.pid, 'SIGTERM');
  const ended = await Promise.race([child.exitInfo.then(() => true), sleep(graceMs).then(() => false)]);
  killGroup(child.pid, 'SIGKILL');
  if (!ended) await child.exitInfo;
}

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {}
}

module.exports = { sleep, waitFor, onLines, run, startGroup, endGroup };
