'use strict';
// The frame rules every page loop follows: half-pixel steps for moving values, sleeping until the next
// change, and nothing pending while the page is hidden. The page's clocks, timers, animation frames and
// visibility are stand-ins driven by the test.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFrames } = require('./design-env.js');

const START = Date.UTC(2026, 0, 5, 9, 41, 27, 500);

function fakePage() {
  let wall = START;
  let perf = 1000;
  let nextId = 1;
  const timers = new Map();
  const frames = new Map();
  const listeners = [];
  const document = {
    visibilityState: 'visible',
    addEventListener: (type, fn) => { if (type === 'visibilitychange') listeners.push(fn); }
  };
  class PageDate extends Date {
    constructor(...args) { if (args.length) super(...args); else super(wall); }
    static now() { return wall; }
  }
  const globals = {
    Date: PageDate, document, performance: { now: () => perf },
    setTimeout: (fn, ms) => { timers.set(nextId, { fn, at: perf + ms }); return nextId++; },
    clearTimeout: (id) => { timers.delete(id); },
    requestAnimationFrame: (fn) => { frames.set(nextId, fn); return nextId++; },
    cancelAnimationFrame: (id) => { frames.delete(id); }
  };
  return {
    globals, timers, frames,
    get wall() { return wall; },
    // Lets `ms` pass, firing each timer at its time.
    advance(ms) {
      const end = perf + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        wall += due[1].at - perf;
        perf = due[1].at;
        timers.delete(due[0]);
        due[1].fn();
      }
      wall += end - perf;
      perf = end;
    },
    // One animation frame: runs the callbacks requested before it.
    frame() {
      const pending = [...frames.values()];
      frames.clear();
      pending.forEach((fn) => fn(perf));
    },
    setHidden(hidden) {
      document.visibilityState = hidden ? 'hidden' : 'visible';
      listeners.forEach((fn) => fn());
    }
  };
}

test('a moving value is written only once its drawing moved half a device pixel, and falls due then', () => {
  const { step, sweep } = loadFrames();
  // the minute hand of a 300 px dial: its tip, 74 of the dial's 200 units out, spans 1.94 px per degree
  const minuteStep = step(300 * 74 / 200 * Math.PI / 180);
  const minuteRate = 6 / 60000;   // degrees per millisecond
  assert.ok(Math.abs(minuteStep - 0.258) < 0.001, String(minuteStep));
  // a minute bar 600 px long: half a pixel is 1/1200 of the minute, so a write every 50 ms
  const barStep = step(600);
  const rows = [
    { name: 'never written', last: null, value: 63.2, step: minuteStep, rate: minuteRate, write: true, wait: minuteStep / minuteRate },
    { name: 'moved less than a step', last: 63.2, value: 63.3, step: minuteStep, rate: minuteRate, write: false, wait: (63.2 + minuteStep - 63.3) / minuteRate },
    { name: 'moved a step', last: 63.2, value: 63.2 + minuteStep, step: minuteStep, rate: minuteRate, write: true, wait: minuteStep / minuteRate },
    { name: 'round past 360', last: 359.9, value: 0.05, step: minuteStep, rate: minuteRate, write: true, wait: minuteStep / minuteRate },
    { name: 'minute bar, a quarter pixel on', last: 0.5, value: 0.5 + barStep / 2, step: barStep, rate: 1 / 60000, write: false, wait: 25 },
    { name: 'minute bar, half a pixel on', last: 0.5, value: 0.5 + barStep, step: barStep, rate: 1 / 60000, write: true, wait: 50 },
    { name: 'a value that does not move', last: 3, value: 3, step: 0.1, rate: 0, write: false, wait: Infinity },
    { name: 'a part of no size', last: 3, value: 4, step: step(0), rate: 1, write: false, wait: Infinity }
  ];
  for (const row of rows) {
    const move = sweep(row.last, row.value, row.step, row.rate, START);
    assert.equal(move.write, row.write, row.name);
    if (row.wait === Infinity) assert.equal(move.due, Infinity, row.name);
    else assert.ok(Math.abs(move.due - START - row.wait) < 1e-3, row.name + ': ' + (move.due - START));
  }
});

test('the loop sleeps on a timer until the next change and asks for frames only for changes due within one', () => {
  const page = fakePage();
  const VTL = loadFrames(page.globals);
  const runs = [];
  let next = (wall) => Math.floor(wall / 1000) * 1000 + 1000;   // a static design: the next second
  const loop = VTL.loop((time) => { runs.push(page.wall); return next(page.wall); });
  loop.wake();
  assert.equal(page.frames.size, 1, 'a wake runs at the next frame');
  page.frame();
  assert.deepEqual(runs, [START]);
  assert.equal(page.frames.size, 0, 'nothing moves: no frame is requested');
  assert.deepEqual([...page.timers.values()].map((t) => t.at - 1000), [500], 'a timer for the next second');
  page.advance(499);
  assert.equal(runs.length, 1, 'asleep until then');
  page.advance(1);
  assert.deepEqual(runs, [START, START + 500]);

  next = (wall) => wall + 10;   // a part that moves a step every 10 ms: every animation frame
  page.advance(1000);
  assert.equal(page.frames.size, 1);
  assert.equal(page.timers.size, 0);
  next = () => null;   // nothing left to draw
  page.frame();
  assert.equal(page.frames.size + page.timers.size, 0, 'the loop ends');
});

test('a hidden page has nothing pending; shown again it runs at once with the current time', () => {
  const page = fakePage();
  const VTL = loadFrames(page.globals);
  const runs = [];
  const calls = [];
  const loop = VTL.loop(() => { runs.push(page.wall); return page.wall + 300; },
    { hide: () => calls.push('hide'), show: () => calls.push('show') });
  loop.wake();
  page.frame();
  assert.equal(page.timers.size, 1);
  page.setHidden(true);
  assert.equal(page.timers.size + page.frames.size, 0, 'no timer and no frame while hidden');
  loop.wake();
  page.advance(60000);
  assert.equal(page.timers.size + page.frames.size, 0, 'a wake while hidden waits for the page to show');
  assert.equal(runs.length, 1);
  page.setHidden(false);
  assert.deepEqual(calls, ['hide', 'show']);
  assert.deepEqual(runs, [START, START + 60000], 'drawn at once on showing, at the current time');
  assert.equal(page.timers.size, 1, 'and asleep again until its next change');

  loop.stop();
  page.setHidden(true);
  page.setHidden(false);
  assert.equal(runs.length, 2, 'a stopped loop stays stopped when the page shows again');
});
