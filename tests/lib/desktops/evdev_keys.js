'use strict';
// The one key vocabulary of the Wayland desktops' rigs: a key's name to its evdev code, the code
// both Mutter's remote-desktop input and KWin's fake-input protocol take. A test names keys only
// by these names, whatever desktop it drives.
const EVDEV_KEYS = {
  Escape: 1, Backspace: 14, Return: 28, a: 30, s: 31, d: 32, b: 48,
  Control: 29, Shift: 42, Alt: 56, Super: 125,
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64,
};
const BUTTON_CODES = { left: 0x110, right: 0x111, middle: 0x112 };

function evdevKey(name) {
  const code = EVDEV_KEYS[name];
  if (code === undefined) throw new Error(`no evdev code known for ${name}`);
  return code;
}

module.exports = { EVDEV_KEYS, BUTTON_CODES, evdevKey };
