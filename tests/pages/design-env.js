'use strict';
// Loads web/design.js the way a page does (after the page loop, web/frames.js), into a fresh global of
// its own, so that each test starts with empty font sets and its own random source.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const assert = require('node:assert/strict');

const SOURCES = new Map(['frames.js', 'design.js'].map((name) =>
  [name, fs.readFileSync(path.join(__dirname, '..', '..', 'web', name), 'utf8')]));

function loadScripts(names, pageGlobals) {
  const g = {TextEncoder, TextDecoder, CompressionStream, DecompressionStream, console, ...pageGlobals};
  g.window = g;
  vm.createContext(g);
  for (const name of names) vm.runInContext(SOURCES.get(name), g, {filename: 'web/' + name});
  return g;
}

function loadDesign(pageGlobals = {}) {
  const g = loadScripts(['frames.js', 'design.js'], pageGlobals);
  return {VTD: g.VTD, global: g};
}

// The page loop alone, as a page that shows no design has it.
function loadFrames(pageGlobals = {}) {
  return loadScripts(['frames.js'], pageGlobals).VTL;
}

// Values from the script's own realm compared as JSON data (prototypes differ between realms).
const plain = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
const same = (actual, expected, message) => assert.deepEqual(plain(actual), plain(expected), message);

// Math.random answering from a list: 0 gives the empty base-36 fraction, 0.5 "i", 0.25 "9", 0.75 "r".
function scriptedRandom(global, values) {
  const queue = values.slice();
  vm.runInContext('Math', global).random = () => (queue.length ? queue.shift() : 0.123456789);
}

module.exports = {loadDesign, loadFrames, plain, same, scriptedRandom};
