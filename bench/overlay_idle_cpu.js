'use strict';
// CPU time of headless Chromium (the browser process and all its helpers) while it shows the
// overlay page at 1440 x 900, device pixel ratio 2, with the page's real clock and real animation
// frames, in the default (optimised) way and in the reference way, plus two baselines that tell
// what the animation-frame loop costs by itself:
//   blank page:        the same viewport showing an empty document, no frame loop;
//   empty frame loop:  a page whose animation-frame callback only requests the next frame.
// Conditions for the overlay: at rest (nothing changes), at rest again once a stroke drawn with
// "Drawings fade after" set to 1 s has faded away, and the cursor moving in circles (a
// mouse-update every 16 ms from a timer in the page, as the native sampler sends them). Each row
// also counts the animation frames the page asked for while it was measured: none means the frame
// loop rests.
// Each figure is CPU seconds per 10 s of wall time, summed over the browser's process tree, read from
// /proc (Linux only). Headless Chromium composites differently from the program's web engine,
// so these are the page's share, not the whole program's.
//
// Usage: node bench/overlay_idle_cpu.js [seconds per measurement, default 10]
const fs = require('node:fs');
const os = require('node:os');
const { startStaticServer } = require('../tests/lib/static_server');
const { launchBrowser } = require('../tests/lib/browser');
const { FakeBridge } = require('../tests/lib/fake_bridge');
const { postOnChannel } = require('../tests/pages/lib/channel');

const SECONDS = Number(process.argv[2]) || 10;
const TICKS_PER_SECOND = 100;
const SETTLE_MS = 2000;

// utime + stime (fields 14 and 15) of every process below root (root itself not counted), by
// process kind (Chromium's --type=, "browser" for the main process).
function treeTicks(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    // The command name may contain spaces; fields are counted after its closing parenthesis.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const byKind = { total: 0 };
  for (const [pid, t] of ticks) {
    for (let p = parents.get(pid); p > 1; p = parents.get(p)) {
      if (p === root) {
        let kind = 'browser';
        try {
          const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '));
          if (type) kind = type[1];
        } catch {
          kind = 'gone';
        }
        byKind[kind] = (byKind[kind] || 0) + t;
        byKind.total += t;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return byKind;
}

const BLANK = '<!DOCTYPE html><html><body style="margin:0;background:transparent"></body></html>';
const EMPTY_LOOP = '<!DOCTYPE html><html><body style="margin:0"><canvas id="c"></canvas><script>' +
  'function frame() { requestAnimationFrame(frame); } requestAnimationFrame(frame);</script></body></html>';

// Runs in the page: a mouse-update every 16 ms along a circle of 200 px, 6 degrees a step.
function startMoving() {
  let step = 0;
  setInterval(() => {
    step++;
    window.__fakeBridge.emit('mouse-update', {
      x: Math.round(720 + 200 * Math.cos(step / 10)), y: Math.round(450 + 200 * Math.sin(step / 10)),
      left: false, right: false, middle: false,
    });
  }, 16);
}

// Runs in the page before its scripts: counts the animation frames it asks for.
function countFrames() {
  const request = window.requestAnimationFrame.bind(window);
  window.__framesAsked = 0;
  window.requestAnimationFrame = (callback) => {
    window.__framesAsked++;
    return request(callback);
  };
}

// Runs in the page: one stroke dragged across it while the paint key is held, then released.
function paintStroke() {
  window.__fakeBridge.emit('paint-mode', true);
  const fire = (type, x) => window.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: 450, button: 0, bubbles: true }));
  fire('mousedown', 400);
  for (let x = 420; x <= 1000; x += 20) fire('mousemove', x);
  fire('mouseup', 1000);
  window.__fakeBridge.emit('paint-mode', false);
  return glintdeckTest.drawings('strokes').length;
}

// A stroke that fades 1 s after its release and is gone 0.5 s later; the settling time starts once
// it is gone.
async function fadedStroke(page) {
  await postOnChannel(page, 'halocast-settings', [{ key: 'drawingsFade', value: '1' }]);
  if ((await page.evaluate(paintStroke)) !== 1) throw new Error('the stroke was not drawn');
  await page.waitForFunction(() => glintdeckTest.drawings('strokes').length === 0, null, { timeout: 30000 });
}

async function main() {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  // Playwright starts the browser as a child of this process; everything below it is the browser.
  const root = process.pid;
  const CASES = [
    ['blank page (no frame loop)', `${server.origin}/blank.html`, BLANK, false],
    ['empty frame loop', `${server.origin}/empty-loop.html`, EMPTY_LOOP, false],
    ['overlay optimised, at rest', `${server.origin}/index.html`, null, false],
    ['overlay reference, at rest', `${server.origin}/index.html?reference`, null, false],
    ['overlay optimised, ink faded', `${server.origin}/index.html`, null, fadedStroke],
    ['overlay optimised, cursor moving', `${server.origin}/index.html`, null, true],
    ['overlay reference, cursor moving', `${server.origin}/index.html?reference`, null, true],
  ];
  try {
    console.log(`headless Chromium CPU seconds per 10 s (process tree), 1440x900 ratio 2, ${SECONDS} s each; ${os.cpus().length} cores`);
    console.log(`load average at start: ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}`);
    const figures = {};
    for (const [name, address, body, moving] of CASES) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
      const page = await context.newPage();
      await FakeBridge.install(page);
      await page.addInitScript(countFrames);
      if (body) await page.route(address, (route) => route.fulfill({ contentType: 'text/html', body }));
      await page.goto(address);
      if (moving === true) await page.evaluate(startMoving);
      else if (moving) await moving(page);
      await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
      const framesBefore = await page.evaluate(() => window.__framesAsked);
      const before = treeTicks(root);
      const t0 = Date.now();
      await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
      const after = treeTicks(root);
      const wall = Date.now() - t0;
      const frames = (await page.evaluate(() => window.__framesAsked)) - framesBefore;
      const per10 = (kind) => (((after[kind] || 0) - (before[kind] || 0)) / TICKS_PER_SECOND) * 10000 / wall;
      figures[name] = per10('total');
      const kinds = Object.keys(after).filter((k) => k !== 'total' && per10(k) >= 0.005)
        .map((k) => `${k} ${per10(k).toFixed(2)}`).join(', ');
      console.log(`${name.padEnd(36)} ${figures[name].toFixed(2).padStart(6)} s  (${(figures[name] * 10).toFixed(1).padStart(5)} % of one core)  ${String(frames).padStart(4)} frames  ${kinds}`);
      await context.close();
    }
    const ratio = (a, b) => (figures[a] / figures[b]).toFixed(3);
    console.log(`optimised / reference at rest:       ${ratio('overlay optimised, at rest', 'overlay reference, at rest')}`);
    console.log(`optimised / reference cursor moving: ${ratio('overlay optimised, cursor moving', 'overlay reference, cursor moving')}`);
    console.log(`load average at end: ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
