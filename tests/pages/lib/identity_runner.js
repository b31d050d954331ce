'use strict';
// Runs inside the parent document of two overlay frames: #reference (index.html?reference) and
// #optimised (index.html), each with its own fake clock and fake bridge. A seeded random scenario
// is applied identically to both (native events, settings messages, local pointer and key input,
// changes through the test hook followed by drawFrame(), clock steps, resizes); after every frame the two
// canvases are compared pixel by pixel, also while the default page's loop rests (it then runs no
// frame at all and its canvas must still match). Loaded into the parent with page.addScriptTag.

(function () {
  // mulberry32: small, fast and the same on every run for a given seed.
  function makeRandom(seed) {
    let a = seed >>> 0;
    return function () {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  const frames = () => ['reference', 'optimised'].map((id) => document.getElementById(id));
  const windows = () => frames().map((f) => f.contentWindow);

  function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  // Largest difference of any channel of any pixel between two canvases, with the first pixel
  // where it occurs. Channels are compared premultiplied by alpha, as the canvas stores them and as
  // they are composited onto the screen: getImageData divides colour by alpha, which turns a
  // one-level rounding difference of a faint pixel (alpha 5) into fifty levels of colour.
  function compareCanvases(a, b) {
    if (a.width !== b.width || a.height !== b.height) {
      return { max: Infinity, size: [[a.width, a.height], [b.width, b.height]] };
    }
    const w = a.width;
    const h = a.height;
    const da = a.getContext('2d').getImageData(0, 0, w, h).data;
    const db = b.getContext('2d').getImageData(0, 0, w, h).data;
    let max = 0;
    let at = -1;
    let over = 0;
    for (let i = 0; i < da.length; i++) {
      const alpha = i - (i % 4) + 3;
      const d = i === alpha ? Math.abs(da[i] - db[i]) : Math.abs(da[i] * da[alpha] - db[i] * db[alpha]) / 255;
      if (d > max) {
        max = d;
        at = i;
      }
      if (d > 2) over++;
    }
    if (at < 0) return { max: 0 };
    const p = at - (at % 4);
    return {
      max,
      over,
      x: (p / 4) % w,
      y: Math.floor(p / 4 / w),
      reference: Array.from(da.slice(p, p + 4)),
      optimised: Array.from(db.slice(p, p + 4)),
    };
  }

  function canvasOf(win) {
    return win.document.getElementById('overlay');
  }

  // Posts settings messages once; both frames receive them. A probe channel opened after the
  // pages' own channels receives each message after them, so its last delivery means both applied.
  function postSettings(messages) {
    return new Promise((resolve) => {
      const sender = new BroadcastChannel('halocast-settings');
      const probe = new BroadcastChannel('halocast-settings');
      let seen = 0;
      probe.onmessage = () => {
        if (++seen === messages.length) {
          sender.close();
          probe.close();
          resolve();
        }
      };
      for (const m of messages) sender.postMessage(m);
    });
  }

  async function resizeFrames(width, height) {
    for (const f of frames()) {
      f.style.width = `${width}px`;
      f.style.height = `${height}px`;
    }
    for (let i = 0; i < 200; i++) {
      const done = windows().every((w) => canvasOf(w).width === Math.trunc(width * (w.devicePixelRatio || 1)) &&
        canvasOf(w).height === Math.trunc(height * (w.devicePixelRatio || 1)));
      if (done) return;
      await sleep(10);
    }
    throw new Error(`frames did not resize to ${width}x${height}`);
  }

  const LABELS = ['Esc', 'W', 'Shift', '\u2318', 'Key1', 'i', 'Space', 'Tab', 'F'];
  const SETTING_VALUES = {
    radius: (r) => String(40 + Math.round(r() * 260)),
    dim: (r) => String(Math.round(r() * 100)),
    blur: (r) => String(Math.round(r() * 100)),
    clickSize: (r) => String(40 + Math.round(r() * 160)),
    keysOn: (r) => r() < 0.7,
    keysFade: (r) => String(500 + Math.round(r() * 4500)),
    keysPos: (r) => (r() < 0.5 ? 'top' : 'bottom'),
    paintWidth: (r) => String(3 + Math.round(r() * 13)),
    leftColor: (r) => randomColour(r),
    rightColor: (r) => randomColour(r),
  };
  // The added options' own settings, used only by scenes that turn the additions on.
  const ADDED_SETTING_VALUES = {
    ...SETTING_VALUES,
    clickColorMiddle: (r) => randomColour(r),
    keysCombine: (r) => r() < 0.8,
    clickMiddle: (r) => r() < 0.8,
    showWheel: (r) => r() < 0.8,
  };
  const ADDED_ON = [{ key: 'keysCombine', value: true }, { key: 'clickMiddle', value: true }, { key: 'showWheel', value: true }];
  // Fading drawings and clicks with their modifiers, for scenes that turn them on.
  const INK_SETTING_VALUES = {
    drawingsFade: (r) => String(Math.floor(r() * 6)),
    clickModifiers: (r) => r() < 0.8,
    clicksAsKeys: (r) => r() < 0.5,
  };
  const INK_ON = [{ key: 'drawingsFade', value: '2' }, { key: 'clickModifiers', value: true }];
  // Modifiers come from keys-down; the others are keys a chord may end in.
  const MODIFIERS = ['Ctrl', 'LOption', 'Shift', '\u2318'];
  const CHORD_KEYS = ['P', 'Tab', 'Key1', 'F', 'Space'];

  function randomColour(r) {
    return `#${Math.floor(r() * 0x1000000).toString(16).padStart(6, '0')}`;
  }

  // Stops at the first frame whose difference exceeds tolerance.
  // rests: mix in bursts that let the default page's loop rest and then wake it (the other bursts
  // keep the random sequence they had without them). additions: the added options are turned on
  // first, and bursts of wheel steps, chords and Backspace in a drawing mode are mixed in. shapes:
  // bursts of drags with Shift or Ctrl (shapes, straight arrows) and shapes put in by the test hook.
  // ink: drawings fade and clicks carry their modifiers (presses are made with modifiers held), and
  // bursts that let time pass through the fades are mixed in.
  async function runScenario({ seed, bursts, width, height, tolerance = 0, rests = false, additions = false, shapes = false, ink = false }) {
    const random = makeRandom(seed);
    const pick = (list) => list[Math.floor(random() * list.length)];
    const between = (lo, hi) => lo + random() * (hi - lo);
    let view = { width, height };
    // Positions mostly on the surface, sometimes just off it.
    const px = () => Math.round(between(-40, view.width + 40));
    const py = () => Math.round(between(-40, view.height + 40));
    const wins = windows();
    const log = [];
    const note = (entry) => {
      log.push(entry);
      if (log.length > 12) log.shift();
    };
    let framesCompared = 0;
    // Frames that showed what only the added options draw.
    const seen = { wheelMarks: 0, chordChips: 0, middlePulses: 0, labelledPulses: 0, fadingDrawings: 0, fadingTrails: 0 };
    let worst = { max: 0 };
    let cursor = { x: Math.round(width / 2), y: Math.round(height / 2) };
    let buttons = { left: false, right: false, middle: false };
    let pointerDown = false;

    const emit = (event, payload) => {
      note([event, payload]);
      for (const w of wins) w.__fakeBridge.emit(event, payload === undefined ? null : JSON.parse(JSON.stringify(payload)));
    };
    const mouseUpdate = () => emit('mouse-update', { x: cursor.x, y: cursor.y, ...buttons });
    const pointer = (type, x, y, button, modifiers = {}) => {
      note([type, x, y, button, modifiers]);
      const { shift = false, ctrl = false } = modifiers;
      for (const w of wins) w.dispatchEvent(new w.MouseEvent(type, { clientX: x, clientY: y, button, shiftKey: shift, ctrlKey: ctrl, bubbles: true, cancelable: true }));
    };
    const key = (name) => {
      note(['keydown', name]);
      for (const w of wins) w.dispatchEvent(new w.KeyboardEvent('keydown', { key: name, bubbles: true }));
    };
    const advance = (ms) => {
      for (const w of wins) w.__fakeClock.advance(ms);
    };
    // Applies a change to each page through its test hook (which copies what it is given), then
    // asks for a frame from outside the loop.
    const mutate = (name, change) => {
      note(['state', name]);
      for (const w of wins) {
        change(w.glintdeckTest, w);
        w.drawFrame();
      }
    };
    const stateOf = (w) => w.glintdeckTest.read();
    const pending = () => wins[1].__fakeClock.pending();
    // How often the default page's loop was seen resting, and woken again by an input.
    // awayClicks: clicks at such positions; awayClicksResting: those after which the loop rested at
    // once, their pulse reaching no pixel (it may, with a large pulse beside a small hole).
    const rest = { rested: 0, woken: 0, stayedAsleep: 0, awayMoves: 0, awayClicks: 0, awayClicksResting: 0 };
    // The pointer on another monitor: positions whose spotlight hole lies wholly off the surface,
    // drawn from a generator of their own so that every other burst keeps its random sequence.
    const awayRandom = makeRandom(seed + 0x9e3779b9);
    const holeOff = (p) => {
      const margin = stateOf(wins[1]).spotlightRadius + 4;
      return p.x < -margin || p.y < -margin || p.x > view.width + margin || p.y > view.height + margin;
    };
    const awayPoint = () => {
      const margin = stateOf(wins[1]).spotlightRadius + 5 + Math.round(awayRandom() * 300);
      const along = (size) => Math.round(-300 + awayRandom() * (size + 600));
      switch (Math.floor(awayRandom() * 4)) {
        case 0: return { x: -margin, y: along(view.height) };
        case 1: return { x: view.width + margin, y: along(view.height) };
        case 2: return { x: along(view.width), y: -margin };
        default: return { x: along(view.width), y: view.height + margin };
      }
    };
    const randomArrow = () => {
      const x1 = px();
      const y1 = py();
      const length = random() < 0.1 ? random() * 5 : between(20, 300);
      const angle = random() * Math.PI * 2;
      return { x1, y1, x2: x1 + Math.cos(angle) * length, y2: y1 + Math.sin(angle) * length, color: randomColour(random), bornAt: 1 };
    };
    const randomStroke = () => {
      const n = random() < 0.15 ? 1 : 2 + Math.floor(random() * 40);
      let x = px();
      let y = py();
      let t = 0;
      const points = [];
      for (let i = 0; i < n; i++) {
        points.push({ x, y, t });
        x += between(-15, 15);
        y += between(-15, 15);
        t += Math.floor(between(0, 20));
      }
      return { points, color: randomColour(random) };
    };
    const randomShape = () => {
      const { x1, y1, x2, y2, color } = randomArrow();
      return { shape: pick(['line', 'rectangle', 'ellipse']), x1, y1, x2, y2, color };
    };
    const settingValues = { ...(additions ? ADDED_SETTING_VALUES : SETTING_VALUES), ...(ink ? INK_SETTING_VALUES : {}) };
    if (additions) {
      note(['settings', ADDED_ON]);
      await postSettings(ADDED_ON);
    }
    if (ink) {
      note(['settings', INK_ON]);
      await postSettings(INK_ON);
    }

    async function frame() {
      const [ref, opt] = wins;
      const a = ref.__fakeClock.frame();
      const b = opt.__fakeClock.frame();
      if (a.errors.length || b.errors.length) throw new Error(`frame callback failed: ${a.errors} ${b.errors}`);
      const result = compareCanvases(canvasOf(ref), canvasOf(opt));
      framesCompared++;
      const s = stateOf(opt);
      if (s.wheelMarks.length) seen.wheelMarks++;
      if (s.keyChips.some((chip) => typeof chip.label === 'string' && chip.label.includes('+'))) seen.chordChips++;
      if (s.clicks.some((pulse) => pulse.color === s.clickColors.middle)) seen.middlePulses++;
      if (s.clicks.some((pulse) => typeof pulse.label === 'string')) seen.labelledPulses++;
      const looks = opt.glintdeckTest.looks(opt.performance.now());
      if (looks.some((look) => (look.kind === 'arrows' || look.kind === 'strokes') && look.opacity > 0 && look.opacity < 1)) seen.fadingDrawings++;
      // A stroke some of whose pieces fade on their own time.
      if (looks.some((look) => look.trail)) seen.fadingTrails++;
      if (result.max > worst.max) {
        worst = { ...result, frame: framesCompared, recent: log.slice() };
        // The state at the worst frame, to replay a failure by hand.
        worst.state = JSON.stringify(stateOf(wins[1]));
      }
      return result.max <= tolerance;
    }

    const BURSTS = [
      // Only the cursor moves, nothing alive: the squares around the spotlight are repainted.
      [8, 'cursor', async () => {
        for (let i = 0, n = 2 + Math.floor(random() * 6); i < n; i++) {
          cursor = random() < 0.2 ? { x: px(), y: py() } : { x: cursor.x + Math.round(between(-40, 40)), y: cursor.y + Math.round(between(-40, 40)) };
          mouseUpdate();
          advance(16);
          if (!(await frame())) return false;
        }
        return true;
      }],
      // Pulses and chips run out: the frames after them draw nothing or only the spotlight.
      [2, 'expire', async () => {
        advance(5600);
        if (!(await frame())) return false;
        advance(16);
        return frame();
      }],
      // Nothing changes: frames that draw nothing.
      [3, 'still', async () => {
        for (let i = 0, n = 1 + Math.floor(random() * 3); i < n; i++) {
          advance(16);
          if (random() < 0.5) mouseUpdate();
          if (!(await frame())) return false;
        }
        return true;
      }],
      // Presses make pulses; they are drawn while alive and then expire.
      [3, 'press', async () => {
        const which = pick(additions ? ['left', 'right', 'middle', 'middle'] : ['left', 'right', 'middle']);
        if (ink) emit('keys-down', { keys: random() < 0.7 ? [pick(MODIFIERS)] : [] });
        buttons = { ...buttons, [which]: true };
        mouseUpdate();
        advance(between(0, 40));
        if (!(await frame())) return false;
        buttons = { ...buttons, [which]: false };
        mouseUpdate();
        if (ink) emit('keys-down', { keys: [] });
        advance(random() < 0.5 ? between(0, 200) : between(450, 700));
        return frame();
      }],
      [2, 'keys', async () => {
        const keys = [];
        for (let i = 0, n = 1 + Math.floor(random() * 4); i < n; i++) keys.push(pick(LABELS));
        emit('keys-pressed', { keys });
        advance(random() < 0.6 ? between(0, 300) : between(1500, 5500));
        return frame();
      }],
      [2, 'settings', async () => {
        const messages = [];
        for (let i = 0, n = 1 + Math.floor(random() * 2); i < n; i++) {
          const name = pick(Object.keys(settingValues));
          messages.push({ key: name, value: settingValues[name](random) });
        }
        note(['settings', messages]);
        await postSettings(messages);
        advance(16);
        return frame();
      }],
      [1, 'spotlight', async () => {
        emit('toggle-spotlight');
        advance(16);
        return frame();
      }],
      // A paint drag or an arrow drag through local pointer input, with frames in between.
      [4, 'drag', async () => {
        const paint = random() < 0.55;
        emit(paint ? 'paint-mode' : 'annotation-mode', true);
        const button = pick([0, 0, 1, 2]);
        let x = px();
        let y = py();
        pointer('mousedown', x, y, button);
        pointerDown = true;
        for (let i = 0, n = Math.floor(random() * 12); i < n; i++) {
          for (let k = 0, m = 1 + Math.floor(random() * 3); k < m; k++) {
            x += Math.round(between(-30, 30));
            y += Math.round(between(-30, 30));
            advance(Math.floor(between(0, 12)));
            pointer('mousemove', x, y, button);
          }
          if (random() < 0.5 && !(await frame())) return false;
        }
        const end = random();
        if (end < 0.75) {
          pointer('mouseup', x, y, button);
          pointerDown = false;
        } else if (end < 0.9) {
          emit(paint ? 'paint-mode' : 'annotation-mode', false);
        } else {
          key('Escape');
        }
        if (random() < 0.7) emit(paint ? 'paint-mode' : 'annotation-mode', false);
        advance(16);
        return frame();
      }],
      [1, 'clear', async () => {
        if (random() < 0.5) {
          emit('clear-annotations');
        } else {
          emit('annotation-mode', true);
          key('Escape');
          emit('annotation-mode', false);
        }
        if (pointerDown) {
          pointer('mouseup', cursor.x, cursor.y, 0);
          pointerDown = false;
        }
        advance(16);
        return frame();
      }],
      // Changes through the test hook that bypass every handler.
      [4, 'state', async () => {
        // The finished drawing of a kind at fraction f of its list, edited by change and put back.
        const edit = (t, kind, f, change) => {
          const list = t.drawings(kind);
          if (!list.length) return;
          const i = Math.floor(f * list.length);
          change(list[i]);
          t.replaceDrawing(kind, i, list[i]);
        };
        const CHANGES = [
          ['add an arrow', () => { const a = randomArrow(); return (t) => t.addDrawing('arrows', a); }],
          ['add a stroke', () => { const k = randomStroke(); return (t) => t.addDrawing('strokes', k); }],
          ['ask for a frame with nothing changed', () => () => {}],
          ['remove the oldest stroke', () => (t) => { if (t.drawings('strokes').length) t.removeDrawing('strokes', 0); }],
          ['move an arrow end', () => {
            const f = random();
            const d = between(-30, 30);
            return (t) => edit(t, 'arrows', f, (a) => { a.x2 += d; });
          }],
          ['recolour a stroke', () => {
            const f = random();
            const c = randomColour(random);
            return (t) => edit(t, 'strokes', f, (k) => { k.color = c; });
          }],
          ['move a point of a finished stroke', () => {
            const f = random();
            const g = random();
            const d = between(-10, 10);
            return (t) => edit(t, 'strokes', f, (k) => { k.points[Math.floor(g * k.points.length)].y += d; });
          }],
          ['add a point to a finished stroke', () => {
            const f = random();
            const x = px();
            const y = py();
            return (t) => edit(t, 'strokes', f, (k) => { k.points.push({ x, y, t: k.points[k.points.length - 1].t + 5 }); });
          }],
          ['set paintMaxWidth', () => { const v = between(3, 16); return (t) => t.set('paintMaxWidth', v); }],
          ['set spotlightRadius', () => { const v = between(40, 300); return (t) => t.set('spotlightRadius', v); }],
          ['replace the cursor record', () => {
            cursor = { x: px(), y: py() };
            const m = { ...cursor, ...buttons };
            return (t) => t.set('mouse', m);
          }],
          ['set a stroke in progress', () => { const k = randomStroke(); return (t) => t.startDrawing('strokes', k); }],
          ['set an arrow being dragged', () => { const a = randomArrow(); return (t) => t.startDrawing('arrows', a); }],
          ['end what is in progress', () => (t) => { t.dropCurrent('strokes'); t.dropCurrent('arrows'); }],
          ['add a pulse', () => {
            const p = { x: px(), y: py(), color: randomColour(random) };
            return (t, w) => t.addPulse({ ...p, bornAt: w.performance.now() });
          }],
          ['reset the surface at the same size', () => (t, w) => w.dispatchEvent(new w.Event('resize'))],
        ];
        const [name, make] = pick(CHANGES);
        mutate(name, make());
        advance(16);
        return frame();
      }],
      // Time passes until everything alive is gone and the default loop rests; frames keep being
      // compared while it does. Then an input that can change the picture must wake it for the very
      // next frame, while a repeated cursor update must not.
      [3, 'rest', async () => {
        advance(5600);
        for (let i = 0; i < 4 && pending() > 0; i++) {
          if (!(await frame())) return false;
          advance(16);
        }
        if (pointerDown || pending() > 0) return frame();
        rest.rested++;
        for (let i = 0, n = 1 + Math.floor(random() * 3); i < n; i++) {
          if (random() < 0.5) mouseUpdate();
          advance(between(16, 3000));
          if (!(await frame())) return false;
          if (pending() > 0) throw new Error(`a repeated cursor update woke the resting loop after ${JSON.stringify(log)}`);
        }
        // Moves off the surface and back, without a clock step, so the scene goes on as it would
        // without them: one whose hole lies off the surface before and after it (or any move with
        // the spotlight off) must leave the loop at rest, and every frame must still match.
        const home = cursor;
        for (let i = 0, n = Math.floor(awayRandom() * 4); i < n; i++) {
          const from = cursor;
          const resting = pending() === 0;
          cursor = awayPoint();
          mouseUpdate();
          rest.awayMoves++;
          if (resting && (!stateOf(wins[1]).spotlightOn || holeOff(from)) && pending() > 0) {
            throw new Error(`a move off the surface woke the resting loop after ${JSON.stringify(log)}`);
          }
          if (!(await frame())) return false;
          // A click there, as on another monitor: both toggles together make one press.
          if (awayRandom() < 0.5) {
            for (let k = 0; k < 2; k++) {
              buttons = { ...buttons, left: !buttons.left };
              mouseUpdate();
              if (!(await frame())) return false;
            }
            rest.awayClicks++;
            if (pending() === 0) rest.awayClicksResting++;
          }
        }
        if (cursor !== home) {
          cursor = home;
          mouseUpdate();
          if (!(await frame())) return false;
        }
        // Inputs of the added options change the picture only while their option is on.
        const ADDED_WAKES = [];
        if (stateOf(wins[1]).showWheel) ADDED_WAKES.push(() => emit('mouse-wheel', { dx: 0, dy: pick([-2, -1, 1, 3]) }));
        if (stateOf(wins[1]).keysCombine) {
          ADDED_WAKES.push(() => {
            emit('keys-down', { keys: [pick(MODIFIERS)] });
            emit('keys-down', { keys: [] });
          });
        }
        // An input that changes nothing in this state ('unseen') may leave the loop at rest: a cursor
        // move shows only through the spotlight's hole, so not with the spotlight off.
        const WAKES = [
          () => {
            cursor = { x: px(), y: py() };
            mouseUpdate();
            return stateOf(wins[1]).spotlightOn ? 'shown' : 'unseen';
          },
          () => { buttons = { ...buttons, left: !buttons.left }; mouseUpdate(); },
          () => {
            const label = pick(LABELS);
            emit('keys-pressed', { keys: [label] });
            // Joined into chords, a modifier pressed alone makes no chip until it is released.
            return stateOf(wins[1]).keysCombine && MODIFIERS.includes(label) ? 'unseen' : 'shown';
          },
          () => emit('toggle-spotlight'),
          () => emit('clear-annotations'),
          () => mutate('add an arrow', ((a) => (t) => t.addDrawing('arrows', a))(randomArrow())),
          () => mutate('spotlight radius', ((v) => (t) => t.set('spotlightRadius', v))(between(40, 300))),
          () => { note(['resize event']); for (const w of wins) w.dispatchEvent(new w.Event('resize')); },
          async () => {
            const messages = [{ key: 'dim', value: SETTING_VALUES.dim(random) }];
            note(['settings', messages]);
            await postSettings(messages);
          },
          ...(additions ? ADDED_WAKES : []),
        ];
        const shown = (await pick(WAKES)()) !== 'unseen';
        const woke = pending() > 0;
        if (woke) rest.woken++;
        else if (shown) rest.stayedAsleep++;
        advance(16);
        if (!(await frame())) return false;
        advance(16);
        return frame();
      }],
      // Wheel steps in runs, beside a pointer that sometimes moves between them.
      [3, 'wheel', async () => {
        for (let i = 0, n = 1 + Math.floor(random() * 5); i < n; i++) {
          if (random() < 0.3) {
            cursor = { x: px(), y: py() };
            mouseUpdate();
          }
          emit('mouse-wheel', random() < 0.7 ? { dx: 0, dy: pick([-1, 1, 1, 2, -3]) } : { dx: pick([-1, 1, 2]), dy: pick([0, 1]) });
          advance(random() < 0.7 ? between(0, 120) : between(300, 600));
          if (!(await frame())) return false;
        }
        return true;
      }],
      // Modifiers held while keys go down, or pressed and released alone, as the key sampler reports them.
      [3, 'chord', async () => {
        const held = [];
        for (let i = 0, n = Math.floor(random() * 3); i < n; i++) {
          const m = pick(MODIFIERS);
          if (held.indexOf(m) < 0) held.push(m);
          emit('keys-down', { keys: held.slice() });
          emit('keys-pressed', { keys: [m] });
        }
        for (let i = 0, n = Math.floor(random() * 3); i < n; i++) {
          const k = pick(CHORD_KEYS);
          emit('keys-down', { keys: held.concat([k]) });
          emit('keys-pressed', { keys: [k] });
          advance(between(0, 60));
          if (!(await frame())) return false;
          emit('keys-down', { keys: held.slice() });
        }
        emit('keys-down', { keys: [] });
        advance(between(0, 200));
        return frame();
      }],
      // Backspace in a drawing mode takes back the latest drawing, or abandons the one in progress.
      [2, 'undo', async () => {
        const paint = random() < 0.5;
        emit(paint ? 'paint-mode' : 'annotation-mode', true);
        if (random() < 0.3) {
          let x = px();
          let y = py();
          pointer('mousedown', x, y, 0);
          for (let i = 0, n = 1 + Math.floor(random() * 5); i < n; i++) {
            x += Math.round(between(-30, 30));
            y += Math.round(between(-30, 30));
            advance(Math.floor(between(0, 12)));
            pointer('mousemove', x, y, 0);
          }
          if (!(await frame())) return false;
        }
        for (let i = 0, n = 1 + Math.floor(random() * 2); i < n; i++) key('Backspace');
        advance(16);
        if (!(await frame())) return false;
        if (random() < 0.5) pointer('mouseup', cursor.x, cursor.y, 0);
        pointerDown = false;
        emit(paint ? 'paint-mode' : 'annotation-mode', false);
        advance(16);
        return frame();
      }],
      // A drag begun with Shift or Ctrl in either mode: a shape or a straight arrow, sometimes
      // abandoned with Backspace or cut short by the mode's end.
      [4, 'shape', async () => {
        const paint = random() < 0.6;
        const modifiers = pick([{ shift: true }, { ctrl: true }, { shift: true, ctrl: true }]);
        emit(paint ? 'paint-mode' : 'annotation-mode', true);
        const button = pick([0, 0, 2]);
        let x = px();
        let y = py();
        pointer('mousedown', x, y, button, modifiers);
        for (let i = 0, n = Math.floor(random() * 8); i < n; i++) {
          x += Math.round(between(-80, 80));
          y += Math.round(between(-80, 80));
          advance(Math.floor(between(0, 12)));
          pointer('mousemove', x, y, button, modifiers);
          if (random() < 0.5 && !(await frame())) return false;
        }
        const end = random();
        if (end < 0.7) pointer('mouseup', x, y, button, modifiers);
        else if (end < 0.85) key('Backspace');
        emit(paint ? 'paint-mode' : 'annotation-mode', false);
        if (end >= 0.7) pointer('mouseup', x, y, button, modifiers);
        advance(16);
        return frame();
      }],
      // Shapes and straight arrows changed through the test hook, bypassing every handler.
      [3, 'shapeState', async () => {
        const CHANGES = [
          ['add a shape', () => { const k = randomShape(); return (t) => t.addDrawing('shapes', k); }],
          ['add a straight arrow', () => { const a = randomArrow(); return (t) => t.addDrawing('straightArrows', a); }],
          ['remove the oldest shape', () => (t) => { if (t.drawings('shapes').length) t.removeDrawing('shapes', 0); }],
          ['change a shape', () => {
            const f = random();
            const kind = pick(['line', 'rectangle', 'ellipse']);
            const d = between(-30, 30);
            return (t) => {
              const shapes = t.drawings('shapes');
              if (!shapes.length) return;
              const i = Math.floor(f * shapes.length);
              t.replaceDrawing('shapes', i, { ...shapes[i], shape: kind, y2: shapes[i].y2 + d });
            };
          }],
          ['move a straight arrow end', () => {
            const f = random();
            const d = between(-30, 30);
            return (t) => {
              const arrows = t.drawings('straightArrows');
              if (!arrows.length) return;
              const i = Math.floor(f * arrows.length);
              t.replaceDrawing('straightArrows', i, { ...arrows[i], x1: arrows[i].x1 + d });
            };
          }],
          ['set a shape in progress', () => { const k = randomShape(); return (t) => t.startDrawing('shapes', k); }],
          ['set a straight arrow being dragged', () => { const a = randomArrow(); return (t) => t.startDrawing('straightArrows', a); }],
          ['end the shapes in progress', () => (t) => { t.dropCurrent('shapes'); t.dropCurrent('straightArrows'); }],
          ['set paintMaxWidth', () => { const v = between(3, 16); return (t) => t.set('paintMaxWidth', v); }],
        ];
        const [name, make] = pick(CHANGES);
        mutate(name, make());
        advance(16);
        return frame();
      }],
      // A drawing is released, then time passes through its fade, a frame every 100 ms or so.
      [3, 'fade', async () => {
        const mode = random() < 0.5 ? 'paint-mode' : 'annotation-mode';
        emit(mode, true);
        let x = px();
        let y = py();
        pointer('mousedown', x, y, 0);
        for (let i = 0, n = 1 + Math.floor(random() * 6); i < n; i++) {
          x += Math.round(between(-30, 30));
          y += Math.round(between(-30, 30));
          advance(Math.floor(between(0, 12)));
          pointer('mousemove', x, y, 0);
        }
        pointer('mouseup', x, y, 0);
        emit(mode, false);
        if (!(await frame())) return false;
        const wait = stateOf(wins[1]).drawingsFadeS * 1000;
        if (wait > 0) advance(wait - between(0, 100));
        for (let i = 0, n = 4 + Math.floor(random() * 6); i < n; i++) {
          advance(between(40, 160));
          if (!(await frame())) return false;
        }
        return true;
      }],
      // The paint key and the button held while the pointer wanders, or rests, for longer than
      // the fade delay, a frame every 100 ms or so: the stroke's tail fades while it is drawn.
      // Then it is released and time passes through what is left.
      [2, 'trail', async () => {
        const wait = stateOf(wins[1]).drawingsFadeS * 1000;
        emit('paint-mode', true);
        let x = px();
        let y = py();
        pointer('mousedown', x, y, 0);
        for (let held = 0, until = wait + between(200, 900); held < until;) {
          const step = Math.floor(between(60, 160));
          held += step;
          advance(step);
          if (random() < 0.8) {
            x += Math.round(between(-25, 25));
            y += Math.round(between(-25, 25));
            pointer('mousemove', x, y, 0);
          }
          if (!(await frame())) return false;
        }
        pointer('mouseup', x, y, 0);
        emit('paint-mode', false);
        for (let i = 0, n = 3 + Math.floor(random() * 6); i < n; i++) {
          advance(between(40, 200));
          if (!(await frame())) return false;
        }
        return true;
      }],
      // Rare, slow: the surface changes size.
      [0.3, 'resize', async () => {
        view = { width: Math.round(between(0.6, 1) * width), height: Math.round(between(0.6, 1) * height) };
        note(['resize', view]);
        await resizeFrames(view.width, view.height);
        advance(16);
        return frame();
      }],
    ];
    if (!rests) BURSTS.splice(BURSTS.findIndex((entry) => entry[1] === 'rest'), 1);
    if (!additions) for (const name of ['wheel', 'chord', 'undo']) BURSTS.splice(BURSTS.findIndex((entry) => entry[1] === name), 1);
    if (!shapes) for (const name of ['shape', 'shapeState']) BURSTS.splice(BURSTS.findIndex((entry) => entry[1] === name), 1);
    if (!ink) for (const name of ['fade', 'trail']) BURSTS.splice(BURSTS.findIndex((entry) => entry[1] === name), 1);
    const total = BURSTS.reduce((sum, [weight]) => sum + weight, 0);
    const kinds = {};
    for (let b = 0; b < bursts; b++) {
      let r = random() * total;
      let chosen = BURSTS[BURSTS.length - 1];
      for (const entry of BURSTS) {
        r -= entry[0];
        if (r < 0) {
          chosen = entry;
          break;
        }
      }
      kinds[chosen[1]] = (kinds[chosen[1]] || 0) + 1;
      if (!(await chosen[2]())) break;
    }
    await resizeFrames(width, height);
    return {
      framesCompared,
      rest,
      worst,
      kinds,
      seen,
      counts: { reference: { ...wins[0].__glintdeckTestHooks.repaintCounts }, optimised: { ...wins[1].__glintdeckTestHooks.repaintCounts } },
      errors: wins.map((w) => w.__pageErrors || []),
    };
  }

  window.identity = { runScenario, compareCanvases };
})();
