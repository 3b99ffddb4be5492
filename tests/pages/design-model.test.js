'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadDesign, plain, same, scriptedRandom} = require('./design-env.js');

const EMPTY_DESIGN_JSON =
    '{"v":1,"name":"","h24":true,"pl":{},"els":[],"bg":{"kind":"solid","color":"#0b0b0e","angle":160,' +
    '"stops":[["#2b1055",0],["#d16ba5",100]],"img":"","fit":"cover","pos":"50% 50%","blur":0,"bright":100,' +
    '"sat":100,"dim":0,"anim":"none","animColor":"#ffffff","speed":1,"amount":0.5,"vignette":0,"grain":0,' +
    '"slides":[],"every":10},"fonts":[]}';

const COMMON_KEYS = ['id', 'type', 'x', 'y', 's', 'rot', 'op', 'color', 'grad', 'font', 'w', 'it', 'ls', 'up', 'al',
                     'sh', 'glow', 'st', 'blend', 'plate', 'hide'];

const STICKER = 'vt:cat-orange';
const UPLOAD = '/i/abcdefabcdef12.webp';
const DATA_PNG = 'data:image/png;base64,iVBORw0KGgo=';
const FONT_DATA = 'data:font/woff2;base64,d09GMgABAAAA';

function oneElement(VTD, fields) {
  return VTD.clean({els: [fields]}).els[0];
}

test('anything that is not a design object cleans to the empty design', () => {
  const {VTD} = loadDesign();
  for (const garbage of [null, undefined, 5, 'text', true, [], [{type: 'time'}], {els: 'x', bg: 7, fonts: {}}]) {
    assert.equal(JSON.stringify(VTD.clean(garbage)), EMPTY_DESIGN_JSON, JSON.stringify(garbage));
  }
});

test('cleaned elements carry every common field, then only their own fields, in order', () => {
  const {VTD} = loadDesign();
  const own = {
    time: ['fmt', 'sep', 'pad', 'blink', 'tab'],
    sec: [],
    date: ['df'],
    ampm: [],
    text: ['text'],
    shape: ['k', 'ar', 'r', 'fill', 'bw', 'bc', 'bblur'],
    image: ['src', 'r', 'flip'],
    analog: ['face', 'ring', 'tick', 'hand', 'secc', 'num', 'secOn', 'minor'],
    bar: ['ar', 'unit', 'fill', 'track', 'r'],
    widget: ['kind', 'v', 'accent', 'bgc', 'blur', 'rad', 'bc', 'pad', 'tz', 'label', 'date', 'unit', 'wk', 'loc'],
  };
  const design = VTD.clean({els: Object.keys(own).map((type) => ({type, fmt: 'hms', onclick: 'x', kind: 'cal'}))});
  same(design.els.map((e) => e.type), Object.keys(own));
  for (const e of design.els) same(Object.keys(e), COMMON_KEYS.concat(own[e.type]), e.type);
  same(design.els.map((e) => e.s), [24, 6, 3.6, 3.6, 4, 30, 30, 60, 40, 26]);
});

test('only the first 40 entries are read and skipped entries count against them', () => {
  const {VTD} = loadDesign();
  const els = Array.from({length: 45}, (_, i) => ({type: 'text', id: 'e' + i}));
  els[2] = {type: 'marquee', id: 'e2'};
  const ids = VTD.clean({els}).els.map((e) => e.id);
  assert.equal(ids.length, 39);
  assert.ok(!ids.includes('e2') && ids.includes('e39') && !ids.includes('e40'));
});

test('the type test is an exact comparison with the ten names', () => {
  const {VTD} = loadDesign();
  const els = ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'TIME', ' time', 'time ', 5, null]
                  .map((type) => ({type}));
  els.push(null, false, 0, '', 'time', true);
  assert.equal(VTD.clean({els}).els.length, 0);
});

test('ids: duplicates and malformed ids get new ones, placements follow the kept ids', () => {
  const {VTD} = loadDesign();
  const d = VTD.clean({
    els: [{type: 'time', id: 'a'}, {type: 'date', id: 'a'}, {type: 'text', id: 'Clock1'}, {type: 'sec', id: 'b'}],
    pl: {a: {x: 500}, Clock1: {x: 1}, b: null, ghost: {x: 2}},
  });
  const [first, second, third, fourth] = d.els;
  assert.equal(first.id, 'a');
  assert.match(second.id, /^[a-z0-9]{1,7}$/);
  assert.notEqual(second.id, 'a');
  assert.match(third.id, /^[a-z0-9]{1,7}$/);
  assert.equal(fourth.id, 'b');
  same(d.pl, {a: {x: 150, y: 50, s: 10}});
  assert.equal(new Set(d.els.map((e) => e.id)).size, 4);
});

test('a generated id is never empty and never one the design already uses', () => {
  const {VTD, global} = loadDesign();
  // 0 draws the empty text, 0.5 draws "i" (named by the second element), 0.25 draws "9".
  scriptedRandom(global, [0, 0.5, 0.25]);
  const d = VTD.clean({els: [{type: 'time'}, {type: 'sec', id: 'i'}], pl: {i: {x: 10}}});
  same(d.els.map((e) => e.id), ['9', 'i']);
  same(d.pl, {i: {x: 10, y: 50, s: 10}});

  scriptedRandom(global, [0, 0, 0.75]);
  assert.equal(VTD.uid(), 'r');

  scriptedRandom(global, [0.5, 0.25]);
  const fonts = VTD.clean({fonts: [{src: FONT_DATA}, {id: 'i', src: FONT_DATA}]}).fonts;
  same(fonts.map((f) => f.id), ['9', 'i']);
});

test('numbers are read like JSON values, then clamped', () => {
  const {VTD} = loadDesign();
  const rows = [
    ['12', 12], [' 1e1 ', 10], ['0x10', 16], ['0b11', 3], ['0o17', 15], ['-12.5', -12.5], ['', 0], ['  ', 0],
    [true, 1], [false, 0], [null, 0], [[], 0], [[7], 7], [[['8']], 8], [[1, 2], 50], [{}, 50], ['abc', 50],
    ['1,5', 50], ['Infinity', 50], [NaN, 50], [undefined, 50], [1e9, 150], [-1e9, -50], [-0, 0],
  ];
  for (const [x, want] of rows) {
    const got = oneElement(VTD, {type: 'time', x}).x;
    assert.ok(Object.is(got, want), `${JSON.stringify(x)} gave ${got}, not ${want}`);
  }
  assert.equal(VTD.clean({bg: {bright: null}}).bg.bright, 20);
  assert.equal(oneElement(VTD, {type: 'time', op: -0.5}).op, 0);
  assert.equal(oneElement(VTD, {type: 'time', s: 'big'}).s, 24);
});

test('colours: whole-text matches of hex, rgb, hsl and transparent only, of bounded length', () => {
  const {VTD} = loadDesign();
  const colour = (color) => oneElement(VTD, {type: 'time', color}).color;
  const valid = [
    [' #abc ', '#abc'], ['#12345', '#12345'], ['#ABCDEF12', '#ABCDEF12'], ['rgb(1,2,3,0.5)', 'rgb(1,2,3,0.5)'],
    ['rgba( 1 , 2 , 3 )', 'rgba( 1 , 2 , 3 )'], ['RGB(1%,2.5%,3%)', 'RGB(1%,2.5%,3%)'],
    ['hsl(120deg, 50%, 50%)', 'hsl(120deg, 50%, 50%)'], ['hsla(1,2%,3%,.5)', 'hsla(1,2%,3%,.5)'],
    ['transparent', 'transparent'], ['TRANSPARENT', 'TRANSPARENT'],
  ];
  for (const [text, want] of valid) assert.equal(colour(text), want, text);
  const invalid = [
    '#ab', '#123456789', '#ggg', 'red', 'rgb(1,2)', 'rgb(1,2,3,4,5)', 'hsl(120, 50, 50%)', 'hsl(1deg%,2%,3%)',
    '#fff;background:url(x)', 'rgb(1,2,3);x', '#fff\n;x', 'transparent !important', 'url(x)', 5, null, ['#fff'],
    'rgb(' + '1'.repeat(100) + ',2,3)', 'rgba(' + ' '.repeat(100000) + '1,2,3)',
    'rgb(' + '1.'.repeat(50000) + '%,2,3', 'hsl(' + '1'.repeat(100000) + 'deg, 5%, 5',
  ];
  for (const text of invalid) assert.equal(colour(text), '#ffffff', String(text).slice(0, 40));
});

test('text, flag and choice readers', () => {
  const {VTD} = loadDesign();
  const rows = [
    [{h24: 0}, (d) => d.h24, true], [{h24: 'false'}, (d) => d.h24, true], [{h24: false}, (d) => d.h24, false],
    [{name: 5}, (d) => d.name, '5'], [{name: true}, (d) => d.name, 'true'], [{name: null}, (d) => d.name, ''],
    [{name: 'x'.repeat(70)}, (d) => d.name.length, 60],
    // cut in UTF-16 code units: 59 letters and the first half of a surrogate pair
    [{name: 'a'.repeat(59) + '😀'}, (d) => d.name.length, 60],
    [{els: [{type: 'time', it: 'yes', up: '', hide: {}}]}, (d) => [d.els[0].it, d.els[0].up, d.els[0].hide],
     [true, false, true]],
    [{els: [{type: 'time', pad: 0, tab: null}]}, (d) => [d.els[0].pad, d.els[0].tab], [true, true]],
    [{els: [{type: 'time', pad: false, sep: '·'}]}, (d) => [d.els[0].pad, d.els[0].sep], [false, '·']],
    [{els: [{type: 'time', sep: '-', al: 'Left', blend: 'Screen'}]},
     (d) => [d.els[0].sep, d.els[0].al, d.els[0].blend], [':', 'center', 'normal']],
    [{els: [{type: 'text'}]}, (d) => d.els[0].text, ''],
    [{els: [{type: 'text', text: '<b>hi</b>\nthere'}]}, (d) => d.els[0].text, '<b>hi</b>\nthere'],
    [{els: [{type: 'shape'}]}, (d) => d.els[0].r, 0],
    [{els: [{type: 'widget'}]}, (d) => d.els[0].w, 300],
    [{bg: {pos: '5% 100%'}}, (d) => d.bg.pos, '5% 100%'],
    [{bg: {pos: '5%  100%'}}, (d) => d.bg.pos, '50% 50%'],
    [{bg: {pos: '1000% 1%'}}, (d) => d.bg.pos, '50% 50%'],
    [{bg: {pos: '50% 50%;background:url(x)'}}, (d) => d.bg.pos, '50% 50%'],
    [{bg: {pos: 'x 50% 50%'}}, (d) => d.bg.pos, '50% 50%'],
  ];
  for (const [input, read, want] of rows) same(read(VTD.clean(input)), want, JSON.stringify(input));
});

test('new elements start from their own values, cleaning gives the defaults', () => {
  const {VTD} = loadDesign();
  assert.equal(VTD.el('text').text, 'Hello');
  assert.equal(VTD.el('shape').r, 0.08);
  assert.equal(VTD.el('widget').w, 500);
  const e = VTD.el('time', {y: 10, extra: 1});
  same(Object.keys(e).slice(0, COMMON_KEYS.length), COMMON_KEYS);
  assert.equal(e.y, 10);
  assert.equal(e.extra, 1);
  assert.notEqual(VTD.el('time').id, VTD.el('time').id);

  const blank = VTD.blank();
  same(Object.keys(blank), ['v', 'name', 'h24', 'bg', 'els', 'pl']);
  same(blank.els.map((x) => [x.type, x.y, x.op]), [['time', 46, 1], ['date', 64, 0.7]]);
  blank.bg.stops[0][0] = 'changed';
  assert.equal(VTD.blank().bg.stops[0][0], '#2b1055');
  assert.throws(() => {
    VTD.TYPES.time.s = 1;
  }, TypeError);
});

test('optional records: any true value gives a record of defaults, a false one null', () => {
  const {VTD} = loadDesign();
  const e = oneElement(VTD, {type: 'text', grad: true, sh: {x: 5, c: 'bogus'}, glow: 1, st: 0, plate: ''});
  same(e.grad, {a: 90, from: '#ffffff', to: '#888888'});
  same(e.sh, {c: 'rgba(0,0,0,.4)', b: 0.06, x: 1, y: 0.03});
  same(e.glow, {c: '#ffffff', b: 0.2});
  assert.equal(e.st, null);
  assert.equal(e.plate, null);
  const plate = oneElement(VTD, {type: 'text', plate: {}}).plate;
  same(plate, {c: 'rgba(255,255,255,.1)', p: 0.2, r: 0.15, blur: 0, bc: 'transparent'});
});

test('background stops: first six, each read as a stop, default pair below two, never sorted', () => {
  const {VTD} = loadDesign();
  const stops = (s) => plain(VTD.clean({bg: {stops: s}}).bg.stops);
  const eight = Array.from({length: 8}, (_, i) => ['#00000' + i, 90 - i * 10]);
  same(stops(eight), eight.slice(0, 6));
  const pair = [['#2b1055', 0], ['#d16ba5', 100]];
  same(stops([['#fff', 5]]), pair);
  same(stops([]), pair);
  same(stops('x'), pair);
  same(stops([['red', 40], null, [' #abc '], 7]),
                   [['#000000', 40], ['#000000', 0], ['#abc', 0], ['#000000', 0]]);
});

test('slides: invalid ones dropped first, then eight kept', () => {
  const {VTD} = loadDesign();
  const slides = (s) => VTD.clean({bg: {slides: s}}).bg.slides;
  const ten = [STICKER, 'vt:dragon', UPLOAD, '/i/ABCDEFABCDEF12.webp', DATA_PNG, 'http://x/y.png', STICKER, STICKER,
               UPLOAD, DATA_PNG];
  same(slides(ten), ten.filter((_, i) => ![1, 3, 5].includes(i)));
  const twelve = Array.from({length: 12}, (_, i) => '/i/abcdefabcdef' + String(i).padStart(2, '0') + '.png');
  same(slides(twelve), twelve.slice(0, 8));
  same(slides({0: STICKER}), []);
  assert.equal(VTD.clean({bg: {img: 'javascript:alert(1)'}}).bg.img, '');
  assert.equal(VTD.clean({bg: {img: UPLOAD}}).bg.img, UPLOAD);
});

test('fonts: four read, sourceless and repeated ones dropped, element references checked', () => {
  const {VTD} = loadDesign();
  const d = VTD.clean({
    fonts: [
      {id: 'f1', n: '', src: FONT_DATA}, {id: 'f2', n: 'Nope', src: 'http://x/y.woff2'},
      {id: 'f1', n: 'Again', src: FONT_DATA}, 'junk', {id: 'f5', n: 'Fifth', src: FONT_DATA},
    ],
    els: ['u:f1', 'u:f2', 'u:f5', 'g:Roboto Slab', 'Comic Sans', 'g:x', 'g:Bad-Name', 'Bebas Neue', 'inter tight']
             .map((font) => ({type: 'text', font})),
  });
  same(d.fonts, [{id: 'f1', n: 'Font', src: FONT_DATA}]);
  same(d.els.map((e) => e.font), ['u:f1', 'Inter Tight', 'Inter Tight', 'g:Roboto Slab', 'Inter Tight',
                                              'Inter Tight', 'Inter Tight', 'Bebas Neue', 'Inter Tight']);
  const fromPath = VTD.clean({fonts: [{id: 'Bad Id', n: 'x'.repeat(50), src: '/i/abcdefabcdef12.woff2'}]}).fonts[0];
  assert.match(fromPath.id, /^[a-z0-9]{1,7}$/);
  assert.equal(fromPath.n.length, 40);
});

test('widgets: variants follow the kind, zones must be known to the formatter, dates need the full form', () => {
  const {VTD} = loadDesign();
  const w = (fields) => oneElement(VTD, {type: 'widget', ...fields});
  assert.equal(w({kind: 'cal', v: 'card'}).v, 'month');
  assert.equal(w({kind: 'city', v: 'analog'}).v, 'analog');
  assert.equal(w({kind: 'clock', v: 'month'}).v, 'card');
  for (const [tz, want] of [['Asia/Seoul', 'Asia/Seoul'], ['UTC', 'UTC'], ['Mars/Olympus', 'America/New_York'],
                            ['Asia/Seoul ', 'America/New_York'], ['x'.repeat(41), 'America/New_York'], [5,
                            'America/New_York']]) {
    assert.equal(w({tz}).tz, want, String(tz));
  }
  for (const [date, want] of [['2024-13-40', '2024-13-40'], ['2024-1-05', ''], ['2024-01-05x', ''], [20240105, '']]) {
    assert.equal(w({date}).date, want, String(date));
  }
  assert.equal(w({label: 'L'.repeat(50)}).label.length, 40);
});

test('cleaning is idempotent, copies everything and leaves the input alone', () => {
  const {VTD} = loadDesign();
  const messy = {
    name: '  Night ',
    h24: 'no',
    extra: 1,
    bg: {kind: 'conic', stops: [['rgb(1,2,3)', '40'], ['#fff', 200], ['red', -3]], slides: [STICKER, 'x'], img: UPLOAD},
    fonts: [{id: 'f', n: 'Mine', src: FONT_DATA}, {src: FONT_DATA}],
    els: [
      {type: 'time', id: 'a', x: '30', grad: 1, font: 'u:f'}, {type: 'time', id: 'a'}, {type: 'widget', kind: 'todo'},
      {type: 'image', src: DATA_PNG, id: 'CAPS'}, {type: 'shape', k: 'ring', ar: 99},
    ],
    pl: {a: {x: 1, y: '2', s: []}, zz: {}},
  };
  const before = JSON.stringify(messy);
  const once = VTD.clean(messy);
  assert.equal(JSON.stringify(messy), before);
  assert.equal(JSON.stringify(VTD.clean(once)), JSON.stringify(once));
  assert.equal(JSON.stringify(VTD.clean(JSON.parse(JSON.stringify(once)))), JSON.stringify(once));
  once.bg.stops[0][0] = '#000';
  once.els[0].grad.a = 1;
  assert.equal(JSON.stringify(messy), before);
});

test('input built to exhaust the stack still cleans', () => {
  const {VTD} = loadDesign();
  let deep = [];
  for (let i = 0; i < 100000; i++) deep = [deep, 1];
  let single = 3;
  for (let i = 0; i < 100000; i++) single = [single];
  const d = VTD.clean({name: deep, els: [{type: 'text', text: deep, x: single}]});
  assert.equal(d.name, '');
  assert.equal(d.els[0].text, '');
  assert.equal(d.els[0].x, 50);
});
