// The desktop layer's texts (web/desk/face.js): remaining time, byte counts, the timer pill and the
// system row. Loaded as a classic script with its test hooks; outside the program it adds no layer.
// Also which text bundle the face page loads (web/desk/face-texts.js).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const FILE = path.join(__dirname, '..', '..', 'web', 'desk', 'face.js');
const scope = vm.createContext({ __vtDeskHooks: {} });
vm.runInContext(fs.readFileSync(FILE, 'utf8'), scope, { filename: 'web/desk/face.js' });
const desk = scope.__vtDeskHooks;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('remaining time reads m:ss, h:mm:ss from an hour, and nothing left for anything not a number', () => {
  const rows = [
    [25 * 60000, '25:00'], [1, '00:01'], [1000, '00:01'], [1001, '00:02'], [3599999, '1:00:00'],
    [3600000 + 61000, '1:01:01'], [0, '00:00'], [-5000, '00:00'], [NaN, '00:00'], [undefined, '00:00'],
    [Infinity, '00:00'], [null, '00:00'], ['90000', '00:00'],
  ];
  for (const [ms, want] of rows) assert.strictEqual(desk.mmss(ms), want, String(ms));
});

test('byte counts carry their unit without a space', () => {
  const rows = [
    [null, '—'], [undefined, '—'], [NaN, '—'], [0, '0B'], [1023, '1023B'], [1536, '1.5KB'], [102400, '100KB'],
    [8 * 1024 ** 3, '8.0GB'], [5 * 1024 ** 5, '5120TB'], [99.9 * 1024, '99.9KB'],
  ];
  for (const [v, want] of rows) assert.strictEqual(desk.bytes(v), want, String(v));
});

test('the timer pill: focus rounds, breaks, plain timers, pauses and both languages', () => {
  const now = 1_000_000;
  const rows = [
    [{ kind: 'pomo', phase: 'work', round: 3, paused: true, left: 754000, end: 0 }, 'en',
     { cls: 'on paused', time: '12:34', label: 'Focus 3' }],
    [{ kind: 'pomo', phase: 'work', round: 3, paused: true, left: 754000, end: 0 }, 'ko',
     { cls: 'on paused', time: '12:34', label: '집중 3' }],
    [{ kind: 'pomo', phase: 'long', round: 4, paused: false, end: now + 900000 }, 'en',
     { cls: 'on brk', time: '15:00', label: 'Break' }],
    [{ kind: 'pomo', phase: 'break', round: 1, paused: false, end: now + 1 }, 'ko',
     { cls: 'on brk', time: '00:01', label: '휴식' }],
    [{ kind: 'timer', phase: 'work', round: 1, paused: false, end: now - 3000 }, 'en',
     { cls: 'on', time: '00:00', label: 'Timer' }],
    [{ kind: 'timer', phase: 'work', round: 1, paused: false, end: now + 600000 }, 'ko',
     { cls: 'on', time: '10:00', label: '타이머' }],
    [{ kind: 'timer', phase: 'work', round: 1, paused: false }, 'en', { cls: 'on', time: '00:00', label: 'Timer' }],
    [{ kind: 'timer', phase: 'work', round: 1, paused: true, left: null }, 'en',
     { cls: 'on paused', time: '00:00', label: 'Timer' }],
  ];
  for (const [timer, lang, want] of rows) assert.deepStrictEqual(plain(desk.pill(timer, now, lang)), want, JSON.stringify(timer));
});

test('the system row: its items in order, a missing load reads 0%, missing battery and temperature leave out', () => {
  const all = { cpu: true, mem: true, net: true, battery: true, temp: true };
  const sys = { cpu: 12.6, mem: 8 * 1024 ** 3, memTotal: 16 * 1024 ** 3, rx: 1536, tx: 0, temp: 48.4, bat: 77, charging: true };
  assert.deepStrictEqual(plain(desk.systemItems(all, sys)), [
    ['CPU', '13%'], ['RAM', '8.0GB / 16.0GB'], ['NET', '↓1.5KB/s ↑0B/s'], ['⚡', '77%'], ['TEMP', '48°C']]);
  assert.deepStrictEqual(plain(desk.systemItems(all, { cpu: null, bat: 50, charging: false })), [
    ['CPU', '0%'], ['RAM', '— / —'], ['NET', '↓—/s ↑—/s'], ['BAT', '50%']]);
  assert.deepStrictEqual(plain(desk.systemItems({ cpu: false, mem: false, net: false, battery: true, temp: true }, {})), []);
});

test('only the four corners place the widget box; anything else takes the default corner', () => {
  const rows = [['tl', 'tl'], ['tr', 'tr'], ['bl', 'bl'], ['br', 'br'], [undefined, 'bl'], ['on dk-off', 'bl'], ['TL', 'bl']];
  for (const [corner, want] of rows) assert.strictEqual(desk.cornerOf({ corner }), want, String(corner));
});

test('the face page loads the one text bundle of its address\'s language, English for any other', () => {
  const bundles = fs.readdirSync(path.join(__dirname, '..', '..', 'web', 'l'));
  const source = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'desk', 'face-texts.js'), 'utf8');
  const written = (search) => {
    const out = [];
    const page = { location: { search }, document: { write: (markup) => out.push(markup) } };
    vm.runInContext(source, vm.createContext({ window: page, URLSearchParams }), { filename: 'face-texts.js' });
    return out;
  };
  for (const file of bundles) {
    const code = file.replace(/\.js$/, '');
    assert.deepStrictEqual(written('?role=clock&lang=' + code), ['<script src="/l/' + file + '"></script>'], code);
  }
  const rows = [['?lang=zh-TW', 'zh-tw'], ['?lang=KO', 'ko'], ['?lang=xx', 'en'], ['?lang=', 'en'], ['?role=clock', 'en'],
    ['?lang=../i18n', 'en'], ['?lang=ko%22%3E%3Cb%3E', 'en']];
  for (const [search, want] of rows) {
    assert.deepStrictEqual(written(search), ['<script src="/l/' + want + '.js"></script>'], search);
  }
});
