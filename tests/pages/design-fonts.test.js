'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {loadDesign, same} = require('./design-env.js');

const WEB = path.join(__dirname, '..', '..', 'web');

const CSS2 = 'https://fonts.googleapis.com/css2?family=';
const FONT_CSS = '@font-face { font-family: "X"; src: url(https://fonts.gstatic.com/x.woff2); }';

// A page stand-in that records what the engine adds to the head, the faces it makes and the requests it
// sends; `answer(url)` gives {status, body} or throws for a network failure.
function fakePage(answer = () => ({status: 404, body: ''})) {
  const page = {head: [], faces: [], fontsAdded: [], events: [], requests: []};
  page.globals = {
    document: {
      head: {appendChild: (node) => page.head.push(node)},
      createElement: (tag) => ({tag}),
      querySelector: (selector) => (page.linksServedFonts && selector === 'link[href="/fonts/fonts.css"]' ? {} : null),
      fonts: {add: (face) => page.fontsAdded.push(face.family)},
      addEventListener: () => {},
    },
    FontFace: class {
      constructor(family, source) {
        if (page.refuseFaces) throw new SyntaxError('bad source');
        this.family = family;
        this.source = source;
        page.faces.push(this);
      }
      load() {
        return page.failLoads ? Promise.reject(new Error('404')) : Promise.resolve(this);
      }
    },
    Event: class {
      constructor(type) {
        this.type = type;
      }
    },
    dispatchEvent: (e) => page.events.push(e.type),
    fetch: async (url) => {
      page.requests.push(url);
      const {status, body} = await answer(url);
      return {ok: status >= 200 && status < 300, status, text: async () => body};
    },
  };
  return page;
}

const settle = () => new Promise((r) => setTimeout(r, 0));

test('FONTS lists the 52 families with their axes, Inter Tight first', () => {
  const {VTD} = loadDesign();
  assert.equal(VTD.FONTS.length, 52);
  assert.equal(VTD.FONTS[0].name, 'Inter Tight');
  assert.equal(new Set(VTD.FONTS.map((f) => f.axes).filter(Boolean)).size, 19);
  const axes = Object.fromEntries(VTD.FONTS.map((f) => [f.name, f.axes]));
  assert.equal(axes['Barlow Condensed'], 'wght@100;200;300;400;500;600;700;800;900');
  assert.equal(axes['Libre Baskerville'], 'ital,wght@0,400;0,700;1,400');
  assert.equal(axes['Bebas Neue'], '');
  assert.equal(VTD.FONTS.filter((f) => !f.axes).length, 21);
  assert.equal(VTD.FONTS[51].name, 'Zen Maru Gothic');
});

test('loadFont adds one style-sheet link per listed family and nothing for other texts', () => {
  const page = fakePage();
  const {VTD} = loadDesign(page.globals);
  for (const ref of ['Inter Tight', 'Inter Tight', 'Bebas Neue', 'Press Start 2P', 'Comic Sans', 'inter tight', 5,
                     null, undefined]) {
    VTD.loadFont(ref);
  }
  same(page.head.map((n) => [n.tag, n.rel, n.href]), [
    ['link', 'stylesheet', '/fonts/fonts.css'],
    ['link', 'stylesheet', CSS2 + 'Bebas+Neue&display=swap'],
    ['link', 'stylesheet', CSS2 + 'Press+Start+2P&display=swap'],
  ]);
  assert.equal(page.requests.length, 0);
});

// The families that web/fonts/fonts.css declares, as the generator wrote it.
function servedFamilies() {
  const css = fs.readFileSync(path.join(WEB, 'fonts', 'fonts.css'), 'utf8');
  return [...new Set(Array.from(css.matchAll(/font-family:"([^"]+)"/g), (m) => m[1]))];
}

test('the families the program serves are never asked of the web; every other listed family is', async () => {
  const served = servedFamilies();
  assert.equal(served.length, 9);
  for (const pageLinks of [false, true]) {
    const page = fakePage(() => ({status: 200, body: FONT_CSS}));
    page.linksServedFonts = pageLinks;
    const {VTD} = loadDesign(page.globals);
    for (const family of served) {
      assert.ok(VTD.FONTS.some((f) => f.name === family), family);
      VTD.loadFont(family);
      VTD.loadFont('g:' + family);
      assert.equal(await VTD.loadGoogle(family), true, family);
    }
    await settle();
    assert.equal(page.requests.length, 0);
    same(page.head.map((n) => n.href), pageLinks ? [] : ['/fonts/fonts.css']);
  }
  const page = fakePage();
  const {VTD} = loadDesign(page.globals);
  for (const font of VTD.FONTS) VTD.loadFont(font.name);
  const web = page.head.filter((n) => n.href.startsWith(CSS2)).map((n) => decodeURIComponent(n.href.slice(CSS2.length)));
  same(web.map((q) => q.split(/[:&]/)[0].replace(/\+/g, ' ')),
       VTD.FONTS.map((f) => f.name).filter((name) => !served.includes(name)));
});

// The Hangul syllables of a text.
const syllables = (text) => [...new Set(Array.from(text).filter((ch) => ch >= '\uac00' && ch <= '\ud7a3'))];

test('every Korean syllable the pages write lies in a served slice of Noto Sans KR', () => {
  const css = fs.readFileSync(path.join(WEB, 'fonts', 'fonts.css'), 'utf8');
  const ranges = Array.from(css.matchAll(/font-family:"Noto Sans KR";[^}]*unicode-range:([^}]+)/g), (m) => m[1])
                     .join(',').split(',').map((part) => part.replace(/^U\+/i, '').split('-').map((h) => parseInt(h, 16)));
  const covered = (ch) => ranges.some(([lo, hi = lo]) => ch.codePointAt(0) >= lo && ch.codePointAt(0) <= hi);
  const dates = [5, 6, 7, 8, 9, 10, 11].map((day) => new Date(2026, 0, day, day * 2).toLocaleString('ko-KR', {
    weekday: 'long', year: 'numeric', month: 'long', day: 'numeric', hour: 'numeric', hour12: true}));
  for (const [name, text] of [...['app/app.js', 'faces.js', 'i18n.js', 'design.js'].map((file) =>
                                [file, fs.readFileSync(path.join(WEB, file), 'utf8')]), ['dates', dates.join(' ')]]) {
    same(syllables(text).filter((ch) => !covered(ch)), [], name);
  }
});

test('loadGoogle walks from weight ranges to the plain family and installs the first real style sheet', async () => {
  const page = fakePage((url) => {
    if (url.includes('ital,wght')) return {status: 400, body: 'no such axis'};
    if (url.includes('wght@100..900')) return {status: 200, body: '/* empty */'};
    return {status: 200, body: FONT_CSS};
  });
  const {VTD} = loadDesign(page.globals);
  VTD.loadFont('g:Roboto Slab');
  await settle();
  assert.equal(await VTD.loadGoogle('Roboto Slab'), true);  // asked for already: no request of its own
  await new Promise((r) => setTimeout(r, 20));
  same(page.requests, [
    CSS2 + 'Roboto+Slab:ital,wght@0,100..900;1,100..900&display=swap',
    CSS2 + 'Roboto+Slab:wght@100..900&display=swap',
    CSS2 + 'Roboto+Slab:wght@300;400;500;700;900&display=swap',
  ]);
  same(page.head.map((n) => [n.tag, n.textContent]), [['style', FONT_CSS]]);
});

test('a family that every request fails is reported false, then and on every later call', async () => {
  let calls = 0;
  const page = fakePage(() => {
    calls++;
    if (calls === 2) throw new TypeError('network down');
    return {status: calls === 3 ? 500 : 200, body: 'no faces'};
  });
  const {VTD} = loadDesign(page.globals);
  const first = VTD.loadGoogle('Nope Sans');
  assert.equal(await VTD.loadGoogle('Nope Sans'), true);  // still trying
  assert.equal(await first, false);
  assert.equal(page.requests.length, 5);
  assert.equal(page.requests[4], CSS2 + 'Nope+Sans&display=swap');
  assert.equal(await VTD.loadGoogle('Nope Sans'), false);
  VTD.loadFont('g:Nope Sans');
  assert.equal(page.requests.length, 5);
  assert.equal(page.head.length, 0);
});

test('user fonts load from the design under their own family, again only when the source changes length', async () => {
  const page = fakePage();
  const {VTD} = loadDesign(page.globals);
  const src = (body) => 'data:font/woff2;base64,' + body;
  VTD.clean({fonts: [{id: 'f1', src: src('AAAA')}]});
  VTD.loadFont('u:f1');
  VTD.loadFont('u:f1');
  VTD.loadFont('u:nothere');
  await settle();
  same(page.faces.map((f) => [f.family, f.source]), [['vtu-f1', 'url("' + src('AAAA') + '")']]);
  same(page.fontsAdded, ['vtu-f1']);
  same(page.events, ['resize']);

  VTD.clean({fonts: [{id: 'f1', src: src('BBBB')}]});  // same length: kept as loaded
  VTD.loadFont('u:f1');
  VTD.clean({fonts: [{id: 'f1', src: src('BBBBBBBB')}]});
  VTD.loadFont('u:f1');
  await settle();
  same(page.faces.map((f) => f.source), ['url("' + src('AAAA') + '")', 'url("' + src('BBBBBBBB') + '")']);
  assert.equal(VTD.famOf('u:f1'), 'vtu-f1');

  page.failLoads = true;
  VTD.clean({fonts: [{id: 'f2', src: src('CC==')}]});
  VTD.loadFont('u:f2');
  page.refuseFaces = true;
  VTD.clean({fonts: [{id: 'f3', src: src('DD==')}]});
  VTD.loadFont('u:f3');
  await settle();
  same(page.fontsAdded, ['vtu-f1', 'vtu-f1']);
});

test('famOf and srcURL', () => {
  const {VTD} = loadDesign();
  for (const [ref, family] of [['Oswald', 'Oswald'], ['g:Roboto Slab', 'Roboto Slab'], ['u:ab12', 'vtu-ab12'],
                               [null, 'Inter Tight'], [7, 'Inter Tight'], ['Anything', 'Anything']]) {
    assert.equal(VTD.famOf(ref), family, String(ref));
  }
  const data = 'data:image/png;base64,iVBORw0KGgo=';
  for (const [ref, url] of [['vt:cat-orange', '/ex/cat-orange.webp'], [data, data],
                            ['/i/abcdefabcdef12.png', '/i/abcdefabcdef12.png'], ['', ''], [null, null]]) {
    assert.equal(VTD.srcURL(ref), url, String(ref));
  }
});

test('every sticker name is a reference that resolves to a served picture', () => {
  const {VTD} = loadDesign();
  same(VTD.STICKERS, ['cat-orange', 'cat-white', 'cat-black', 'kitten-grey', 'shiba', 'puppy', 'rabbit', 'car', 'van',
                      'sneaker', 'camera', 'latte', 'astronaut', 'monstera', 'hanok', 'lighthouse']);
  for (const name of VTD.STICKERS) {
    const ref = 'vt:' + name;
    assert.equal(VTD.clean({bg: {img: ref}}).bg.img, ref);
    assert.ok(fs.existsSync(path.join(WEB, VTD.srcURL(ref))), name);
  }
});

test('picture and font references: data addresses, stickers and uploaded paths only', () => {
  const {VTD} = loadDesign();
  const pic = 'data:image/png;base64,';
  for (const [v, want] of [
           [pic + 'iVBO+/=', true], ['DATA:IMAGE/JPEG;BASE64,abc', true], ['data:image/jpg;base64,a', true],
           ['data:image/gif;base64,R0lG', true], [pic, false], [pic + 'a b', false],
           ['data:image/svg+xml;base64,PHN2Zz4=', false], ['data:image/png,raw', false], [pic + 'A'.repeat(5999977), true],
           [pic + 'A'.repeat(5999978), false], [5, false], [null, false],
         ]) {
    assert.equal(VTD.isData(v), want, String(v).slice(0, 40) + ' ' + String(v).length);
  }
  const font = (type) => 'data:' + type + ';base64,d09G';
  for (const [v, want] of [
           [font('font/woff2'), true], [font('FONT/TTF'), true], [font('application/vnd.ms-opentype'), true],
           [font('application/x-font-woff'), true], [font('application/octet-stream'), true],
           [font('font/collection'), false], [font('text/css'), false], ['data:font/woff2;base64,', false],
           ['data:font/woff;base64,' + 'A'.repeat(3999977), true], ['data:font/woff;base64,' + 'A'.repeat(3999978), false],
         ]) {
    assert.equal(VTD.isFontData(v), want, String(v).slice(0, 40) + ' ' + String(v).length);
  }
  const image = (src) => VTD.clean({els: [{type: 'image', src}]}).els[0].src;
  for (const [src, want] of [
           ['vt:lighthouse', 'vt:lighthouse'], ['vt:dragon', ''], ['vt:Shiba', ''], ['/i/abcdefabcdef12.jpg', true],
           ['/i/ABCDEFABCDEF12.jpg', ''], ['/i/abcdefabcdef12.JPG', ''], ['/i/abc.png', ''], ['/i/abcdefabcdef12.gif', ''],
           ['/i/abcdefabcdef12.png?x', ''], ['https://example.com/a.png', ''],
         ]) {
    assert.equal(image(src), want === true ? src : want, src);
  }
  const fontSrc = (src) => VTD.clean({fonts: [{src}]}).fonts.map((f) => f.src)[0] || '';
  for (const [src, want] of [['/i/abcdefabcdef12.woff2', true], ['/i/abcdefabcdef12.otf', true],
                             ['/i/abcdefabcdef12.eot', ''], ['/i/abcdefabcdef12.WOFF', ''], ['/fonts/x.woff2', '']]) {
    assert.equal(fontSrc(src), want === true ? src : want, src);
  }
});
