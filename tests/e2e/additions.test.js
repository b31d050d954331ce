'use strict';
// What the real program adds to the specified behaviour, under a window manager that announces
// the active window: keys typed into a password prompt never reach the screen; shortcuts as one
// chip, middle-click pulses and wheel chevrons once the user ticks their boxes in the settings
// window; Backspace taking back the latest drawing while F2 or F3 is held.
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { waitFor, sleep } = require('../lib/desktop');
const { freePort, openPage } = require('../lib/cdp');
const { DIM, near, pink, line, arrowShown, darkRuns, chipCount, overlayStage } = require('./lib/scene');

const SETTINGS = 'Oxlen Glintdeck \u2014 Settings';

let desktop;
const { start } = overlayStage({ wm: true }, (started) => (desktop = started));

let clients = [];
afterEach(() => {
  for (const c of clients) c.kill();
  clients = [];
});

// An X client whose WM_CLASS instance is the given name (Xt's -name).
async function startClient(name, geometry) {
  const child = spawn('xterm', ['-name', name, '-geometry', geometry, '-e', 'sleep', '600'], { env: desktop.env, stdio: 'ignore' });
  clients.push(child);
  const id = await waitFor(`the ${name} window`, async () => {
    try {
      return (await desktop.x('xdotool', 'search', '--onlyvisible', '--classname', `^${name}$`)).split('\n').filter(Boolean)[0];
    } catch {
      return null;
    }
  });
  return id;
}

test('keys typed into a focused password prompt show no chip; an ordinary window shows them again', async () => {
  await start();
  const ordinary = await startClient('ordinary', '40x10+600+100');
  const chipSoon = (what) => waitFor(what, async () => chipCount(await desktop.screenshot()) > 0, { timeout: 10000 });

  // The way to the screen works: a key typed into the ordinary window shows, then fades.
  await desktop.xdotool('windowactivate', '--sync', ordinary);
  await sleep(300);
  await desktop.holdKey('a');
  await chipSoon('the chip of a key typed into an ordinary window');
  await waitFor('the chip to fade', async () => chipCount(await desktop.screenshot()) === 0, { timeout: 10000 });

  // A prompt comes, takes the keyboard, and goes once Return is typed (a prompt's class hides keys
  // for as long as the window is there, wherever the focus is).
  const promptClient = clients.length;
  const prompt = await startClient('pinentry', '40x10+100+100');
  await desktop.xdotool('windowactivate', '--sync', prompt);
  await sleep(300);
  for (const key of ['s', 'e', 'c', 'r', 'e', 't', 'Return']) await desktop.holdKey(key);
  // Chips live two seconds: any of these keys would show during the next second.
  for (let i = 0; i < 8; i++) {
    assert.equal(chipCount(await desktop.screenshot()), 0, 'no chip for keys typed into the prompt');
    await sleep(100);
  }
  clients[promptClient].kill();
  // xdotool exits 1 when it finds no window.
  await waitFor('the prompt to go', () =>
    desktop.x('xdotool', 'search', '--onlyvisible', '--classname', '^pinentry$').then(() => false, () => true));

  // Keys down when the prompt loses the keyboard stay hidden, so the key comes once the sampler
  // has seen the ordinary window active (a loaded machine may take a while).
  await desktop.xdotool('windowactivate', '--sync', ordinary);
  await sleep(500);
  await waitFor('the chip of a key typed after the prompt', async () => {
    await desktop.holdKey('b');
    return chipCount(await desktop.screenshot()) > 0 || (await sleep(400), chipCount(await desktop.screenshot()) > 0);
  }, { timeout: 15000, interval: 0 });
});

// ---- options ticked in the settings window ----

// The overlay, with its pages open to the debugging endpoint so that the settings page's controls
// can be found on screen.
async function startReachable(options = {}) {
  const port = await freePort();
  const app = await start({ ...options, env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
  return { app, port };
}

// Ticks check boxes as a user does: F6 opens the settings window, a click on the box's tab, a
// click on the box. The window is closed again, so that it covers nothing the test looks at.
async function tick(port, boxes) {
  await desktop.holdKey('F6');
  const id = await waitFor('the settings window', async () => (await desktop.windowsNamed(SETTINGS))[0], { timeout: 20000 });
  const settings = await openPage(port, 'settings.html');
  try {
    await waitFor('the settings page', () =>
      settings.evaluate(() => document.readyState === 'complete' && typeof bind === 'function').catch(() => false),
    { timeout: 60000, interval: 200 });
    const clickOn = async (selector) => {
      const g = await desktop.geometry(id);
      const [x, y] = await settings.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      }, selector);
      await desktop.click(Math.round(g.x + x), Math.round(g.y + y));
    };
    for (const box of boxes) {
      const tab = await settings.evaluate((b) => document.getElementById(b).closest('.panel').dataset.tab, box);
      await clickOn(`.tabs .tab[data-tab="${tab}"]`);
      await waitFor(`the ${tab} tab`, () =>
        settings.evaluate((b) => document.getElementById(b).getBoundingClientRect().width > 0, box));
      await clickOn(`#${box}`);
      await waitFor(`${box} ticked`, () => settings.evaluate((b) => document.getElementById(b).checked, box));
    }
  } finally {
    settings.close();
  }
  await desktop.askToClose(SETTINGS);
  await waitFor('the settings window to close', async () => (await desktop.windowsNamed(SETTINGS)).length === 0);
}

// The chip row of the 1440 x 900 desktop: inside the 44 px chips centred 160 px above the bottom.
const CHIP_ROW = 900 - 160 - 14;

// Ctrl, Shift and P go down in turn and come up in reverse, each step held for the key sampler.
const typeCtrlShiftP = () => desktop.xdotool('keydown', 'ctrl', 'sleep', '0.08', 'keydown', 'shift', 'sleep', '0.08',
  'keydown', 'p', 'sleep', '0.08', 'keyup', 'p', 'sleep', '0.08', 'keyup', 'shift', 'sleep', '0.08', 'keyup', 'ctrl');

// Chips of a row while they are still dark, caught while the keys are still being typed.
async function chipsOf(typing, count) {
  const typed = typing();
  const runs = await waitFor(`${count} chip(s)`, async () => {
    const r = darkRuns(await desktop.screenshot(), CHIP_ROW);
    return r.length === count ? r : null;
  }, { timeout: 10000, interval: 0 });
  await typed;
  return runs;
}

// A chip that has faded past dark still holds its place in the centred row until it is gone, so
// "no chip" means the row is the plain dimmed background again, not only that nothing is dark.
const noChips = () => waitFor('no chip left', async () => {
  const shot = await desktop.screenshot();
  for (let x = 100; x < 1340; x += 2) if (!near(shot.pixel(x, CHIP_ROW)[0], DIM, 3)) return false;
  return true;
}, { timeout: 10000 });

test('with "Combine shortcuts into one chip" ticked, Ctrl+Shift+P shows one "Ctrl+Shift+P" chip instead of three', async () => {
  const { port } = await startReachable({ pointer: [720, 150] });
  const apart = await chipsOf(typeCtrlShiftP, 3);
  await noChips();

  await tick(port, ['keysCombine']);
  await desktop.xdotool('mousemove', '720', '150');
  await noChips();
  const [chip] = await chipsOf(typeCtrlShiftP, 1);
  // Each run stops short of its chip's 1 px border, and a chip is its label plus 14 px each side:
  // the joined chip is the three labels and two "+" in one chip, so 52 px of padding and border
  // less than the three chips' runs, plus two "+" signs (narrower than the 22 px font's size).
  const three = apart.reduce((sum, [, length]) => sum + length, 0);
  const plusses = chip[1] - (three - 52);
  assert.ok(plusses > 6 && plusses < 30, `one chip as wide as "Ctrl+Shift+P": ${JSON.stringify({ apart, chip })}`);
  assert.ok(near(chip[0] + chip[1] / 2, 720, 3), `the chip is centred, runs ${JSON.stringify(chip)}`);
  // Ctrl and Shift, released after the P, add no chip of their own.
  await sleep(400);
  assert.ok(darkRuns(await desktop.screenshot(), CHIP_ROW).length <= 1, 'no modifier chip at the release');
});

// ---- undo ----

// A 400 px arrow from (300, y) to the right bows 40 px below its chord.
const arrowAt = (y) => (shot) => pink(shot.pixel(500, y + 40)) && !pink(shot.pixel(500, y));
const dragArrow = (y) => desktop.drag(line([300, y], [700, y], 20), 0.015);

test('Backspace while F2 or F3 is held takes back the latest arrow or stroke, then the one before', async () => {
  await start();
  const [overlay] = await desktop.windowsNamed('Oxlen Glintdeck');
  const keyboardOnOverlay = () => waitFor('the keyboard focus on the overlay', async () =>
    (await desktop.x('xdotool', 'getwindowfocus')).trim() === String(Number(overlay)), { timeout: 10000 });
  const shows = (what, check) => waitFor(what, async () => check(await desktop.screenshot()), { timeout: 20000 });
  const upper = arrowAt(300);
  const lower = arrowAt(550);

  await desktop.xdotool('keydown', 'F2');
  await keyboardOnOverlay();
  await dragArrow(300);
  await dragArrow(550);
  await desktop.xdotool('mousemove', '1300', '820');
  await shows('both arrows', (s) => upper(s) && lower(s));
  await desktop.holdKey('BackSpace');
  await shows('the later arrow gone, the earlier kept', (s) => upper(s) && !lower(s));
  await desktop.holdKey('BackSpace');
  await shows('no arrow left', (s) => !upper(s) && !lower(s));
  await desktop.xdotool('keyup', 'F2');

  // An arrow, then a stroke under F3: the stroke goes first, then the arrow.
  await desktop.xdotool('keydown', 'F2');
  await keyboardOnOverlay();
  await dragArrow(300);
  await desktop.xdotool('keyup', 'F2');
  await desktop.xdotool('keydown', 'F3');
  await keyboardOnOverlay();
  await desktop.drag(line([200, 700], [800, 700], 60), 0.02);
  await desktop.xdotool('mousemove', '1300', '820');
  const stroke = (s) => [-2, -1, 0, 1, 2].some((dy) => pink(s.pixel(500, 700 + dy)));
  await shows('the arrow and the stroke', (s) => upper(s) && stroke(s));
  await desktop.holdKey('BackSpace');
  await shows('the stroke gone, the arrow kept', (s) => upper(s) && !stroke(s));
  await desktop.holdKey('BackSpace');
  await shows('nothing left', (s) => !upper(s) && !stroke(s));
  await desktop.xdotool('keyup', 'F3');
});

// ---- middle clicks and the wheel ----

// The middle colour #ffd23d shows as green well above blue; the left one (#ff3da7) and the right
// one (#4cc2ff) never do.
const yellow = ([, g, b]) => g - b > 12;

// The window manager answers middle clicks and wheel turns on the bare desktop (a menu, another
// desktop), so they go to an ordinary window under the overlay, as they would in a presentation:
// a black one, on which the white chevron shows.
async function startBlackWindow() {
  clients.push(spawn('xev', ['-rv', '-geometry', '1200x700+100+100'], { env: desktop.env, stdio: 'ignore' }));
  await waitFor('the black window', async () => (await desktop.windowsNamed('Event Tester')).length > 0);
  await sleep(300);
}

// Repeats a gesture until `proof` holds in `times` captures, checking every capture on the way:
// what lives half a second is caught whenever the loaded machine manages a capture.
async function whileRepeating(what, gesture, { proof, check = () => {}, times = 1 }) {
  let going = true;
  const loop = (async () => {
    while (going) {
      await gesture();
      await sleep(250);
    }
  })();
  let seen = 0;
  try {
    return await waitFor(what, async () => {
      const shot = await desktop.screenshot();
      check(shot);
      if (proof(shot)) seen++;
      return seen >= times ? shot : null;
    }, { timeout: 30000, interval: 0 });
  } finally {
    going = false;
    await loop;
  }
}

test('a middle click pulses in its yellow once "Pulse middle clicks" is ticked, and not before', async () => {
  const { port } = await startReachable();
  await startBlackWindow();
  const [A, B] = [[400, 400], [1000, 400]];
  // Middle down at A, then left down at B a moment later: the left pulse at B proves the clicks
  // went all the way to the screen, and the middle pulse at A would be just as young.
  const clicks = () => desktop.xdotool('mousemove', ...A.map(String), 'mousedown', '2', 'sleep', '0.06',
    'mousemove', ...B.map(String), 'mousedown', '1', 'sleep', '0.06', 'mouseup', '1', 'mouseup', '2');
  await whileRepeating('left pulses after middle clicks', clicks, {
    proof: (shot) => shot.pixel(...B)[0] - shot.pixel(...B)[1] > 12,
    check: (shot) => assert.ok(!yellow(shot.pixel(...A)), `no middle pulse while the option is off, got ${shot.pixel(...A)}`),
    times: 3,
  });

  await tick(port, ['clickMiddle']);
  await whileRepeating('a yellow pulse at the middle click', () => desktop.click(...A, 2, 60), {
    proof: (shot) => yellow(shot.pixel(...A)),
  });
});

// The ink of the wheel's chevron over the black window beside a pointer at (x, y): the chevron is
// centred 28 px right of it and 8 px below, the count starts 12 px right of the chevron's centre.
// It fades as it is captured, so any light grey counts.
function wheelInk(shot, [x, y]) {
  const white = (px, py) => Math.min(...shot.pixel(px, py)) > 60;
  const cx = x + 28;
  const cy = y + 8;
  let chevron = 0;
  let count = 0;
  let middleY = 0;
  let middleN = 0;
  let sideY = 0;
  let sideN = 0;
  for (let py = cy - 8; py <= cy + 8; py++) {
    for (let px = cx - 10; px <= cx + 10; px++) {
      if (!white(px, py)) continue;
      chevron++;
      if (Math.abs(px - cx) <= 1) (middleY += py, middleN++);
      if (Math.abs(px - cx) >= 5) (sideY += py, sideN++);
    }
    for (let px = cx + 12; px <= cx + 50; px++) if (white(px, py)) count++;
  }
  // A chevron pointing down has its point, the middle, below its arms.
  const pointing = middleN && sideN ? (middleY / middleN > sideY / sideN ? 'down' : 'up') : null;
  return { chevron, count, pointing };
}

test('wheel turns show a chevron with their count beside the pointer once "Show wheel turns" is ticked', async () => {
  const { port } = await startReachable();
  await startBlackWindow();
  const P = [700, 450];
  // Turns at P, then a left click far from it: its pulse shows the turns went all the way through.
  const turns = () => desktop.xdotool('mousemove', ...P.map(String), 'click', '--repeat', '3', '--delay', '40', '5',
    'mousemove', '1100', '700', 'mousedown', '1', 'sleep', '0.06', 'mouseup', '1', 'mousemove', ...P.map(String));
  await whileRepeating('pulses after the turns', turns, {
    proof: (shot) => shot.pixel(1100, 700)[0] - shot.pixel(1100, 700)[1] > 12,
    check: (shot) => assert.equal(wheelInk(shot, P).chevron, 0, 'no chevron while the option is off'),
    times: 3,
  });

  await tick(port, ['showWheel']);
  for (const [button, direction] of [['5', 'down'], ['4', 'up']]) {
    await desktop.xdotool('mousemove', ...P.map(String));
    const shot = await whileRepeating(`a ${direction} chevron with its count`,
      () => desktop.xdotool('click', '--repeat', '4', '--delay', '40', button), {
        proof: (s) => wheelInk(s, P).chevron > 10 && wheelInk(s, P).count > 10,
      });
    assert.equal(wheelInk(shot, P).pointing, direction, `the chevron points ${direction}`);
    await sleep(600);
  }
});

// ---- clicks shown with their modifiers ----

// The white text pixels in the label's place beside a pulse at (x, y): the label's chip has its
// top left corner 18 px right of and below the click, is 30 px high, and "Ctrl+Click" in it is
// some 75 px wide. Over the black window only the label's text is light, whatever part of its
// half-second fade the capture caught.
function labelText(shot, [x, y]) {
  let count = 0;
  let left = Infinity;
  let right = -Infinity;
  for (let py = y + 18; py < y + 48; py++) {
    for (let px = x + 18; px < x + 140; px++) {
      if (Math.min(...shot.pixel(px, py)) < 120) continue;
      count++;
      left = Math.min(left, px);
      right = Math.max(right, px);
    }
  }
  return { count, width: count ? right - left + 1 : 0 };
}

test('a click made with Ctrl held shows "Ctrl+Click" beside its pulse once "Show modifiers at clicks" is ticked, a plain click no label', async () => {
  const { port } = await startReachable();
  await startBlackWindow();
  const P = [500, 400];
  const pulsed = (shot) => shot.pixel(...P)[0] - shot.pixel(...P)[1] > 12;
  // The key sampler hears Ctrl go down before the button does.
  const ctrlClick = () => desktop.xdotool('mousemove', ...P.map(String), 'keydown', 'ctrl', 'sleep', '0.12',
    'mousedown', '1', 'sleep', '0.06', 'mouseup', '1', 'sleep', '0.06', 'keyup', 'ctrl');
  const noLabel = (shot) => assert.equal(labelText(shot, P).count, 0, 'no label beside the pulse');

  await whileRepeating('pulses of Ctrl+clicks while the option is off', ctrlClick, { proof: pulsed, check: noLabel, times: 3 });

  await tick(port, ['clickModifiers']);
  await whileRepeating('pulses of plain clicks', () => desktop.click(...P, 1, 60), { proof: pulsed, check: noLabel, times: 3 });
  const shot = await whileRepeating('a label beside the pulse of a Ctrl+click', ctrlClick, {
    proof: (s) => labelText(s, P).count > 60,
  });
  const { width } = labelText(shot, P);
  assert.ok(width > 55 && width < 100, `the label is as wide as "Ctrl+Click": ${width} px of text`);
});
