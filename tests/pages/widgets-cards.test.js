'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadEngine, memoryStorage } = require('./render-helpers.js');

const { VTD, hooks } = loadEngine();

function widget(fields) {
  return VTD.clean({ els: [Object.assign({ type: 'widget' }, fields)] }).els[0];
}

function clockAt(iso, tz) {
  return hooks.clockAt(new Date(iso), tz || 'UTC');
}

function cells(html, cls) {
  const grid = html.split('<div class="' + cls + '">')[1];
  return [...grid.matchAll(/<(span|div)( class="([^"]*)")?>(.*?)<\/\1>/g)].map((m) => ({ cls: m[3] || '', text: m[4] }));
}

test('month view: weekday heads from the first day of the week, blanks before day 1, today marked', () => {
  const html = hooks.widgetHTML(widget({ kind: 'cal', wk: 'mon' }), clockAt('2025-03-12T10:00:00Z'), { locale: 'en-US' });
  assert.match(html, /^<div class="wg-mh">March 2025<\/div>/);
  const grid = cells(html, 'wg-mg');
  assert.deepStrictEqual(grid.slice(0, 7).map((c) => c.text), ['M', 'T', 'W', 'T', 'F', 'S', 'S']);
  assert.strictEqual(grid.slice(7, 12).every((c) => c.text === ''), true, 'five blanks: 1 March 2025 is a Saturday');
  assert.deepStrictEqual(grid.slice(12).map((c) => Number(c.text)), Array.from({ length: 31 }, (_, i) => i + 1));
  assert.deepStrictEqual(grid.filter((c) => c.cls === 'wg-on').map((c) => c.text), ['12']);

  const sunday = cells(hooks.widgetHTML(widget({ kind: 'cal' }), clockAt('2025-03-12T10:00:00Z'), { locale: 'en-US' }), 'wg-mg');
  assert.strictEqual(sunday[0].text, 'S');
  assert.strictEqual(sunday.slice(7).findIndex((c) => c.text === '1'), 6);
});

test('week view runs from the week\'s first day across month ends', () => {
  const sunday = clockAt('2025-03-02T10:00:00Z');   // a Sunday
  const html = hooks.widgetHTML(widget({ kind: 'cal', v: 'week', wk: 'mon' }), sunday, { locale: 'en-US' });
  const days = [...html.matchAll(/<div( class="wg-on")?><small>(.)<\/small><b>(\d+)<\/b><\/div>/g)];
  assert.deepStrictEqual(days.map((m) => m[3]), ['24', '25', '26', '27', '28', '1', '2']);
  assert.deepStrictEqual(days.map((m) => m[2]), ['M', 'T', 'W', 'T', 'F', 'S', 'S']);
  assert.ok(days[6][1], 'today is the last cell');
});

test('date tile shows month, day and weekday in the view\'s language', () => {
  const html = hooks.widgetHTML(widget({ kind: 'cal', v: 'date' }), clockAt('2025-03-07T10:00:00Z'), { locale: 'ko-KR' });
  assert.strictEqual(html, '<div class="wg-tm"><div class="wg-tmh">3월</div><div class="wg-tmd">7</div>' +
    '<div class="wg-tmw">금요일</div></div>');
});

test('to-do rows come from the stored record: six non-blank items, done ones marked', () => {
  const todo = 'one\n  two  \n\nthree\r\nfour\nfive\nsix\nseven';
  globalThis.localStorage = memoryStorage({ 'vellumtide-x': JSON.stringify({ todo, done: ['two'] }) });
  const c = clockAt('2025-03-07T10:00:00Z');
  const html = hooks.widgetHTML(widget({ kind: 'todo', label: 'Today' }), c, {});
  assert.match(html, /^<div class="wg-mh">Today<\/div>/);
  const rows = [...html.matchAll(/<div class="wg-td( wg-dn)?" data-td="([^"]*)"><i><\/i>([^<]*)<\/div>/g)];
  assert.deepStrictEqual(rows.map((r) => r[3]), ['one', 'two', 'three', 'four', 'five', 'six']);
  assert.deepStrictEqual(rows.filter((r) => r[1]).map((r) => r[2]), ['two']);

  assert.match(hooks.widgetHTML(widget({ kind: 'todo', v: 'one' }), c, {}), /^<div class="wg-td" data-td="one">one<\/div>$/);
  globalThis.localStorage = memoryStorage({ 'vellumtide-x': JSON.stringify({ todo: 'a\nb', done: ['a', 'b'] }) });
  assert.strictEqual(hooks.widgetHTML(widget({ kind: 'todo', v: 'one' }), c, {}), '<div class="wg-td" data-td="a">a</div>');
});

test('an empty or unreadable record shows the caption', () => {
  const c = clockAt('2025-03-07T10:00:00Z');
  for (const stored of [{}, { 'vellumtide-x': 'not json' }, { 'vellumtide-x': '[1,2]' }, { 'vellumtide-x': '{"todo":"  \\n "}' }]) {
    globalThis.localStorage = memoryStorage(stored);
    assert.strictEqual(hooks.widgetHTML(widget({ kind: 'todo' }), c, {}), '<div class="wg-tde">To-do</div>');
  }
  delete globalThis.localStorage;
  assert.strictEqual(hooks.widgetHTML(widget({ kind: 'todo', label: 'Chores' }), c, {}), '<div class="wg-tde">Chores</div>');
});

test('to-do items holding markup or quotes stay text, and their attribute reads back exactly', () => {
  const items = ['<img src=x onerror=alert(1)>', 'say "hi" & go'];
  globalThis.localStorage = memoryStorage({ 'vellumtide-x': JSON.stringify({ todo: items.join('\n') }) });
  const html = hooks.widgetHTML(widget({ kind: 'todo', v: 'list' }), clockAt('2025-03-07T10:00:00Z'), {});
  assert.ok(!html.includes('<img'));
  const attrs = [...html.matchAll(/data-td="([^"]*)"/g)].map((m) => m[1]
    .replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&amp;/g, '&'));
  assert.deepStrictEqual(attrs, items);
});

test('city clocks: offset to the nearest half hour, 12- or 24-hour time, name or label', () => {
  const winter = clockAt('2025-01-15T21:05:00Z', 'Europe/London');
  const rows = [
    { el: { tz: 'Asia/Kolkata' }, opts: { tz: 'Europe/London' }, has: ['Kolkata', '02:35', '+5.5h'] },
    { el: { tz: 'Asia/Kathmandu' }, opts: { tz: 'Europe/London' }, has: ['+6h'] },
    { el: { tz: 'America/St_Johns' }, opts: { tz: 'Europe/London' }, has: ['St Johns', '-3.5h'] },
    { el: { tz: 'Europe/London' }, opts: { tz: 'Europe/London' }, has: ['±0h'] },
    { el: { tz: 'Europe/London' }, opts: { tz: 'Europe/London', h24: false }, has: ['9:05<small>PM</small>'] },
    { el: { tz: 'Europe/London' }, opts: { tz: 'Europe/London', h24: null }, has: ['21:05'] },
    { el: { tz: 'Asia/Tokyo', label: '<i>Office</i>' }, opts: { tz: 'Europe/London' }, has: ['&lt;i>Office&lt;/i>', '06:05'] }
  ];
  for (const row of rows) {
    const html = hooks.widgetHTML(widget(Object.assign({ kind: 'city' }, row.el)), winter, row.opts);
    for (const part of row.has) assert.ok(html.includes(part), JSON.stringify(row) + ' → ' + html);
  }
  const analog = hooks.widgetHTML(widget({ kind: 'city', v: 'analog', tz: 'Europe/London' }), winter, { tz: 'Europe/London' });
  assert.match(analog, /<svg class="wg-an"[^>]*>.*rotate\(272.5\).*rotate\(30\)/);
});

test('a city clock in a view whose zone the formatter rejects counts from the system zone', () => {
  const c = clockAt('2025-01-15T21:05:00Z');
  const tokyo = widget({ kind: 'city', tz: 'Asia/Tokyo' });
  assert.strictEqual(hooks.widgetHTML(tokyo, c, { tz: 'Not/A_Zone' }), hooks.widgetHTML(tokyo, c, { tz: '' }));
});

test('countdown marks and the remaining time', () => {
  const rows = [
    { el: { date: '2025-03-07' }, at: '2025-03-07T10:00:00Z', has: '<div class="wg-dd" style="--n:5">D-DAY</div>' },
    { el: { date: '2025-03-06' }, at: '2025-03-07T10:00:00Z', has: '<div class="wg-dd" style="--n:3">D+1</div>' },
    { el: {}, at: '2025-12-31T10:00:00Z', has: '<div class="wg-dl">2026-01-01</div><div class="wg-dd" style="--n:3">D-1</div>' },
    { el: { date: '2024-13-40' }, at: '2025-02-08T10:00:00Z', has: 'D-1<' },
    { el: { date: '2031-05-01' }, at: '2025-09-24T10:00:00Z', has: '<div class="wg-dd" style="--n:6">D-2045</div>' },
    { el: { v: 'line', label: 'Trip' }, at: '2025-12-30T10:00:00Z',
      has: '<div class="wg-wr"><div class="wg-dd" style="--n:3">D-2</div><div class="wg-dl">Trip</div></div>' },
    { el: { v: 'count', date: '2025-03-08' }, at: '2025-03-07T23:59:59Z', has: '<div class="wg-dc">0d 00:00:01</div>' },
    { el: { v: 'count', date: '2025-03-08' }, at: '2025-03-08T00:00:00Z', has: '<div class="wg-dc">0d 00:00:00</div>' },
    { el: { v: 'count', date: '2025-03-08' }, at: '2025-03-09T05:00:00Z', has: '<div class="wg-dc">0d 00:00:00</div>' },
    { el: { v: 'count', date: '2025-03-11' }, at: '2025-03-07T19:54:54Z', has: '<div class="wg-dc">3d 04:05:06</div>' },
    { el: { label: '<script>x</script>' }, at: '2025-03-07T10:00:00Z', has: '&lt;script>x&lt;/script>' }
  ];
  for (const row of rows) {
    const html = hooks.widgetHTML(widget(Object.assign({ kind: 'dday' }, row.el)), clockAt(row.at), {});
    assert.ok(html.includes(row.has), JSON.stringify(row) + ' → ' + html);
  }
});
