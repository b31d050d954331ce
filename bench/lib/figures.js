'use strict';
// Figures the benchmarks hand to the closing summary of `make bench` (bench/summary.js): one JSON
// file per benchmark in build/bench-figures, written when it finishes.
const fs = require('node:fs');
const path = require('node:path');

const DIR = path.join(__dirname, '..', '..', 'build', 'bench-figures');

function saveFigures(name, figures) {
  fs.mkdirSync(DIR, { recursive: true });
  fs.writeFileSync(path.join(DIR, `${name}.json`), JSON.stringify(figures, null, 2));
}

function loadFigures(name) {
  try {
    return JSON.parse(fs.readFileSync(path.join(DIR, `${name}.json`), 'utf8'));
  } catch {
    return null;
  }
}

function clearFigures() {
  fs.rmSync(DIR, { recursive: true, force: true });
}

module.exports = { saveFigures, loadFigures, clearFigures, DIR };
