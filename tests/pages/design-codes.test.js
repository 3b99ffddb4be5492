'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const {loadDesign, same} = require('./design-env.js');

const b64url = (text) => Buffer.from(text).toString('base64url');
const zCode = (text) => 'z' + zlib.deflateRawSync(Buffer.from(text), {level: 9}).toString('base64url');

const STICKER = 'vt:cat-orange';
const DATA_PNG = 'data:image/png;base64,iVBORw0KGgo=';
const DATA_SLIDE = 'data:image/webp;base64,UklGRg==';
const DATA_PHOTO = 'data:image/jpeg;base64,/9j/4AAQ';
const FONT_DATA = 'data:font/woff2;base64,d09GMgABAAAA';
const FONT_PATH = '/i/abcdefabcdef12.woff2';

// A design holding every kind of device-local data next to data that travels.
function designWithLocalData() {
  return {
    name: 'Local',
    bg: {img: DATA_PNG, slides: [STICKER, DATA_SLIDE, 'vt:shiba']},
    fonts: [{id: 'mine', n: 'Mine', src: FONT_DATA}, {id: 'up', n: 'Uploaded', src: FONT_PATH}],
    els: [
      {type: 'time', id: 't', font: 'u:mine'}, {type: 'date', id: 'd', font: 'u:up'},
      {type: 'image', id: 'photo', src: DATA_PHOTO}, {type: 'image', id: 'cat', src: STICKER},
    ],
    pl: {t: {x: 1}, photo: {x: 2}, cat: {x: 3}},
  };
}

test('the code of the empty design without a compressor is its exact JSON in base64url', async () => {
  const {VTD} = loadDesign({CompressionStream: undefined});
  const json =
      '{"v":1,"name":"","h24":true,"pl":{},"els":[],"bg":{"kind":"solid","color":"#0b0b0e","angle":160,' +
      '"stops":[["#2b1055",0],["#d16ba5",100]],"img":"","fit":"cover","pos":"50% 50%","blur":0,"bright":100,' +
      '"sat":100,"dim":0,"anim":"none","animColor":"#ffffff","speed":1,"amount":0.5,"vignette":0,"grain":0,' +
      '"slides":[],"every":10},"fonts":[]}';
  assert.equal(await VTD.encode({}), 'j' + b64url(json));
  assert.equal(await VTD.encode(null), 'j' + b64url(json));
});

test('a failing compressor reaches the caller of encode', async () => {
  class BrokenCompressionStream extends TransformStream {
    constructor() {
      super({transform: (chunk, controller) => controller.error(new TypeError('compressor broke'))});
    }
  }
  const {VTD} = loadDesign({CompressionStream: BrokenCompressionStream});
  await assert.rejects(VTD.encode(VTD.blank()), /compressor broke/);
});

test('compressed codes round-trip to the stripped, cleaned design', async () => {
  const {VTD} = loadDesign();
  const designs = [
    {}, VTD.blank(), designWithLocalData(),
    {name: '시계 ⏰ 😀 \ud800', els: [{type: 'text', text: '<img src=x onerror=alert(1)>\n"quoted"'}]},
    {els: Array.from({length: 40}, (_, i) => VTD.el(['time', 'widget', 'analog', 'text'][i % 4], {x: i}))},
  ];
  for (const d of designs.map(VTD.clean)) {  // cleaned first, so the ids are settled
    const code = await VTD.encode(d);
    assert.match(code, /^z[A-Za-z0-9_-]+$/);
    same(await VTD.decode(code), VTD.stripImages(VTD.clean(d)));
  }
});

test('any raw DEFLATE stream decodes, and any kind but "z" reads as plain', async () => {
  const {VTD} = loadDesign();
  const json = JSON.stringify({name: 'From elsewhere', els: [{type: 'sec', id: 's'}]});
  const want = VTD.clean(JSON.parse(json));
  for (const code of [zCode(json), 'j' + b64url(json), 'x' + b64url(json), 'j' + Buffer.from(json).toString('base64')]) {
    same(await VTD.decode(code), want, code.slice(0, 12));
  }
});

test('JSON that is not an object decodes to the empty design', async () => {
  const {VTD} = loadDesign();
  for (const text of ['null', '5', '"text"', '[1,2]']) same(await VTD.decode('j' + b64url(text)), VTD.clean({}), text);
});

test('broken codes decode to null', async () => {
  const {VTD} = loadDesign();
  const deflated = zlib.deflateRawSync(Buffer.from('{"name":"cut short"}'));
  const cases = [
    null, undefined, 5, {}, ['jeyJ9'], '', 'j', 'z', 'j!!!!', 'jeyJ9 ', 'jeyJ9=A', 'jeyJ9A', 'j' + b64url('{"a":'),
    'j' + b64url('not json'), 'z' + b64url('{"plain":"json"}'), 'z' + deflated.subarray(0, 8).toString('base64url'),
    'z' + zlib.deflateSync(Buffer.from('{}')).toString('base64url'),  // zlib wrapper, not raw
  ];
  for (const code of cases) assert.equal(await VTD.decode(code), null, JSON.stringify(code));
});

test('codes that are too long or inflate too far decode to null', async () => {
  const {VTD} = loadDesign();
  // 64 MB of JSON in a code of about 90 kB
  const bomb = '{"name":"' + ' '.repeat(64 << 20) + '"}';
  const bombCode = zCode(bomb);
  assert.ok(bombCode.length < 100000);
  assert.equal(await VTD.decode(bombCode), null);

  const padded = (bytes) => '{"name":"big","pad":"' + 'x'.repeat(bytes - 30) + '"}';
  assert.equal((await VTD.decode(zCode(padded(1000000)))).name, 'big');
  assert.equal(await VTD.decode(zCode(padded(1100000))), null);
  assert.equal((await VTD.decode('j' + b64url(padded(700000)))).name, 'big');
  assert.equal(await VTD.decode('j' + b64url(padded(800000))), null);  // over a million characters
});

test('stripImages removes device-local data and what hangs on it, and leaves the rest', () => {
  const {VTD} = loadDesign();
  const cleaned = VTD.clean(designWithLocalData());
  const before = JSON.stringify(cleaned);
  const d = VTD.stripImages(cleaned);
  assert.equal(JSON.stringify(cleaned), before);
  assert.equal(d.bg.img, '');
  same(d.bg.slides, [STICKER, 'vt:shiba']);
  same(d.els.map((e) => [e.id, e.font]), [['t', 'Inter Tight'], ['d', 'u:up'], ['cat', 'Inter Tight']]);
  same(d.pl, {t: {x: 1, y: 50, s: 10}, cat: {x: 3, y: 50, s: 10}});
  same(d.fonts, [{id: 'up', n: 'Uploaded', src: FONT_PATH}]);
});

test('hasImages is true only when a code would leave something out', () => {
  const {VTD} = loadDesign();
  const has = (d) => VTD.hasImages(VTD.clean(d));
  assert.equal(has({bg: {img: STICKER, slides: ['/i/abcdefabcdef12.png']}, fonts: [{src: FONT_PATH}],
                    els: [{type: 'image', src: '/i/abcdefabcdef12.jpg'}]}),
               false);
  assert.equal(has({bg: {img: DATA_PNG}}), true);
  assert.equal(has({bg: {slides: [STICKER, DATA_PNG]}}), true);
  assert.equal(has({els: [{type: 'image', src: DATA_PNG}]}), true);
  assert.equal(has({fonts: [{src: FONT_DATA}]}), true);
});

test('mapImages replaces local data in order, one awaited call at a time', async () => {
  const {VTD} = loadDesign();
  const d = VTD.clean(designWithLocalData());
  const calls = [];
  let busy = false;
  const upload = (kind) => async (src) => {
    assert.equal(busy, false);
    busy = true;
    await new Promise((r) => setTimeout(r, 1));
    busy = false;
    calls.push(src);
    return '/i/uploaded' + calls.length + '0000.' + (kind === 'font' ? 'woff2' : 'png');
  };
  const mapped = await VTD.mapImages(d, upload('pic'), upload('font'));
  same(calls, [FONT_DATA, DATA_PNG, DATA_SLIDE, DATA_PHOTO]);
  assert.equal(mapped.fonts[0].src, '/i/uploaded10000.woff2');
  assert.equal(mapped.bg.img, '/i/uploaded20000.png');
  same(mapped.bg.slides, [STICKER, '/i/uploaded30000.png', 'vt:shiba']);
  assert.equal(mapped.els[2].src, '/i/uploaded40000.png');
  assert.equal(d.bg.img, DATA_PNG);

  const withoutFontFn = await VTD.mapImages(d, async () => '/i/x.png');
  same(withoutFontFn.fonts.map((f) => f.id), ['up']);
  assert.equal(withoutFontFn.els[0].font, 'u:mine');  // the next clean drops it
  assert.equal(VTD.clean(withoutFontFn).els[0].font, 'Inter Tight');
});

test('the store hides a missing database behind empty results and passes write failures on', async () => {
  const {VTD} = loadDesign();
  same(await VTD.store.list(), []);
  assert.equal(await VTD.store.get('abc'), null);
  const rec = {id: 'abc', name: 'x', design: {}, created: 1};
  await assert.rejects(VTD.store.put(rec));
  assert.equal(typeof rec.updated, 'number');
  await assert.rejects(VTD.store.del('abc'));
});
