'use strict';
// Loads web/design.js the way a page does, into a fresh global of its own, so that each test starts
// with empty font sets and its own random source.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const assert = require('node:assert/strict');

const SOURCE = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'design.js'), 'utf8');

function loadDesign(pageGlobals = {}) {
  const g = {TextEncoder, TextDecoder, CompressionStream, DecompressionStream, console, ...pageGlobals};
  g.window = g;
  vm.runInNewContext(SOURCE, g, {filename: 'web/design.js'});
  return {VTD: g.VTD, global: g};
}

// Values from the script's own realm compared as JSON data (prototypes differ between realms).
const plain = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
const same = (actual, expected, message) => assert.deepEqual(plain(actual), plain(expected), message);

// Math.random answering from a list: 0 gives the empty base-36 fraction, 0.5 "i", 0.25 "9", 0.75 "r".
function scriptedRandom(global, values) {
  const queue = values.slice();
  vm.runInContext('Math', global).random = () => (queue.length ? queue.shift() : 0.123456789);
}

module.exports = {loadDesign, plain, same, scriptedRandom};
