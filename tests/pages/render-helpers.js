'use strict';
// Loads the design engine into this test process with its internal hooks exposed, plus small
// stand-ins for the browser's storage and network.
const path = require('node:path');

function loadEngine() {
  globalThis.__vtdTestHooks = {};
  require(path.join(__dirname, '..', '..', 'web', 'frames.js'));
  require(path.join(__dirname, '..', '..', 'web', 'design.js'));
  return { VTD: globalThis.VTD, hooks: globalThis.__vtdTestHooks };
}

function memoryStorage(initial) {
  const items = new Map(Object.entries(initial || {}));
  return {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => { items.set(k, String(v)); },
    removeItem: (k) => { items.delete(k); },
    items
  };
}

// A fetch double: `answer(url)` returns a JSON-able body, a number (an HTTP status) or throws.
function fakeFetch(answer) {
  const calls = [];
  const fetch = (url) => {
    calls.push(url);
    return new Promise((resolve, reject) => {
      let body;
      try {
        body = answer(url);
      } catch (e) {
        reject(e);
        return;
      }
      if (typeof body === 'number') resolve({ ok: false, status: body, json: () => Promise.resolve({}) });
      else resolve({ ok: true, status: 200, json: () => Promise.resolve(body) });
    });
  };
  fetch.calls = calls;
  return fetch;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

module.exports = { loadEngine, memoryStorage, fakeFetch, settle };
