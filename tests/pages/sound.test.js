'use strict';
// The pages' short sounds (web/sound.js): an audio context lives only while tones play and a second after,
// since the engine shows every live context as a media player. The page's timers, clock and Web Audio are
// stand-ins driven by the test.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'sound.js'), 'utf8');
const BEEP = [0, 0.22, 0.44, 0.66].map((at) => [1046, at, 0.16, 0.22]);  // ends 0.87 s after it starts

// fails: 'construct' (no sound device) or 'tone' (a context that cannot make one); audio: false for an
// engine without Web Audio.
function fakePage({ fails = null, audio = true } = {}) {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const contexts = [];
  const param = { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} };
  class FakeContext {
    constructor() {
      if (fails === 'construct') throw new Error('no device');
      this.opened = now;
      this.closed = false;
      this.tones = [];
      this.destination = {};
      contexts.push(this);
    }
    get currentTime() { return (now - this.opened) / 1000; }
    createOscillator() {
      if (fails === 'tone') throw new Error('cannot');
      const osc = { frequency: {}, connect: (node) => node, start: (t) => { osc.at = t; } };
      osc.stop = (t) => this.tones.push([osc.frequency.value, osc.at, t]);
      return osc;
    }
    createGain() { return { gain: param, connect() {} }; }
    close() { this.closed = true; return Promise.resolve(); }
  }
  const scope = {
    performance: { now: () => now },
    setTimeout: (fn, ms) => { timers.set(nextId, { fn, at: now + ms }); return nextId++; },
    clearTimeout: (id) => { timers.delete(id); }
  };
  if (audio) scope.AudioContext = FakeContext;
  scope.window = scope;
  vm.runInContext(SOURCE, vm.createContext(scope), { filename: 'web/sound.js' });
  return {
    VTS: scope.VTS,
    contexts,
    open: () => contexts.filter((c) => !c.closed),
    // Lets `ms` pass, firing each timer at its time.
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = end;
    }
  };
}

test('a sound opens a context, plays its tones on it and closes it a second after the last one ends', () => {
  const page = fakePage();
  page.VTS.play([[784, 0, 0.6, 0.18], [988, 0.18, 0.6, 0.18], [1175, 0.36, 0.6, 0.18]]);
  const [ctx] = page.contexts;
  assert.deepEqual(ctx.tones.map(([freq, start, stop]) => [freq, start, +stop.toFixed(2)]),
    [[784, 0, 0.65], [988, 0.18, 0.83], [1175, 0.36, 1.01]]);
  page.advance(2000);
  assert.equal(ctx.closed, false, 'closed before a second after the chime (1.01 s)');
  page.advance(20);
  assert.equal(ctx.closed, true);

  // The next sound opens a context of its own, its tones timed from that context's clock.
  page.advance(5000);
  page.VTS.play(BEEP);
  assert.equal(page.contexts.length, 2);
  assert.equal(page.contexts[1].tones[0][1], 0);
});

test('a ring repeating every 1.4 s keeps one context until it stops', () => {
  const page = fakePage();
  for (let beep = 0; beep < 5; beep++) {
    page.VTS.play(BEEP);
    page.advance(1400);
    assert.equal(page.contexts.length, 1, 'a context per beep');
    assert.equal(page.open().length, 1, 'closed between two beeps');
  }
  page.advance(470);  // the last beep ended 0.87 s after it began, a second ago
  assert.equal(page.open().length, 0);
});

test('a page that cannot sound stays silent and holds no context', () => {
  for (const options of [{ audio: false }, { fails: 'construct' }, { fails: 'tone' }]) {
    const page = fakePage(options);
    assert.doesNotThrow(() => page.VTS.play(BEEP));
    assert.equal(page.open().length, 0, JSON.stringify(options));
  }
});
