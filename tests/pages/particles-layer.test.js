'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadEngine } = require('./render-helpers.js');

const { hooks } = loadEngine();

// A 2D context that counts what is drawn, and a canvas of a given displayed size.
function fakeCanvas(width, height) {
  const drawn = { discs: 0, lines: 0, rings: 0, clears: 0 };
  let pending = null;
  const ctx = {
    fillStyle: '', strokeStyle: '', globalAlpha: 1, lineWidth: 1, shadowBlur: 0, shadowColor: '',
    clearRect() { drawn.clears++; },
    beginPath() { pending = null; },
    arc() { pending = 'arc'; },
    moveTo() {},
    lineTo() { pending = 'line'; },
    fill() { if (pending === 'arc') drawn.discs++; },
    stroke() { if (pending === 'arc') drawn.rings++; else if (pending === 'line') drawn.lines++; }
  };
  return { clientWidth: width, clientHeight: height, width: 300, height: 150, getContext: () => ctx, drawn };
}

function background(fields) {
  return Object.assign({ anim: 'stars', amount: 0.5, speed: 1, animColor: '#ffffff' }, fields);
}

function withRatio(ratio, fn) {
  const before = globalThis.devicePixelRatio;
  if (ratio === undefined) delete globalThis.devicePixelRatio;
  else globalThis.devicePixelRatio = ratio;
  try {
    return fn();
  } finally {
    globalThis.devicePixelRatio = before;
  }
}

test('particle counts follow the area in device pixels and the amount, capped at 600', () => {
  const rows = [
    { ratio: 1, amount: 0.5, kind: 'stars', count: 138, size: [1920, 1080] },
    { ratio: 2, amount: 0.5, kind: 'stars', count: 553, size: [3840, 2160] },
    { ratio: 2, amount: 1, kind: 'stars', count: 600, size: [3840, 2160] },
    { ratio: 3, amount: 0.5, kind: 'stars', count: 553, size: [3840, 2160] },
    { ratio: undefined, amount: 0.5, kind: 'stars', count: 138, size: [1920, 1080] },
    { ratio: 1, amount: 1, kind: 'bokeh', count: 18, size: [1920, 1080] }
  ];
  for (const row of rows) {
    const canvas = fakeCanvas(1920, 1080);
    const layer = withRatio(row.ratio, () => hooks.particles(canvas, background({ anim: row.kind, amount: row.amount })));
    layer.draw(16);
    assert.deepStrictEqual([canvas.width, canvas.height], row.size, JSON.stringify(row));
    assert.strictEqual(canvas.drawn.discs, row.count, JSON.stringify(row));
  }
});

test('a layer of zero size gets a 1 by 1 canvas and no particles', () => {
  const canvas = fakeCanvas(0, 0);
  withRatio(1, () => hooks.particles(canvas, background({})).draw(16));
  assert.deepStrictEqual([canvas.width, canvas.height, canvas.drawn.discs], [1, 1, 0]);
});

test('every change of the displayed size scatters a new set, counted for the new size', () => {
  const observers = [];
  globalThis.ResizeObserver = class {
    constructor(cb) { this.cb = cb; this.on = true; observers.push(this); }
    observe() {}
    disconnect() { this.on = false; }
  };
  try {
    const canvas = fakeCanvas(1920, 1080);
    const layer = withRatio(1, () => hooks.particles(canvas, background({})));
    canvas.clientWidth = 960;
    withRatio(1, () => observers[0].cb());
    layer.draw(16);
    assert.strictEqual(canvas.drawn.discs, 69);
    layer.stop();
    assert.strictEqual(observers[0].on, false, 'stop ends the size watching');
  } finally {
    delete globalThis.ResizeObserver;
  }
});

const field = { W: 1000, H: 500, ratio: 1 };
const ctx = fakeCanvas(1, 1).getContext();

test('stars twinkle in place; bokeh drifts and wraps, never leaving the view', () => {
  const star = hooks.spawnParticle({}, 'stars', field, true);
  const [x, y] = [star.x, star.y];
  for (let i = 0; i < 500; i++) assert.strictEqual(hooks.stepParticle(ctx, star, 'stars', field, 6), false);
  assert.deepStrictEqual([star.x, star.y], [x, y]);

  for (let n = 0; n < 50; n++) {
    const bokeh = hooks.spawnParticle({}, 'bokeh', field, true);
    for (let i = 0; i < 400; i++) {
      assert.strictEqual(hooks.stepParticle(ctx, bokeh, 'bokeh', field, 50), false);
      assert.ok(bokeh.x >= -bokeh.r - 1e-9 && bokeh.x <= field.W + bokeh.r + 1e-9, 'x ' + bokeh.x);
      assert.ok(bokeh.y >= -bokeh.r - 1e-9 && bokeh.y <= field.H + bokeh.r + 1e-9, 'y ' + bokeh.y);
    }
  }
});

test('a raindrop below the view reappears above the top, up to 1.2 widths across', () => {
  let widest = 0;
  for (let n = 0; n < 400; n++) {
    const drop = hooks.spawnParticle({}, 'rain', field, true);
    drop.y = field.H + 19;
    assert.strictEqual(hooks.stepParticle(ctx, drop, 'rain', field, 1), true);
    hooks.respawnAtEdge(drop, 'rain', field);
    assert.strictEqual(drop.y, -20);
    assert.ok(drop.x >= 0 && drop.x <= 1.2 * field.W);
    widest = Math.max(widest, drop.x);
  }
  assert.ok(widest > field.W, 'some drops enter right of the view');
});

test('bubbles leave at the top and come back below the bottom', () => {
  const bubble = hooks.spawnParticle({}, 'bubbles', field, true);
  bubble.y = -19;
  bubble.v = 1;
  assert.strictEqual(hooks.stepParticle(ctx, bubble, 'bubbles', field, 2), true);
  hooks.respawnAtEdge(bubble, 'bubbles', field);
  assert.strictEqual(bubble.y, field.H + 20);
});

test('a snowflake past H + 10 returns above the top; a firefly that strays is placed anywhere inside at once', () => {
  const flake = hooks.spawnParticle({}, 'snow', field, true);
  flake.y = field.H + 9;
  flake.v = 0.5;
  assert.strictEqual(hooks.stepParticle(ctx, flake, 'snow', field, 1), false, 'still within H + 10');
  assert.strictEqual(hooks.stepParticle(ctx, flake, 'snow', field, 2), true);
  hooks.respawnAtEdge(flake, 'snow', field);
  assert.ok(flake.y === -20 && flake.x >= 0 && flake.x <= field.W);

  for (const [x, y] of [[-1, 250], [field.W + 1, 250], [500, -1], [500, field.H + 1]]) {
    const fly = hooks.spawnParticle({}, 'fireflies', field, true);
    Object.assign(fly, { x, y, v: 0 });
    assert.strictEqual(hooks.stepParticle(ctx, fly, 'fireflies', field, 1), false, 'it never leaves');
    assert.ok(fly.x >= 0 && fly.x <= field.W && fly.y >= 0 && fly.y <= field.H, JSON.stringify([x, y, fly.x, fly.y]));
  }
});

test('a 100 ms step moves a snowflake down by 5.988 times its speed, scaled by the design\'s speed', (t) => {
  t.mock.method(Math, 'random', () => 0.5);   // every flake: v = 0.65, x and y mid-view
  for (const speed of [1, 4]) {
    const canvas = fakeCanvas(1000, 1000);
    const layer = withRatio(1, () => hooks.particles(canvas, background({ anim: 'snow', amount: 0.05, speed })));
    const ys = [];
    canvas.getContext().arc = (x, y) => { ys.push(y); };
    layer.draw(0);
    layer.draw(100);
    const half = ys.length / 2;
    assert.ok(half >= 1);
    for (let i = 0; i < half; i++) assert.ok(Math.abs(ys[half + i] - ys[i] - 0.65 * 5.988 * speed) < 1e-3);
  }
});
