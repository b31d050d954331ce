'use strict';
// One row per tuning value of the settings page, read by both pages (and by nothing else yet, so
// the array after the equals sign below stays plain JSON, up to its closing semicolon, for any
// other reader):
//   key        the settings message's key, the control's id and the kept file's key
//   type       "range" (slider), "color", "switch" (check box) or "choice" (drop-down)
//   default    as the control holds it: a number, a colour text, a boolean or a choice's value
//   min, max, step / choices [[value, label], ...]
//   unit       the read-out's: "px", "%", or "ms" shown in seconds; none without a read-out
//   label, tab, section   the row's text and where it goes: the panel and the marker in it
//   kept       whether "Remember these settings" keeps it
//   state      where the overlay keeps it: field path, divided by `divisor`, a choice `asNumber`
//   postAtLoad the order in which the first ten post at every load; the others (the additions)
//              post only once changed or on a later load
//   lenient    the first ten's message conversions (any text parsed, nothing clamped); the others
//              take only values of their own type and range
// Rows are shown in this order within their section.
var SETTINGS_SCHEMA = [
  {"key": "radius", "type": "range", "default": 130, "min": 40, "max": 300, "step": 1, "unit": "px",
   "label": "Circle radius", "tab": "spotlight", "section": "appearance", "kept": true,
   "state": {"field": "spotlightRadius"}, "postAtLoad": 1, "lenient": true},
  {"key": "dim", "type": "range", "default": 55, "min": 0, "max": 100, "step": 1, "unit": "%",
   "label": "Dim opacity", "tab": "spotlight", "section": "appearance", "kept": true,
   "state": {"field": "dimAlpha", "divisor": 100}, "postAtLoad": 2, "lenient": true},
  {"key": "blur", "type": "range", "default": 30, "min": 0, "max": 100, "step": 1, "unit": "%",
   "label": "Edge softness", "tab": "spotlight", "section": "appearance", "kept": true,
   "state": {"field": "edgeBlur", "divisor": 100}, "postAtLoad": 3, "lenient": true},
  {"key": "leftColor", "type": "color", "default": "#ff3da7",
   "label": "Left click color", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickColors.left"}, "postAtLoad": 4, "lenient": true},
  {"key": "rightColor", "type": "color", "default": "#4cc2ff",
   "label": "Right click color", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickColors.right"}, "postAtLoad": 5, "lenient": true},
  {"key": "clickMiddle", "type": "switch", "default": false,
   "label": "Pulse middle clicks", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickMiddle"}},
  {"key": "clickColorMiddle", "type": "color", "default": "#ffd23d",
   "label": "Middle click color", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickColors.middle"}},
  {"key": "clickSize", "type": "range", "default": 100, "min": 40, "max": 200, "step": 1, "unit": "px",
   "label": "Pulse max size", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickMaxSize"}, "postAtLoad": 6, "lenient": true},
  {"key": "showWheel", "type": "switch", "default": false,
   "label": "Show wheel turns", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "showWheel"}},
  {"key": "clickModifiers", "type": "switch", "default": false,
   "label": "Show modifiers at clicks", "tab": "clicks", "section": "clickVisualization", "kept": true,
   "state": {"field": "clickModifiers"}},
  {"key": "paintWidth", "type": "range", "default": 8, "min": 3, "max": 16, "step": 1, "unit": "px",
   "label": "Độ dày tối đa", "tab": "clicks", "section": "paint", "kept": true,
   "state": {"field": "paintMaxWidth"}, "postAtLoad": 10, "lenient": true},
  {"key": "drawingsFade", "type": "choice", "default": "0",
   "choices": [["0", "Off"], ["1", "1 s"], ["2", "2 s"], ["3", "3 s"], ["4", "4 s"], ["5", "5 s"],
               ["6", "6 s"], ["7", "7 s"], ["8", "8 s"], ["9", "9 s"], ["10", "10 s"]],
   "label": "Drawings fade after", "tab": "clicks", "section": "paint", "kept": true,
   "state": {"field": "drawingsFadeS", "asNumber": true}},
  {"key": "keysOn", "type": "switch", "default": true,
   "label": "Show keystrokes", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "keysOn"}, "postAtLoad": 7, "lenient": true},
  {"key": "keysFade", "type": "range", "default": 2000, "min": 500, "max": 5000, "step": 1, "unit": "ms",
   "label": "Fade after", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "keyFadeMs"}, "postAtLoad": 8, "lenient": true},
  {"key": "keysPos", "type": "choice", "default": "bottom", "choices": [["bottom", "Bottom"], ["top", "Top"]],
   "label": "Position", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "keysPos"}, "postAtLoad": 9, "lenient": true},
  {"key": "keysCombine", "type": "switch", "default": false,
   "label": "Combine shortcuts into one chip", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "keysCombine"}},
  {"key": "clicksAsKeys", "type": "switch", "default": false,
   "label": "Show clicks among keystrokes", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "clicksAsKeys"}},
  {"key": "chipSize", "type": "range", "default": 100, "min": 50, "max": 200, "step": 1, "unit": "%",
   "label": "Chip size", "tab": "keys", "section": "keystrokeDisplay", "kept": true,
   "state": {"field": "chipScale", "divisor": 100}}
];
