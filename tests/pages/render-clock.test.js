'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadEngine } = require('./render-helpers.js');

const { VTD, hooks } = loadEngine();

function clock(fields) {
  return Object.assign({ d: new Date(0), h: 0, m: 0, s: 0, ms: 0, Y: 2024, M: 0, D: 1, wd: 1 }, fields);
}

test('bars fill by the elapsed part of their span', () => {
  const rows = [
    { unit: 'week', c: { wd: 0, h: 12 }, pct: '92.86' },
    { unit: 'week', c: { wd: 1, h: 0 }, pct: '0.00' },
    { unit: 'month', c: { Y: 2024, M: 1, D: 15 }, pct: '48.28' },
    { unit: 'year', c: { Y: 2024, M: 6, D: 1 }, pct: '49.73' },
    { unit: 'year', c: { Y: 2023, M: 11, D: 31, h: 12 }, pct: '99.86' },
    { unit: 'minute', c: { s: 0 }, pct: '0.00' },
    { unit: 'minute', c: { s: 30, ms: 500 }, pct: '50.83' },
    { unit: 'hour', c: { m: 45 }, pct: '75.00' },
    { unit: 'day', c: { h: 18 }, pct: '75.00' },
    { unit: 'decade', c: { h: 18 }, pct: '0.00' }
  ];
  for (const row of rows) {
    assert.strictEqual((100 * hooks.progress(row.unit, clock(row.c))).toFixed(2), row.pct, JSON.stringify(row));
  }
});

test('the clock of a zone is read from the instant, not from the computer\'s zone', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 2, 7, 23, 30, 15, 250) });
  const tokyo = VTD.now('Asia/Tokyo');
  assert.deepStrictEqual(
    { h: tokyo.h, m: tokyo.m, s: tokyo.s, ms: tokyo.ms, Y: tokyo.Y, M: tokyo.M, D: tokyo.D, wd: tokyo.wd },
    { h: 8, m: 30, s: 15, ms: 250, Y: 2025, M: 2, D: 8, wd: 6 });
  assert.strictEqual(VTD.now('America/New_York').h, 18);
  t.mock.timers.reset();
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 0, 1, 0, 5) });
  assert.strictEqual(VTD.now('UTC').h, 0, 'midnight is hour 0, never 24');
});

test('time texts follow the hour cycle, padding, separator and layout', () => {
  const el = (f) => Object.assign({ fmt: 'hm', sep: ':', pad: true, blink: false }, f);
  const rows = [
    { el: el({ sep: '.', pad: false }), c: { h: 9, m: 5 }, h24: false, out: '9.05' },
    { el: el({ sep: '.' }), c: { h: 9, m: 5 }, h24: false, out: '09.05' },
    { el: el({ sep: '.' }), c: { h: 0, m: 30 }, h24: false, out: '12.30' },
    { el: el({ pad: false }), c: { h: 21, m: 5 }, h24: false, out: '9:05' },
    { el: el({ pad: false }), c: { h: 21, m: 5 }, h24: true, out: '21:05' },
    { el: el({ fmt: 'hms', sep: '' }), c: { h: 7, m: 8, s: 9 }, h24: true, out: '070809' },
    { el: el({ fmt: 'h' }), c: { h: 7, m: 8 }, h24: true, out: '07' },
    { el: el({ fmt: 'm' }), c: { h: 7, m: 8 }, h24: true, out: '08' },
    { el: el({ fmt: 'stack' }), c: { h: 7, m: 8 }, h24: true, out: '<span class="stk">07</span><span class="stk">08</span>' }
  ];
  for (const row of rows) {
    assert.strictEqual(hooks.timeMarkup(row.el, clock(row.c), row.h24, true), row.out, JSON.stringify(row));
  }
});

test('a blinking separator is dimmed while the blink state is off; layouts without one never blink', () => {
  const c = clock({ h: 10, m: 4 });
  const blink = { fmt: 'hm', sep: ':', pad: true, blink: true };
  assert.strictEqual(hooks.timeMarkup(blink, c, true, false), '10<span class="bl" style="--bo:.15">:</span>04');
  assert.strictEqual(hooks.timeMarkup(blink, c, true, true), '10:04');
  for (const fmt of ['stack', 'h', 'm']) {
    assert.doesNotMatch(hooks.timeMarkup(Object.assign({}, blink, { fmt }), c, true, false), /class="bl"/);
  }
});

test('date texts use the view\'s zone and locale', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 2, 7, 20, 0) });
  const kiritimati = VTD.now('Pacific/Kiritimati');   // UTC+14: already the next day
  const opts = { locale: 'en-US', tz: 'Pacific/Kiritimati' };
  assert.strictEqual(hooks.dateText('iso', kiritimati, opts), '2025-03-08');
  assert.strictEqual(hooks.dateText('full', kiritimati, opts), 'Saturday, March 8');
  assert.strictEqual(hooks.dateText('num', kiritimati, opts), '03/08/2025');
  assert.strictEqual(hooks.dateText('md', kiritimati, { locale: 'ko-KR', tz: 'Pacific/Kiritimati' }), '3월 8일');
});

test('the day period comes from the formatter, with AM and PM when it gives none', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 2, 7, 15, 0) });
  const c = VTD.now('UTC');
  assert.strictEqual(hooks.dayPeriod(c, { locale: 'en-US', tz: 'UTC' }), 'PM');
  assert.strictEqual(hooks.dayPeriod(c, { locale: 'en-US', tz: 'Asia/Seoul' }), 'AM', 'in the view\'s zone');
  assert.strictEqual(hooks.dayPeriod(c, { locale: 'not a locale!', tz: 'UTC' }), 'PM');
  assert.strictEqual(hooks.dayPeriod(clock({ h: 3 }), { locale: 'not a locale!', tz: '' }), 'AM');
});

test('a zone the formatter rejects reads as the local clock', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 2, 7, 23, 30) });
  const local = VTD.now('');
  const bad = VTD.now('Not/A_Zone');
  assert.deepStrictEqual([bad.h, bad.m, bad.D], [local.h, local.m, local.D]);
});

test('views take the browser\'s language, or English when it names none the formatter accepts', () => {
  const had = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  try {
    for (const [language, locale] of [['ko-KR', 'ko-KR'], ['de', 'de'], ['C', 'en'], ['', 'en'], [undefined, 'en']]) {
      Object.defineProperty(globalThis, 'navigator', { value: { language }, configurable: true });
      assert.strictEqual(hooks.defaultLocale(), locale, String(language));
    }
  } finally {
    if (had) Object.defineProperty(globalThis, 'navigator', had);
    else delete globalThis.navigator;
  }
});
