// The design catalogue (VTC) and the engine's ready-made designs, loaded as the pages load them: the
// page loop and the design engine first, then the catalogue, as classic scripts in one fresh global scope.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { isDeepStrictEqual } = require('node:util');

const ROOT = path.join(__dirname, '..', '..');

function load(files) {
  const scope = vm.createContext({
    console, TextEncoder, TextDecoder, CompressionStream, DecompressionStream, Blob, Response,
    atob, btoa, setTimeout, clearTimeout, queueMicrotask, crypto
  });
  for (const file of files) {
    vm.runInContext(fs.readFileSync(path.join(ROOT, file), 'utf8'), scope, { filename: file });
  }
  return scope;
}

const { VTD, VTC } = load(['web/frames.js', 'web/design.js', 'web/catalog.js']);
const LIST = [...VTC.LIST];  // an array of this scope, for deep comparisons

// Values made in the pages' scope, as plain data of this one (deep equality compares prototypes).
const plain = (value) => JSON.parse(JSON.stringify(value));

// A design with its element ids replaced by list positions, so that two makes can be compared.
function byPosition(design) {
  const d = plain(design);
  const position = new Map(d.els.map((e, i) => [e.id, i]));
  d.els.forEach((e) => delete e.id);
  d.pl = Object.fromEntries(Object.entries(d.pl).map(([id, p]) => [position.get(id), p]));
  return d;
}

const familyOf = (font) => (typeof font === 'string' ? font : Array.isArray(font) ? font[0] : font.name || font.family);

/* ── the list and its lookups ──────────────────────────────────────── */

const ENTRIES = {
  minimal: 'paper Paper|ink Ink|mono Mono|split Split|stacked Stacked|sand Sand|fog Fog|blink Blink',
  retro: 'amber Amber Terminal|arcade Arcade|pocket Pocket|vfd VFD|seventies 1977|synthwave Synthwave|' +
    'teletext Teletext|casio Wrist LCD',
  neon: 'neon-pink Neon Pink|cyber Cyber|sign Open Late|matrix Matrix|tokyo Tokyo Night|ice Ice|laser Laser',
  gradient: 'peach Peach|deep-sea Deep Sea|lime Lime|candy Candy Glass|nebula Nebula|gold Gold|holo Holo|dusk Dusk',
  nature: 'moonlight Moonlight|first-snow First Snow|rainy Rainy Window|fireflies Fireflies|reef Reef|sakura Sakura|' +
    'dawn Dawn|desert Desert',
  analog: 'classic Classic|noir Noir|station Station|navy-analog Navy|pastel-analog Pastel|twin Twin',
  typo: 'giant Giant|outline Outline|editorial Editorial|script Script|hangul Hangul|marker Whiteboard|tall Tall|' +
    'riso Riso',
  art: 'bauhaus Bauhaus|poster Poster|memphis Memphis|colorgrid Grid|sunrise Sunrise|blueprint Blueprint',
  data: 'progress Progress|year Year|focus-bar Focus|dashboard Dashboard',
  photo: 'ph-coupe Red Coupe|ph-cat Orange Cat|ph-van Beach Van|ph-shiba Shiba|ph-space Spacewalk|ph-kicks Kicks|' +
    'ph-peek Peekaboo|ph-cloud Cloud Cat|ph-plant Monstera|ph-kitten Kitten|ph-puppy Good Boy|ph-bunny Bunny|' +
    'ph-cafe Café|ph-hanok Hanok|ph-lighthouse Lighthouse|ph-camera Film'
};

test('the catalogue lists its 79 entries in category order, each with its key, id, category and name', () => {
  assert.deepStrictEqual(plain(VTC.CATS), ['minimal', 'retro', 'neon', 'gradient', 'nature', 'analog', 'typo', 'art',
    'data', 'photo']);
  const expected = Object.entries(ENTRIES).flatMap(([cat, list]) => list.split('|').map((item) => {
    const [id, ...name] = item.split(' ');
    return { key: 'p:' + id, id, cat, name: name.join(' ') };
  }));
  assert.strictEqual(LIST.length, 79);
  assert.deepStrictEqual(LIST.map((e) => Object.keys(e)), expected.map(() => ['key', 'id', 'cat', 'name', 'make']));
  assert.deepStrictEqual(LIST.map(({ key, id, cat, name }) => ({ key, id, cat, name })), expected);
  assert.strictEqual(LIST.filter((e) => e.cat === 'photo').length, 16);
  for (const entry of LIST) assert.match(entry.id, /^[a-z0-9-]+$/);
  assert.strictEqual(new Set(LIST.map((e) => e.id)).size, 79);
});

test('the built-in faces have their categories, and neon, art and photo have none', () => {
  assert.deepStrictEqual(plain(VTC.BUILTIN_CAT), {
    minimal: 'minimal', flip: 'retro', analog: 'analog', aurora: 'gradient', nixie: 'retro', word: 'typo',
    swiss: 'minimal', alarm: 'retro', lcd: 'retro', dots: 'retro', sky: 'nature', rings: 'data', serif: 'minimal'
  });
});

test('get, has and catOf answer for entry keys, built-in faces and anything else', () => {
  const cases = [
    // key, has, category
    ['p:amber', true, 'retro'],
    ['p:paper', true, 'minimal'],
    ['p:ph-camera', true, 'photo'],
    ['flip', false, 'retro'],
    ['rings', false, 'data'],
    ['minimal', false, 'minimal'],
    ['paper', false, 'minimal'],
    ['amber', false, 'minimal'],
    ['p:nothing', false, 'minimal'],
    ['d:jeyJ2IjoxfQ', false, 'minimal'],
    ['P:AMBER', false, 'minimal'],
    ['', false, 'minimal'],
    ['toString', false, 'minimal'],
    ['__proto__', false, 'minimal'],
    ['constructor', false, 'minimal'],
    [null, false, 'minimal'],
    [undefined, false, 'minimal'],
    [5, false, 'minimal'],
    [{}, false, 'minimal']
  ];
  for (const [key, has, cat] of cases) {
    assert.strictEqual(VTC.has(key), has, `has ${String(key)}`);
    assert.strictEqual(VTC.get(key), has ? LIST.find((e) => e.key === key) : undefined, `get ${String(key)}`);
    assert.strictEqual(VTC.catOf(key), cat, `catOf ${String(key)}`);
  }
});

test('the catalogue cannot be changed by a page', () => {
  assert.ok(Object.isFrozen(VTC) && Object.isFrozen(VTC.LIST) && Object.isFrozen(VTC.CATS));
  assert.ok(Object.isFrozen(VTC.BUILTIN_CAT) && VTC.LIST.every(Object.isFrozen));
});

test('without the design engine the catalogue is not defined', () => {
  const scope = load(['web/catalog.js']);
  assert.strictEqual(scope.VTC, undefined);
});

/* ── making designs ────────────────────────────────────────────────── */

test('every make gives a new uncleaned design with an empty name and fresh element ids', () => {
  for (const entry of LIST) {
    const a = entry.make();
    const b = entry.make();
    assert.deepStrictEqual(Object.keys(a).sort(), ['bg', 'els', 'h24', 'name', 'pl', 'v'], entry.id);
    assert.ok(a.v === 1 && a.name === '' && a.h24 === true, entry.id);
    assert.ok(a.els.length > 0, entry.id);
    const ids = a.els.map((e) => e.id);
    assert.strictEqual(new Set(ids).size, ids.length, entry.id);
    for (const key of Object.keys(a.pl)) assert.ok(ids.includes(key), `${entry.id}: placement for ${key}`);
    assert.ok(a.els.every((e, i) => e.id !== b.els[i].id), `${entry.id}: ids differ between makes`);
    assert.deepStrictEqual(byPosition(a), byPosition(b), entry.id);
  }
});

test('two makes share no record, so changing one design leaves the other and the entry as they were', () => {
  const seen = new Set();
  const walk = (value) => {
    if (value === null || typeof value !== 'object') return;
    assert.ok(!seen.has(value), 'a record is shared');
    seen.add(value);
    Object.values(value).forEach(walk);
  };
  for (const entry of LIST) {
    seen.clear();
    walk(entry.make());
    walk(entry.make());
  }
});

test('two makes of one entry encode to different codes', async () => {
  const entry = VTC.get('p:paper');
  const [a, b] = await Promise.all([VTD.encode(entry.make()), VTD.encode(entry.make())]);
  assert.strictEqual(typeof a, 'string');
  assert.notStrictEqual(a, b);
});

// Values outside the cleaner's ranges that three entries carry on purpose, and what cleaning leaves of them.
const LIMITED = {
  seventies: (made, cleaned) => {
    assert.strictEqual(made.bg.stops.length, 10);
    assert.deepStrictEqual(cleaned.bg.stops, made.bg.stops.slice(0, 6));
    return ['bg.stops'];
  },
  colorgrid: (made, cleaned) => {
    assert.strictEqual(made.els[3].ar, 60);
    assert.strictEqual(cleaned.els[3].ar, 10);
    return ['els.3.ar'];
  },
  'focus-bar': (made, cleaned) => {
    const bar = made.els.findIndex((e) => e.type === 'bar');
    assert.strictEqual(made.els[bar].s, 220);
    assert.strictEqual(cleaned.els[bar].s, 200);
    return [`els.${bar}.s`];
  }
};

test('cleaning keeps every value a design is made with, apart from the three limited on purpose', () => {
  for (const entry of LIST) {
    const made = plain(entry.make());
    const cleaned = plain(VTD.clean(made));
    const limited = LIMITED[entry.id] ? LIMITED[entry.id](made, cleaned) : [];
    const same = (where, a, b) => {
      if (!limited.includes(where)) assert.deepStrictEqual(b, a, `${entry.id}: ${where}`);
    };
    for (const key of Object.keys(made.bg)) same('bg.' + key, made.bg[key], cleaned.bg[key]);
    assert.strictEqual(cleaned.els.length, made.els.length, entry.id);
    made.els.forEach((e, i) => Object.keys(e).forEach((key) => same(`els.${i}.${key}`, e[key], cleaned.els[i][key])));
    same('pl', made.pl, cleaned.pl);
    assert.deepStrictEqual(plain(VTD.clean(cleaned)), cleaned, `${entry.id}: cleaning again changes nothing`);
  }
});

test('a gradient given as bare colours spaces them evenly, to the nearest whole percent', () => {
  const positions = (id) => plain(VTC.get('p:' + id).make().bg.stops).map((stop) => stop[1]);
  assert.deepStrictEqual(positions('holo'), [0, 33, 67, 100]);
  assert.deepStrictEqual(positions('candy'), [0, 25, 50, 75, 100]);
  assert.deepStrictEqual(positions('peach'), [0, 50, 100]);
  assert.strictEqual(VTC.get('p:ice').make().bg.angle, 160, 'a radial gradient leaves the base angle');
});

test('designs use only the engine\'s fonts and stickers', () => {
  const fonts = new Set(VTD.FONTS.map(familyOf));
  const stickers = new Set(VTD.STICKERS);
  const used = new Set();
  for (const entry of LIST) {
    for (const e of entry.make().els) {
      assert.ok(fonts.has(e.font), `${entry.id}: font ${e.font}`);
      if (e.type === 'image') {
        assert.ok(e.src.startsWith('vt:') && stickers.has(e.src.slice(3)), `${entry.id}: picture ${e.src}`);
        used.add(e.src.slice(3));
      }
    }
  }
  assert.ok(used.has('rabbit') && used.has('latte') && used.has('camera'));
});

test('the time-over-date designs keep the family proportions: a large time near the middle, a small date below', () => {
  // Tall, 1977 and Editorial are members with their own layout, so they are left out.
  const family = ['paper', 'sand', 'fog', 'mono', 'vfd', 'neon-pink', 'cyber', 'ice', 'peach', 'deep-sea', 'lime',
    'candy', 'nebula', 'gold', 'holo', 'dusk', 'first-snow', 'rainy', 'fireflies', 'reef', 'sakura', 'hangul',
    'marker', 'script', 'outline'];
  const outside = [];
  for (const id of family) {
    const els = VTC.get('p:' + id).make().els;
    const time = els.find((e) => e.type === 'time');
    const date = els.find((e) => e.type === 'date');
    if (Math.abs(time.y - 46) > 4) outside.push(`${id}: time at y ${time.y}`);
    if (time.s < 20 || time.s > 28) outside.push(`${id}: time ${time.s} tall`);
    if (date.y < 64 || date.y > 70) outside.push(`${id}: date at y ${date.y}`);
    if (date.s < 2.6 || date.s > 3.4) outside.push(`${id}: date ${date.s} tall`);
  }
  assert.deepStrictEqual(outside, []);
});

/* ── the designs given in full ─────────────────────────────────────── */

const glow = (c, b) => ({ c, b });
const shadow = (c, b, y) => ({ c, b, x: 0, y });

// The catalogue's base background under an entry's own fields.
const catalogBg = (fields) => ({
  kind: 'solid', color: '#0b0b0e', angle: 160, stops: [['#000000', 0], ['#222222', 100]], ...fields
});
// The engine's full background of a new design under a design's own fields.
const engineBg = (fields) => ({ ...plain(VTD.blank().bg), ...fields });

// A made design against its description: each element is its type's start values with the named fields over them.
function assertDesign(design, expected, label) {
  const d = byPosition(design);
  assert.deepStrictEqual(d.bg, expected.bg, `${label}: background`);
  assert.strictEqual(d.els.length, expected.els.length, `${label}: element count`);
  expected.els.forEach(([type, fields], i) => {
    const start = plain(VTD.el(type));
    delete start.id;
    assert.deepStrictEqual(d.els[i], { ...start, ...fields }, `${label}: element ${i} (${type})`);
  });
  const pl = {};
  (expected.pl || []).forEach((p, i) => { if (p) pl[i] = { x: p[0], y: p[1], s: p[2] }; });
  assert.deepStrictEqual(d.pl, pl, `${label}: portrait placements`);
  assert.ok(d.v === 1 && d.name === '' && d.h24 === true, label);
}

const GIVEN = {
  paper: {
    bg: catalogBg({ color: '#f2efe9' }),
    els: [
      ['time', { y: 46, s: 28, w: 200, color: '#1a1a1a', ls: -0.04 }],
      ['date', { y: 66, s: 2.8, up: true, ls: 0.35, color: '#1a1a1a', op: 0.55, w: 500 }]
    ]
  },
  split: {
    bg: catalogBg({
      kind: 'linear', angle: 90, stops: [['#111111', 0], ['#111111', 50], ['#f2f2ef', 50], ['#f2f2ef', 100]]
    }),
    els: [
      ['time', { x: 25, y: 50, s: 34, fmt: 'h', w: 200, color: '#f2f2ef' }],
      ['time', { x: 75, y: 50, s: 34, fmt: 'm', w: 200, color: '#111111' }]
    ]
  },
  seventies: {
    bg: catalogBg({
      kind: 'linear', angle: 180,
      stops: [['#3b2414', 0], ['#3b2414', 55], ['#e36414', 55], ['#e36414', 65], ['#f6aa1c', 65], ['#f6aa1c', 75],
        ['#9a031e', 75], ['#9a031e', 85], ['#3b2414', 85], ['#3b2414', 100]]
    }),
    els: [
      ['time', { y: 33, s: 22, font: 'Shrikhand', color: '#fbe3c3', sh: shadow('#9a031e', 0, 0.05) }],
      ['date', { y: 48, s: 3, font: 'Shrikhand', df: 'md', color: '#f6aa1c' }]
    ]
  },
  amber: {
    bg: catalogBg({ color: '#120b00', grain: 0.35, vignette: 0.7 }),
    els: [
      ['text', { text: '$ date +%H:%M', x: 22, y: 26, s: 3.4, font: 'IBM Plex Mono', color: '#ffb000', al: 'left',
        glow: glow('#ff9500', 0.3), op: 0.75 }],
      ['time', { y: 50, s: 20, font: 'IBM Plex Mono', w: 500, fmt: 'hms', color: '#ffb000',
        glow: glow('#ff9500', 0.22) }],
      ['date', { y: 68, s: 2.8, font: 'IBM Plex Mono', df: 'iso', color: '#ffb000', op: 0.6 }]
    ]
  },
  cyber: {
    bg: catalogBg({ color: '#05060d', anim: 'rain', animColor: '#38f2ff', amount: 0.35 }),
    els: [
      ['time', { y: 46, s: 24, font: 'Orbitron', w: 800, grad: { a: 90, from: '#38f2ff', to: '#ff2bd6' },
        glow: glow('#38f2ff', 0.15) }],
      ['date', { y: 64, s: 2.6, font: 'Orbitron', up: true, ls: 0.35, color: '#38f2ff', op: 0.7 }]
    ]
  },
  riso: {
    bg: catalogBg({ color: '#f3ecdf', grain: 0.3 }),
    els: [
      ['time', { x: 49, y: 49, s: 30, font: 'Archivo Black', color: '#ff48b0', blend: 'multiply' }],
      ['time', { x: 51, y: 51.5, s: 30, font: 'Archivo Black', color: '#00a0e4', blend: 'multiply' }]
    ]
  },
  colorgrid: {
    bg: catalogBg({ color: '#f5f2ea' }),
    els: [
      ['shape', { x: 16, y: 25, s: 30, ar: 1.6, fill: '#d62828' }],
      ['shape', { x: 88, y: 78, s: 20, ar: 1.4, fill: '#1d3fbb' }],
      ['shape', { x: 86, y: 14, s: 24, ar: 0.6, fill: '#f6c12b' }],
      ['shape', { x: 31, y: 50, s: 2, ar: 60, fill: '#111111' }],
      ['shape', { x: 50, y: 62, s: 140, ar: 0.014, fill: '#111111' }],
      ['time', { x: 60, y: 40, s: 18, font: 'Space Grotesk', w: 700, color: '#111111' }]
    ]
  },
  twin: {
    bg: catalogBg({ color: '#151517' }),
    els: [
      ['analog', { x: 32, y: 50, s: 46, face: '#1f1f22', ring: '#2c2c30', tick: '#e8e8e8', hand: '#f2f2f2',
        secc: '#ffcc00' }],
      ['time', { x: 74, y: 46, s: 13, font: 'Inter Tight', w: 300, color: '#f2f2f2' }],
      ['date', { x: 74, y: 58, s: 2.4, color: '#9a9aa2' }]
    ],
    pl: [[50, 38, 60], [50, 74, 14], [50, 84, 3.4]]
  },
  dashboard: {
    bg: catalogBg({ color: '#111216' }),
    els: [
      ['time', { x: 8, y: 38, s: 13, font: 'JetBrains Mono', w: 500, fmt: 'hms', color: '#f2f2f2', al: 'left' }],
      ['date', { x: 8.5, y: 54, s: 2.6, font: 'JetBrains Mono', df: 'full', color: '#8a8a93', al: 'left' }],
      ['bar', { x: 32, y: 72, s: 44, unit: 'minute', fill: '#7ee0c3' }],
      ['bar', { x: 32, y: 78, s: 44, unit: 'hour', fill: '#ffd23f' }],
      ['bar', { x: 32, y: 84, s: 44, unit: 'day', fill: '#ff5470' }],
      ['analog', { x: 80, y: 50, s: 30, face: '#17181d', ring: '#262832', secc: '#7ee0c3' }]
    ],
    pl: [[8, 24, 15], [8.5, 33, 3.2], [50, 80, 76], [50, 86, 76], [50, 92, 76], [50, 56, 48]]
  },
  'ph-puppy': {
    bg: catalogBg({ kind: 'linear', angle: 170, stops: [['#fff1d6', 0], ['#ffd1a8', 100]] }),
    els: [
      ['text', { text: 'walk time?', x: 34, y: 30, s: 4.6, font: 'Caveat', w: 700, color: '#8a4b1f' }],
      ['time', { x: 34, y: 50, s: 24, font: 'Fraunces', w: 700, color: '#5a2f12' }],
      ['date', { x: 34, y: 68, s: 3, font: 'Fraunces', it: true, color: '#8a4b1f' }],
      ['image', { src: 'vt:puppy', x: 77, y: 58, s: 60 }]
    ],
    pl: [[50, 18, 6], [50, 32, 26], [50, 44, 4], [50, 74, 52]]
  }
};

const PHOTO = [
  {
    bg: { kind: 'linear', angle: 180, stops: [['#0f1020', 0], ['#2a1840', 60], ['#ff5e62', 100]] },
    els: [
      ['time', { y: 34, s: 24, font: 'Unbounded', w: 800, ls: -0.03 }],
      ['date', { y: 51, s: 3.4, font: 'Unbounded', w: 400, up: true, ls: 0.3, op: 0.75 }],
      ['image', { src: 'vt:car', x: 52, y: 76, s: 90 }]
    ]
  },
  {
    bg: { kind: 'linear', angle: 135, stops: [['#ffd3a5', 0], ['#fd6585', 100]] },
    els: [
      ['time', { x: 36, y: 44, s: 26, font: 'Shrikhand', sh: shadow('rgba(120,30,40,.35)', 0.05, 0.03) }],
      ['text', { text: '오늘도 고생했어', x: 36, y: 66, s: 4.2, font: 'Gowun Batang', color: '#fff4ec', w: 700 }],
      ['image', { src: 'vt:cat-orange', x: 80, y: 60, s: 62 }]
    ],
    pl: [[50, 30, 26], [50, 44, 5], [50, 72, 60]]
  },
  {
    bg: { kind: 'linear', angle: 180, stops: [['#7fd3f7', 0], ['#ffe7b8', 100]] },
    els: [
      ['text', { text: 'next stop: the beach', y: 18, s: 4, font: 'Caveat', color: '#1d4e6b', w: 700 }],
      ['time', { y: 38, s: 24, font: 'Righteous', sh: shadow('rgba(29,78,107,.35)', 0.04, 0.03) }],
      ['image', { src: 'vt:van', y: 74, s: 78 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#ffd23f' },
    els: [
      ['text', { text: '산책 가자!', x: 34, y: 30, s: 5, font: 'Jua', color: '#7a4b12' }],
      ['time', { x: 34, y: 50, s: 24, font: 'Jua', color: '#3a2a12' }],
      ['date', { x: 34, y: 68, s: 3.4, font: 'Jua', df: 'md', color: '#7a4b12' }],
      ['image', { src: 'vt:shiba', x: 77, y: 56, s: 72 }]
    ],
    pl: [[50, 20, 6], [50, 34, 26], [50, 46, 4], [50, 74, 56]]
  },
  {
    bg: { kind: 'radial', stops: [['#16234d', 0], ['#04060f', 100]], anim: 'stars', amount: 0.7 },
    els: [
      ['time', { x: 38, y: 46, s: 22, font: 'Orbitron', w: 600, color: '#e6ecff', glow: glow('#7aa2ff', 0.3) }],
      ['date', { x: 38, y: 62, s: 3, font: 'Orbitron', up: true, ls: 0.25, op: 0.7 }],
      ['image', { src: 'vt:astronaut', x: 78, y: 48, s: 56, rot: -12 }]
    ],
    pl: [[50, 30, 22], [50, 42, 3.4], [50, 70, 56]]
  },
  {
    bg: { kind: 'solid', color: '#f2f2ef' },
    els: [
      ['time', { y: 40, s: 30, font: 'Anton', color: '#111111', ls: 0.02 }],
      ['date', { y: 58, s: 3, font: 'Space Mono', df: 'wd', up: true, ls: 0.4, color: '#111111' }],
      ['image', { src: 'vt:sneaker', x: 58, y: 76, s: 62, rot: -12 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#cdb8f0' },
    els: [
      ['time', { y: 36, s: 26, font: 'Dela Gothic One', color: '#1b1030' }],
      ['date', { y: 54, s: 3.2, font: 'Zen Maru Gothic', w: 700, color: '#3a2a5a' }],
      ['image', { src: 'vt:cat-black', y: 88, s: 46 }]
    ]
  },
  {
    bg: { kind: 'linear', angle: 160, stops: [['#c9e7ff', 0], ['#ffe1f0', 100]] },
    els: [
      ['time', { y: 62, s: 28, font: 'Black Han Sans', sh: shadow('rgba(80,90,140,.3)', 0.05, 0.03) }],
      ['image', { src: 'vt:cat-white', y: 30, s: 40 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#efe8dc' },
    els: [
      ['image', { src: 'vt:monstera', x: 22, y: 56, s: 64 }],
      ['time', { x: 62, y: 46, s: 26, font: 'Instrument Serif', it: true, w: 400, color: '#1f3b2d' }],
      ['date', { x: 62, y: 64, s: 3.4, font: 'Instrument Serif', df: 'long', color: '#1f3b2d', op: 0.8 }]
    ],
    pl: [[50, 72, 56], [50, 30, 26], [50, 44, 4]]
  },
  {
    bg: { kind: 'solid', color: '#0e0f13', anim: 'bubbles', amount: 0.4 },
    els: [
      ['time', { x: 50, y: 34, s: 22, font: 'Outfit', w: 600 }],
      ['image', { src: 'vt:kitten-grey', y: 72, s: 66 }]
    ]
  }
];

const STARTERS = [
  {
    bg: { kind: 'solid', color: '#000000' },
    els: [
      ['time', { y: 46, w: 200, ls: -0.04, s: 26 }],
      ['sec', { x: 79, y: 52, s: 5, op: 0.6 }],
      ['date', { y: 66, op: 0.55, w: 300 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#f2f2ef' },
    els: [
      ['time', { x: 36, y: 50, fmt: 'stack', s: 30, w: 800, ls: -0.06, al: 'left', color: '#111111' }],
      ['date', { x: 72, y: 62, df: 'wd', s: 4, w: 600, al: 'left', color: '#111111' }],
      ['date', { x: 72, y: 69, df: 'md', s: 3, w: 300, al: 'left', color: '#111111' }],
      ['bar', { x: 77, y: 76, s: 22, unit: 'minute', fill: '#e10600', track: '#d8d8d4', r: 0 }]
    ]
  },
  {
    bg: { kind: 'linear', angle: 120, stops: [['#2f6bff', 0], ['#00c9a7', 50], ['#ff6b8b', 100]], anim: 'aurora' },
    els: [
      ['time', { y: 46, font: 'Outfit', w: 200, s: 20,
        plate: { c: 'rgba(255,255,255,.1)', p: 0.25, r: 0.18, blur: 24, bc: 'rgba(255,255,255,.25)' } }],
      ['date', { y: 66, font: 'Outfit', w: 400, op: 0.85 }]
    ]
  },
  {
    bg: { kind: 'radial', stops: [['#1a0b2e', 0], ['#05010a', 100]] },
    els: [
      ['time', { y: 46, font: 'Orbitron', w: 500, s: 18, color: '#ff4fd8', glow: glow('#ff2bd6', 0.25) }],
      ['date', { y: 66, font: 'Orbitron', s: 3, color: '#7df9ff', glow: glow('#00e5ff', 0.4), up: true, ls: 0.2 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#071007', grain: 0.35, vignette: 0.6 },
    els: [
      ['text', { text: '> SYSTEM TIME', y: 30, font: 'VT323', s: 5, color: '#57ff7a', glow: glow('#2bff5a', 0.3) }],
      ['time', { y: 52, fmt: 'hms', font: 'VT323', s: 22, color: '#57ff7a', glow: glow('#2bff5a', 0.25) }],
      ['date', { y: 72, df: 'iso', font: 'VT323', s: 5, color: '#57ff7a', op: 0.7 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#efe8dc' },
    els: [
      ['date', { y: 28, df: 'wd', font: 'Fraunces', s: 3.2, up: true, ls: 0.35, w: 500, color: '#1b1b1b' }],
      ['time', { y: 52, font: 'Fraunces', it: true, w: 300, s: 26, color: '#1b1b1b' }],
      ['date', { y: 76, df: 'long', font: 'Fraunces', s: 3.4, op: 0.7, color: '#1b1b1b' }]
    ]
  },
  {
    bg: { kind: 'radial', stops: [['#16234d', 0], ['#04060f', 100]], anim: 'stars', amount: 0.6 },
    els: [
      ['time', { y: 48, font: 'Outfit', w: 100, s: 24 }],
      ['date', { y: 67, font: 'Outfit', w: 300, op: 0.7 }]
    ]
  },
  {
    bg: { kind: 'linear', angle: 180, stops: [['#ff7e5f', 0], ['#feb47b', 55], ['#2b1055', 100]], anim: 'flow' },
    els: [
      ['time', { y: 48, font: 'Playfair Display', w: 500, s: 22, sh: shadow('rgba(0,0,0,.35)', 0.08, 0.03) }],
      ['date', { y: 68, font: 'Playfair Display', it: true, s: 3.6, op: 0.9 }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#151517' },
    els: [['analog', { y: 50, s: 70 }]]
  },
  {
    bg: { kind: 'solid', color: '#0e0f13' },
    els: [
      ['time', { y: 40, font: 'Space Grotesk', w: 600, s: 18 }],
      ['bar', { y: 58, s: 50, unit: 'minute', fill: '#7ee0c3' }],
      ['bar', { y: 63, s: 50, unit: 'hour', fill: '#ffd23f' }],
      ['bar', { y: 68, s: 50, unit: 'day', fill: '#ff5470' }],
      ['date', { y: 78, font: 'Space Grotesk', s: 3, op: 0.6 }]
    ]
  },
  {
    bg: {
      kind: 'conic', stops: [['#ff9a9e', 0], ['#fad0c4', 33], ['#a1c4fd', 66], ['#ff9a9e', 100]],
      anim: 'bokeh', animColor: '#ffffff', amount: 0.5
    },
    els: [
      ['time', { y: 48, font: 'Pacifico', s: 18, color: '#ffffff', sh: shadow('rgba(80,30,80,.35)', 0.06, 0.03) }],
      ['date', { y: 68, font: 'Caveat', s: 5, color: '#ffffff' }]
    ]
  },
  {
    bg: { kind: 'solid', color: '#0b0b0e', anim: 'snow', amount: 0.5 },
    els: [
      ['time', { y: 48, font: 'Bebas Neue', s: 30, ls: 0.02 }],
      ['date', { y: 70, font: 'Bebas Neue', s: 4, ls: 0.3, op: 0.7, up: true }]
    ]
  }
];

test('the ten catalogue entries given in full are made exactly so', () => {
  for (const [id, expected] of Object.entries(GIVEN)) assertDesign(VTC.get('p:' + id).make(), expected, id);
});

test('the photo templates are made exactly so, and the first ten photo entries make them', () => {
  assert.strictEqual(VTD.PHOTO_TEMPLATES.length, 10);
  const photos = LIST.filter((e) => e.cat === 'photo');
  PHOTO.forEach((expected, i) => {
    const label = `photo template ${i} (${photos[i].id})`;
    assertDesign(VTD.PHOTO_TEMPLATES[i](), { ...expected, bg: engineBg(expected.bg) }, label);
    assert.deepStrictEqual(byPosition(photos[i].make()), byPosition(VTD.PHOTO_TEMPLATES[i]()), label);
  });
});

test('the twelve starter designs are made exactly so', () => {
  assert.strictEqual(VTD.TEMPLATES.length, 12);
  STARTERS.forEach((expected, i) => {
    assertDesign(VTD.TEMPLATES[i](), { ...expected, bg: engineBg(expected.bg) }, `starter ${i + 1}`);
  });
});

test('the engine\'s ready-made designs are new at every call and survive cleaning unchanged', () => {
  for (const make of [...VTD.TEMPLATES, ...VTD.PHOTO_TEMPLATES]) {
    const a = plain(make());
    const b = plain(make());
    assert.ok(a.els.every((e, i) => e.id !== b.els[i].id));
    const cleaned = plain(VTD.clean(a));
    for (const key of Object.keys(a.bg)) assert.deepStrictEqual(cleaned.bg[key], a.bg[key], 'bg.' + key);
    a.els.forEach((e, i) => assert.ok(isDeepStrictEqual(cleaned.els[i], { ...cleaned.els[i], ...e }), `element ${i}`));
    assert.deepStrictEqual(cleaned.pl, a.pl);
  }
});
