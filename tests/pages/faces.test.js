// The built-in faces' pure rules (web/faces.js), loaded as the page loads it: a classic script in a
// fresh global scope.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const FILE = path.join(__dirname, '..', '..', 'web', 'faces.js');
const scope = vm.createContext({ Intl, URLSearchParams });
vm.runInContext(fs.readFileSync(FILE, 'utf8'), scope, { filename: 'web/faces.js' });
const { VTF } = scope;
const plain = (value) => JSON.parse(JSON.stringify(value));
const LANGS = ['en', 'ko', 'ja', 'zh', 'zh-TW'];

function address(search) {
  return plain(VTF.readAddress(new URLSearchParams(search), LANGS, 'en'));
}

test('the address: flags, face, language, zone and the opaque page', () => {
  const defaults = { lang: 'en', h24: true, sec: true, date: true, t: 'flip', d: null, tz: '', emb: false };
  const rows = [
    ['', {}],
    ['h24=0&sec=0&date=0', { h24: false, sec: false, date: false }],
    ['h24=false&sec=&date=no', {}],
    ['face=swiss', { t: 'swiss' }],
    ['face=custom', {}],
    ['face=Flip', {}],
    ['lang=KO', { lang: 'ko' }],
    ['lang=zh-tw', { lang: 'zh-TW' }],
    ['lang=xx', {}],
    ['tz=Asia%2FSeoul', { tz: 'Asia/Seoul' }],
    ['tz=Mars%2FOlympus', {}],
    ['tz=', {}],
    ['d=jeyJ9', { d: 'jeyJ9' }],
    ['embed=1', { emb: true }],
    ['embed=1&transparent=1', {}],
    ['transparent=1', {}],
    ['embed=true', {}],
  ];
  for (const [search, changes] of rows) {
    assert.deepStrictEqual(address(search), { ...defaults, ...changes }, search);
  }
});

test('the formatting locale is the engine\'s own tag only when it speaks the page language', () => {
  const rows = [
    ['en', 'en-GB', 'en-US', 'en-GB'],
    ['en', 'C', 'en-US', 'en-US'],
    ['en', undefined, 'en-US', 'en-US'],
    ['ko', 'en-US', 'ko-KR', 'ko-KR'],
    ['ko', 'ko-KR', 'ko-KR', 'ko-KR'],
    ['zh', 'zh-HK', 'zh-CN', 'zh-CN'],
    ['zh-TW', 'zh-TW', 'zh-TW', 'zh-TW'],
  ];
  for (const [lang, engine, table, want] of rows) assert.strictEqual(VTF.localeFor(lang, engine, table), want, lang + ' ' + engine);
});

test('hour texts and the digit strings of the digit faces', () => {
  const rows = [
    [9, 0, 0, false, { H: '9', H2: '09', dg: '090000', sd: ' 90000' }],
    [7, 5, 9, false, { H: '7', H2: '07', dg: '070509', sd: ' 70509' }],
    [0, 30, 0, false, { H: '12', H2: '12', dg: '123000', sd: '123000' }],
    [13, 4, 5, false, { H: '1', H2: '01', dg: '010405', sd: ' 10405' }],
    [0, 30, 0, true, { H: '00', H2: '00', dg: '003000', sd: '003000' }],
    [21, 59, 58, true, { H: '21', H2: '21', dg: '215958', sd: '215958' }],
  ];
  for (const [h, m, s, h24, want] of rows) {
    const t = plain(VTF.timeTexts(h, m, s, h24));
    assert.deepStrictEqual({ H: t.H, H2: t.H2, dg: t.dg, sd: t.sd }, want, `${h}:${m}:${s} ${h24}`);
    assert.strictEqual(t.M + t.S, want.dg.slice(2), 'minutes and seconds keep two digits');
  }
});

test('the day period is the locale\'s own marker, else AM before noon and PM from noon', () => {
  assert.strictEqual(VTF.dayPeriodOf([{ type: 'hour', value: '9' }, { type: 'dayPeriod', value: '오전' }], 9), '오전');
  assert.strictEqual(VTF.dayPeriodOf([{ type: 'hour', value: '9' }], 9), 'AM');
  assert.strictEqual(VTF.dayPeriodOf(null, 12), 'PM');
  assert.strictEqual(VTF.dayPeriodOf([], 11), 'AM');
});

test('zone texts: the city of a zone and its offset, with a bare GMT written GMT+0', () => {
  assert.strictEqual(VTF.cityOf('America/Argentina/Buenos_Aires'), 'Buenos Aires');
  assert.strictEqual(VTF.cityOf('UTC'), 'UTC');
  const rows = [['GMT', 'GMT+0'], ['GMT+0', 'GMT+0'], ['GMT+9', 'GMT+9'], ['GMT-3:30', 'GMT-3:30'], ['GMT+10', 'GMT+10']];
  for (const [raw, want] of rows) assert.strictEqual(VTF.offsetText(raw), want, raw);
});

test('the sky\'s colours and the sun or moon follow the hour', () => {
  const rows = [
    [7, { top: 'rgb(86,119,181)', bottom: 'rgb(244,182,141)', moon: false, left: 15, y: 64.47 }],
    [12, { top: 'rgb(62,142,224)', bottom: 'rgb(169,214,247)', moon: false, left: 50, y: 20 }],
    [0, { top: 'rgb(10,16,48)', bottom: 'rgb(28,40,80)', moon: true, left: 50, y: 20 }],
    [6, { moon: false, left: 8, y: 80 }],
    [18, { moon: true, left: 8, y: 80 }],
    [23.99, { top: 'rgb(10,16,48)', moon: true }],
  ];
  for (const [t, want] of rows) {
    const sky = plain(VTF.skyAt(t));
    sky.left = Math.round(sky.left * 100) / 100;
    sky.y = Math.round(sky.y * 100) / 100;
    for (const key of Object.keys(want)) assert.deepStrictEqual(sky[key], want[key], `${t} ${key}`);
  }
});

test('ring arcs and hand angles', () => {
  const c = (h, m, s, ms) => ({ h, m, s, ms: ms || 0 });
  assert.strictEqual(VTF.ringDashes(c(15, 30, 0), false, false).h, '29.17 100');
  assert.strictEqual(VTF.ringDashes(c(15, 30, 0), true, false).h, '64.58 100');
  assert.deepStrictEqual(plain(VTF.ringDashes(c(0, 15, 30, 500), true, false)),
                         { h: '1.08 100', m: '25.85 100', s: '50.83 100' });
  assert.strictEqual(VTF.ringDashes(c(0, 15, 30, 500), true, true).s, '50.00 100', 'whole seconds with reduced motion');
  assert.deepStrictEqual(plain(VTF.handAngles(c(3, 0, 0), false)), { h: 90, m: 0, s: 0 });
  const angles = VTF.handAngles(c(21, 30, 15, 500), false);
  assert.deepStrictEqual([angles.h.toFixed(2), angles.m.toFixed(2), angles.s], ['285.13', '181.55', 93]);
  assert.strictEqual(VTF.handAngles(c(21, 30, 15, 500), true).s, 90, 'the second hand jumps with reduced motion');
});

test('seven-segment digits light their mapped segments; a blank lights none', () => {
  const want = { 0: 'abcdef', 1: 'bc', 2: 'abdeg', 3: 'abcdg', 4: 'bcfg', 5: 'acdfg', 6: 'acdefg', 7: 'abc',
                 8: 'abcdefg', 9: 'abcdfg', ' ': '' };
  for (const ch of Object.keys(want)) {
    const lit = VTF.segmentsOf(ch).map((on, i) => (on ? 'abcdefg'[i] : '')).join('');
    assert.strictEqual(lit, want[ch], JSON.stringify(ch));
  }
});

test('the dot matrix: 41 columns with seconds, 26 without, and a blank hour glyph keeps its columns', () => {
  const at = (h, m, s, h24, sec) => VTF.dotMatrix(VTF.dotText(VTF.timeTexts(h, m, s, h24).sd, sec));
  assert.strictEqual(at(9, 5, 0, false, true).cols, 41);
  assert.strictEqual(at(10, 5, 0, false, true).cols, 41);
  assert.strictEqual(at(9, 5, 0, false, false).cols, 26);
  const m = at(9, 5, 0, false, false);
  const column = (c) => Array.from({ length: 7 }, (_, r) => (m.cells[r * m.cols + c] ? '1' : '0')).join('');
  assert.deepStrictEqual([0, 1, 2, 3, 4].map(column), Array(5).fill('0000000'), 'the blank leading hour glyph');
  assert.strictEqual(column(5), '0000000', 'the empty column between glyphs');
  // "9": rows 01110 10001 10001 01111 00001 00010 01100, read down its first and last columns
  assert.strictEqual(column(6), '0110000');
  assert.strictEqual(column(10), '0111100');
  assert.strictEqual(column(12), '0110110', 'the colon\'s columns');
  assert.strictEqual(m.cells.length, 26 * 7);
});

test('word clock: the English words at the hours and minutes', () => {
  const rows = [
    [10, 35, 'IT IS ELEVEN TWENTY FIVE TO'],
    [0, 0, 'IT IS TWELVE OCLOCK'],
    [7, 59, 'IT IS EIGHT FIVE TO'],
    [12, 15, 'IT IS TWELVE A QUARTER PAST'],
    [23, 30, 'IT IS ELEVEN HALF PAST'],
    [11, 40, 'IT IS TWELVE TWENTY TO'],
    [3, 4, 'IT IS THREE OCLOCK'],
    [13, 50, 'IT IS TWO TEN TO'],
  ];
  for (const [h, m, want] of rows) assert.strictEqual(VTF.spelled('en', h, m).join(' '), want, `${h}:${m}`);
});

test('word clock: the Korean words, midnight and noon by name', () => {
  const rows = [
    [0, 0, '지금은 자정'], [0, 4, '지금은 자정'], [12, 0, '지금은 정오'], [12, 4, '지금은 정오'],
    [12, 5, '지금은 오 후 열 두 시 오 분'],
    [0, 30, '지금은 오 전 열 두 시 삼 십 분'],
    [10, 25, '지금은 오 전 열 시 이 십 오 분'],
    [23, 55, '지금은 오 후 열 한 시 오 십 오 분'],
    [9, 10, '지금은 오 전 아홉 시 십 분'],
  ];
  for (const [h, m, want] of rows) assert.strictEqual(VTF.spelled('ko', h, m).join(' '), want, `${h}:${m}`);
});

test('word clock: the grid of each language, and lit cells at their places', () => {
  assert.deepStrictEqual(['ko', 'en', 'ja', 'zh', 'de'].map((l) => VTF.gridOf(l)), ['ko', 'en', 'en', 'en', 'en']);
  assert.deepStrictEqual(Array.from(VTF.litCells('en', 0, 0)), [0, 1, 3, 4, 93, 94, 95, 96, 97, 98, 104, 105, 106, 107, 108, 109]);
  assert.deepStrictEqual(Array.from(VTF.litCells('ko', 12, 0)), [0, 1, 2, 33, 34]);
  for (const grid of ['en', 'ko']) {
    const rows = VTF.WC[grid].rows;
    assert.ok(rows.every((r) => Array.from(r).length === Array.from(rows[0]).length), grid + ' rows are even');
  }
});

test('every built-in face has a swatch; anything else reads as custom', () => {
  assert.strictEqual(VTF.TH.length, 13);
  for (const id of VTF.TH) assert.ok(VTF.SWATCH[id].bg && VTF.SWATCH[id].fg, id);
  assert.strictEqual(VTF.swatchOf('d:jeyJ9'), VTF.SWATCH.custom);
  assert.strictEqual(VTF.swatchOf('toString'), VTF.SWATCH.custom);
  assert.deepStrictEqual(plain(VTF.swatchOf('swiss')), { bg: '#f2f2ef', fg: '#111' });
});
