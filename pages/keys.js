'use strict';
// The keys a shortcut the user chooses can be made of, one row each, for every side that names
// them: the settings page records them, the native side checks and grabs them, the GNOME Shell
// extension grabs them. The build reads the JSON after `var KEYS =` (up to the first line that is
// `};`) into the native side's tables (cmake/page_json.cmake), and gnome-shell-extension/assemble
// copies it into the extension; so the text is plain JSON. A row of `choosable`:
//
//   name    the program's own name of the key, as a combination writes it ("Ctrl+Alt+S")
//   keysym  the X keysym that carries it (letters by their first-level, lower-case symbol), which
//           is also how GNOME's accelerators spell it
//   qt      the Qt key KGlobalAccel is given it as (Qt::Key_…)
//   dom     the KeyboardEvent.code of the key in a page
//   evdev   the Linux input code of the key's position under a US layout (X key code − 8)
//   alone   the key may be a shortcut with no modifier: a global shortcut takes its key from every
//           program, and only these are never typed
//
// `modifiers`, in the order a combination writes them; a modifier's place is also its bit in the
// native side's Modifier (the first 1, the next 2, …), which stays inside the program: the
// `shortcuts` file and every page spell combinations by name. A row:
//
//   name    as a combination writes it
//   cpp     the native side's constant of its bit
//   x11     the X modifier mask it is grabbed with (Alt and Super sit on Mod1 and Mod4 in every
//           common keymap)
//   qt      the Qt keyboard modifier KGlobalAccel is given it as (Qt::…)
//   gnome   how GNOME's accelerators spell it
//   dom     the KeyboardEvent property that is true while it is held in a page
//   typing  typing uses it (capitals, symbols), so a key with only it still takes typing away
//
// typingKeyRefusal is the reason a combination that would take typing away is refused, as the
// native side gives it; the settings page shows it as a sentence.
var KEYS = {
  "modifiers": [
    {"name": "Ctrl", "cpp": "ModControl", "x11": "ControlMask", "qt": "ControlModifier", "gnome": "<Control>", "dom": "ctrlKey"},
    {"name": "Alt", "cpp": "ModAlt", "x11": "Mod1Mask", "qt": "AltModifier", "gnome": "<Alt>", "dom": "altKey"},
    {"name": "Shift", "cpp": "ModShift", "x11": "ShiftMask", "qt": "ShiftModifier", "gnome": "<Shift>", "dom": "shiftKey", "typing": true},
    {"name": "Super", "cpp": "ModSuper", "x11": "Mod4Mask", "qt": "MetaModifier", "gnome": "<Super>", "dom": "metaKey"}
  ],
  "typingKeyRefusal": "a key alone must be F1–F12 or carry Ctrl, Alt or Super",
  "choosable": [
    {"name": "F1", "keysym": "F1", "qt": "Key_F1", "dom": "F1", "evdev": 59, "alone": true},
    {"name": "F2", "keysym": "F2", "qt": "Key_F2", "dom": "F2", "evdev": 60, "alone": true},
    {"name": "F3", "keysym": "F3", "qt": "Key_F3", "dom": "F3", "evdev": 61, "alone": true},
    {"name": "F4", "keysym": "F4", "qt": "Key_F4", "dom": "F4", "evdev": 62, "alone": true},
    {"name": "F5", "keysym": "F5", "qt": "Key_F5", "dom": "F5", "evdev": 63, "alone": true},
    {"name": "F6", "keysym": "F6", "qt": "Key_F6", "dom": "F6", "evdev": 64, "alone": true},
    {"name": "F7", "keysym": "F7", "qt": "Key_F7", "dom": "F7", "evdev": 65, "alone": true},
    {"name": "F8", "keysym": "F8", "qt": "Key_F8", "dom": "F8", "evdev": 66, "alone": true},
    {"name": "F9", "keysym": "F9", "qt": "Key_F9", "dom": "F9", "evdev": 67, "alone": true},
    {"name": "F10", "keysym": "F10", "qt": "Key_F10", "dom": "F10", "evdev": 68, "alone": true},
    {"name": "F11", "keysym": "F11", "qt": "Key_F11", "dom": "F11", "evdev": 87, "alone": true},
    {"name": "F12", "keysym": "F12", "qt": "Key_F12", "dom": "F12", "evdev": 88, "alone": true},
    {"name": "A", "keysym": "a", "qt": "Key_A", "dom": "KeyA", "evdev": 30},
    {"name": "B", "keysym": "b", "qt": "Key_B", "dom": "KeyB", "evdev": 48},
    {"name": "C", "keysym": "c", "qt": "Key_C", "dom": "KeyC", "evdev": 46},
    {"name": "D", "keysym": "d", "qt": "Key_D", "dom": "KeyD", "evdev": 32},
    {"name": "E", "keysym": "e", "qt": "Key_E", "dom": "KeyE", "evdev": 18},
    {"name": "F", "keysym": "f", "qt": "Key_F", "dom": "KeyF", "evdev": 33},
    {"name": "G", "keysym": "g", "qt": "Key_G", "dom": "KeyG", "evdev": 34},
    {"name": "H", "keysym": "h", "qt": "Key_H", "dom": "KeyH", "evdev": 35},
    {"name": "I", "keysym": "i", "qt": "Key_I", "dom": "KeyI", "evdev": 23},
    {"name": "J", "keysym": "j", "qt": "Key_J", "dom": "KeyJ", "evdev": 36},
    {"name": "K", "keysym": "k", "qt": "Key_K", "dom": "KeyK", "evdev": 37},
    {"name": "L", "keysym": "l", "qt": "Key_L", "dom": "KeyL", "evdev": 38},
    {"name": "M", "keysym": "m", "qt": "Key_M", "dom": "KeyM", "evdev": 50},
    {"name": "N", "keysym": "n", "qt": "Key_N", "dom": "KeyN", "evdev": 49},
    {"name": "O", "keysym": "o", "qt": "Key_O", "dom": "KeyO", "evdev": 24},
    {"name": "P", "keysym": "p", "qt": "Key_P", "dom": "KeyP", "evdev": 25},
    {"name": "Q", "keysym": "q", "qt": "Key_Q", "dom": "KeyQ", "evdev": 16},
    {"name": "R", "keysym": "r", "qt": "Key_R", "dom": "KeyR", "evdev": 19},
    {"name": "S", "keysym": "s", "qt": "Key_S", "dom": "KeyS", "evdev": 31},
    {"name": "T", "keysym": "t", "qt": "Key_T", "dom": "KeyT", "evdev": 20},
    {"name": "U", "keysym": "u", "qt": "Key_U", "dom": "KeyU", "evdev": 22},
    {"name": "V", "keysym": "v", "qt": "Key_V", "dom": "KeyV", "evdev": 47},
    {"name": "W", "keysym": "w", "qt": "Key_W", "dom": "KeyW", "evdev": 17},
    {"name": "X", "keysym": "x", "qt": "Key_X", "dom": "KeyX", "evdev": 45},
    {"name": "Y", "keysym": "y", "qt": "Key_Y", "dom": "KeyY", "evdev": 21},
    {"name": "Z", "keysym": "z", "qt": "Key_Z", "dom": "KeyZ", "evdev": 44},
    {"name": "0", "keysym": "0", "qt": "Key_0", "dom": "Digit0", "evdev": 11},
    {"name": "1", "keysym": "1", "qt": "Key_1", "dom": "Digit1", "evdev": 2},
    {"name": "2", "keysym": "2", "qt": "Key_2", "dom": "Digit2", "evdev": 3},
    {"name": "3", "keysym": "3", "qt": "Key_3", "dom": "Digit3", "evdev": 4},
    {"name": "4", "keysym": "4", "qt": "Key_4", "dom": "Digit4", "evdev": 5},
    {"name": "5", "keysym": "5", "qt": "Key_5", "dom": "Digit5", "evdev": 6},
    {"name": "6", "keysym": "6", "qt": "Key_6", "dom": "Digit6", "evdev": 7},
    {"name": "7", "keysym": "7", "qt": "Key_7", "dom": "Digit7", "evdev": 8},
    {"name": "8", "keysym": "8", "qt": "Key_8", "dom": "Digit8", "evdev": 9},
    {"name": "9", "keysym": "9", "qt": "Key_9", "dom": "Digit9", "evdev": 10},
    {"name": "Space", "keysym": "space", "qt": "Key_Space", "dom": "Space", "evdev": 57},
    {"name": "Tab", "keysym": "Tab", "qt": "Key_Tab", "dom": "Tab", "evdev": 15},
    {"name": "Insert", "keysym": "Insert", "qt": "Key_Insert", "dom": "Insert", "evdev": 110},
    {"name": "Delete", "keysym": "Delete", "qt": "Key_Delete", "dom": "Delete", "evdev": 111},
    {"name": "Home", "keysym": "Home", "qt": "Key_Home", "dom": "Home", "evdev": 102},
    {"name": "End", "keysym": "End", "qt": "Key_End", "dom": "End", "evdev": 107},
    {"name": "PageUp", "keysym": "Page_Up", "qt": "Key_PageUp", "dom": "PageUp", "evdev": 104},
    {"name": "PageDown", "keysym": "Page_Down", "qt": "Key_PageDown", "dom": "PageDown", "evdev": 109},
    {"name": "Up", "keysym": "Up", "qt": "Key_Up", "dom": "ArrowUp", "evdev": 103},
    {"name": "Down", "keysym": "Down", "qt": "Key_Down", "dom": "ArrowDown", "evdev": 108},
    {"name": "Left", "keysym": "Left", "qt": "Key_Left", "dom": "ArrowLeft", "evdev": 105},
    {"name": "Right", "keysym": "Right", "qt": "Key_Right", "dom": "ArrowRight", "evdev": 106},
    {"name": "Pause", "keysym": "Pause", "qt": "Key_Pause", "dom": "Pause", "evdev": 119},
    {"name": "Print", "keysym": "Print", "qt": "Key_Print", "dom": "PrintScreen", "evdev": 99},
    {"name": "ScrollLock", "keysym": "Scroll_Lock", "qt": "Key_ScrollLock", "dom": "ScrollLock", "evdev": 70},
    {"name": "Enter", "keysym": "Return", "qt": "Key_Return", "dom": "Enter", "evdev": 28},
    {"name": "Menu", "keysym": "Menu", "qt": "Key_Menu", "dom": "ContextMenu", "evdev": 127},
    {"name": "Comma", "keysym": "comma", "qt": "Key_Comma", "dom": "Comma", "evdev": 51},
    {"name": "Period", "keysym": "period", "qt": "Key_Period", "dom": "Period", "evdev": 52}
  ]
};
KEYS.modifiers.forEach(Object.freeze);
Object.freeze(KEYS.modifiers);
KEYS.choosable.forEach(Object.freeze);
Object.freeze(KEYS.choosable);
Object.freeze(KEYS);
