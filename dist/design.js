/* Vellumtide design engine: the design model, link codes, fonts, renderer, widgets and particles.
   A classic script that publishes one global, VTD; it touches no DOM while loading. */
(function (root) {
  'use strict';
  var api = {};

  /* ── model and validation ─────────────────────────────────────────── */
  /* Helpers the later sections share: own(o, k) reads an own field only, isObj, clamp, num, col, isColor,
     pick, str, flag; TYPE_NAMES; famOf, srcURL and loadFont come from "fonts and images".
     Design text (names, texts, labels) goes into the page with textContent, never as markup. Placement
     maps are keyed by element ids, and "constructor" is a valid id: look them up with own(). */

  const MAX_ELEMENTS = 40;
  const MAX_FONTS = 4;
  const MAX_STOPS = 6;
  const MAX_SLIDES = 8;
  const COLOR_MAX_LENGTH = 64;
  const ID = /^[a-z0-9]{1,12}$/;

  function own(o, k) {
    return isObj(o) && Object.prototype.hasOwnProperty.call(o, k) ? o[k] : undefined;
  }
  function isObj(v) {
    return v !== null && typeof v === 'object';
  }
  function clamp(v, lo, hi) {
    return v < lo ? lo : v > hi ? hi : v;
  }

  // Numbers as a JSON value reads: texts by their numeric value (trimmed, 0x/0o/0b allowed, empty is 0),
  // true 1, false and null 0, a one-element list its element. The unwrapping is bounded so that a deeply
  // nested list cannot exhaust the stack.
  function toNumber(v) {
    for (let depth = 0; Array.isArray(v) && v.length === 1 && depth < 32; depth++) v = v[0];
    if (Array.isArray(v)) return v.length === 0 ? 0 : NaN;
    if (typeof v === 'number') return v;
    if (typeof v === 'string') return Number(v);
    if (typeof v === 'boolean') return v ? 1 : 0;
    return v === null ? 0 : NaN;
  }
  function num(v, lo, hi, d) {
    const n = toNumber(v);
    if (!Number.isFinite(n)) return d;
    const c = clamp(n, lo, hi);
    return c === 0 ? 0 : c;  // no -0: it would not survive a trip through JSON
  }

  // Whole-text match with no nested quantifiers over overlapping classes, so it runs in linear time; the
  // length cap keeps anything long away from a style.
  const COLOR = new RegExp(
      '^(?:#[0-9a-f]{3,8}' +
      '|rgba?\\(\\s*[\\d.]+%?(?:\\s*,\\s*[\\d.]+%?){2,3}\\s*\\)' +
      '|hsla?\\(\\s*[\\d.]+(?:deg)?\\s*,\\s*[\\d.]+%\\s*,\\s*[\\d.]+%(?:\\s*,\\s*[\\d.]+%?)?\\s*\\)' +
      '|transparent)$',
      'i');
  function isColor(v) {
    return typeof v === 'string' && v.length <= COLOR_MAX_LENGTH && COLOR.test(v);
  }
  function col(v, d) {
    if (typeof v !== 'string') return d;
    const t = v.trim();
    return isColor(t) ? t : d;
  }
  function pick(v, list, d) {
    return typeof v === 'string' && list.indexOf(v) >= 0 ? v : d;
  }
  function str(v, n) {
    if (v === null || v === undefined) return '';
    let text = '';
    try {
      text = String(v);
    } catch (e) {
      // a list nested too deeply to join reads as no text
    }
    return text.slice(0, n);
  }
  function flag(v) {
    return !!v;
  }
  function onUnlessFalse(v) {
    return v !== false;
  }
  function isId(v) {
    return typeof v === 'string' && ID.test(v);
  }

  function uid() {
    let id = '';
    while (!id) id = Math.random().toString(36).slice(2, 9);
    return id;
  }
  // A new id that none of the given sets holds.
  function freshId(...taken) {
    let id;
    do id = uid();
    while (taken.some((set) => set.has(id)));
    return id;
  }

  // Field readers: each takes (value, record so far, context) and returns a valid value.
  const N = (lo, hi, d) => (v) => num(v, lo, hi, d);
  const C = (d) => (v) => col(v, d);
  const P = (list, d) => (v) => pick(v, list, d);
  const S = (n) => (v) => str(v, n);
  const record = (fields) => (v, _, ctx) => (flag(v) ? readFields(v, fields, {}, ctx) : null);

  function readFields(src, fields, out, ctx) {
    for (const k of Object.keys(fields)) out[k] = fields[k](own(src, k), out, ctx);
    return out;
  }
  function startValues(fields) {
    return readFields(undefined, fields, {}, { fontIds: new Set() });
  }

  const TEXT = ['time', 'sec', 'date', 'ampm', 'text'];
  const TYPE_NAMES = TEXT.concat(['shape', 'image', 'analog', 'bar', 'widget']);
  const BLEND = ['normal', 'multiply', 'screen', 'overlay', 'soft-light', 'hard-light', 'difference', 'exclusion',
                 'color-dodge', 'lighten', 'darken'];
  const ANIMS = ['none', 'flow', 'aurora', 'pulse', 'stars', 'snow', 'rain', 'bokeh', 'fireflies', 'bubbles'];
  const WKINDS = ['weather', 'cal', 'todo', 'city', 'dday'];
  const WVARS = {
    weather: ['card', 'big', 'line', 'icon'],
    cal: ['month', 'week', 'date'],
    todo: ['check', 'list', 'one'],
    city: ['card', 'line', 'analog'],
    dday: ['big', 'line', 'count'],
  };
  const SIZES = {time: 24, sec: 6, date: 3.6, ampm: 3.6, text: 4, shape: 30, image: 30, analog: 60, bar: 40, widget: 26};

  const COMMON_FIELDS = {
    x: N(-50, 150, 50),
    y: N(-50, 150, 50),
    s: (v, e) => num(v, 0.3, 200, own(SIZES, e.type) || 10),
    rot: N(-360, 360, 0),
    op: N(0, 1, 1),
    color: C('#ffffff'),
    grad: record({a: N(0, 360, 90), from: C('#ffffff'), to: C('#888888')}),
    font: (v, _, ctx) => (isFontRef(v, ctx.fontIds) ? v : 'Inter Tight'),
    w: N(100, 1000, 300),
    it: flag,
    ls: N(-0.3, 1, 0),
    up: flag,
    al: P(['left', 'center', 'right'], 'center'),
    sh: record({c: C('rgba(0,0,0,.4)'), b: N(0, 1, 0.06), x: N(-1, 1, 0), y: N(-1, 1, 0.03)}),
    glow: record({c: C('#ffffff'), b: N(0, 1.5, 0.2)}),
    st: record({c: C('#ffffff'), w: N(0, 0.2, 0.02)}),
    blend: P(BLEND, 'normal'),
    plate: record({c: C('rgba(255,255,255,.1)'), p: N(0, 2, 0.2), r: N(0, 2, 0.15), blur: N(0, 60, 0),
                   bc: C('transparent')}),
    hide: flag,
  };

  const ZONE_TEXT = /^[A-Za-z0-9_\/+\-]{1,40}$/;
  const zoneVerdicts = new Map();
  function zoneAccepted(name) {
    if (!zoneVerdicts.has(name)) {
      let ok = true;
      try {
        new Intl.DateTimeFormat('en', {timeZone: name});
      } catch (e) {
        ok = false;
      }
      if (zoneVerdicts.size > 500) zoneVerdicts.clear();
      zoneVerdicts.set(name, ok);
    }
    return zoneVerdicts.get(name);
  }
  const readZone = (v) => (typeof v === 'string' && ZONE_TEXT.test(v) && zoneAccepted(v) ? v : 'America/New_York');
  const readDay = (v) => (typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v) ? v : '');

  // Own fields of each type, in drawing order of the table; the widget's variant depends on its kind.
  const TYPE_FIELDS = {
    time: {fmt: P(['hm', 'hms', 'stack', 'h', 'm'], 'hm'), sep: P([':', '.', ' ', '·', '', '|'], ':'),
           pad: onUnlessFalse, blink: flag, tab: onUnlessFalse},
    sec: {},
    date: {df: P(['full', 'long', 'md', 'wd', 'wds', 'num', 'iso', 'year', 'month'], 'full')},
    ampm: {},
    text: {text: S(200)},
    shape: {k: P(['rect', 'circle', 'ring', 'line', 'pill'], 'rect'), ar: N(0.005, 10, 0.4), r: N(0, 0.5, 0),
            fill: C('rgba(255,255,255,.12)'), bw: N(0, 0.5, 0), bc: C('#ffffff'), bblur: N(0, 60, 0)},
    image: {src: (v) => (isImageRef(v) ? v : ''), r: N(0, 0.5, 0), flip: flag},
    analog: {face: C('#1f1f22'), ring: C('#2c2c30'), tick: C('#e8e8e8'), hand: C('#f2f2f2'), secc: C('#ffcc00'),
             num: flag, secOn: onUnlessFalse, minor: onUnlessFalse},
    bar: {ar: N(0.002, 1, 0.03), unit: P(['minute', 'hour', 'day', 'week', 'month', 'year'], 'minute'),
          fill: C('#ffffff'), track: C('rgba(255,255,255,.18)'), r: N(0, 1, 1)},
    widget: {kind: P(WKINDS, 'weather'), v: (v, e) => pick(v, WVARS[e.kind], WVARS[e.kind][0]),
             accent: C('#ffcc00'), bgc: C('rgba(10,10,14,.35)'), blur: N(0, 60, 14), rad: N(0, 0.5, 0.12),
             bc: C('rgba(255,255,255,.14)'), pad: N(0, 0.3, 0.07), tz: readZone, label: S(40), date: readDay,
             unit: P(['auto', 'c', 'f'], 'auto'), wk: P(['sun', 'mon'], 'sun'), loc: onUnlessFalse},
  };
  // Where a new element starts apart from what cleaning a missing value gives.
  const NEW_ELEMENT_STARTS = {text: {text: 'Hello'}, shape: {r: 0.08}, widget: {w: 500}};

  const DEFAULT_STOPS = [['#2b1055', 0], ['#d16ba5', 100]];
  function readStops(v) {
    const list = Array.isArray(v) ? v : DEFAULT_STOPS;
    const stops = [];
    for (let i = 0; i < list.length && i < MAX_STOPS; i++) {
      stops.push([col(own(list[i], 0), '#000000'), num(own(list[i], 1), 0, 100, 0)]);
    }
    return stops.length >= 2 ? stops : DEFAULT_STOPS.map((s) => s.slice());
  }
  // Invalid slides are dropped before the limit, so it counts usable pictures only.
  function readSlides(v) {
    const slides = [];
    if (!Array.isArray(v)) return slides;
    for (let i = 0; i < v.length && slides.length < MAX_SLIDES; i++) if (isImageRef(v[i])) slides.push(v[i]);
    return slides;
  }

  const BG_FIELDS = {
    kind: P(['solid', 'linear', 'radial', 'conic'], 'solid'),
    color: C('#0b0b0e'),
    angle: N(0, 360, 160),
    stops: readStops,
    img: (v) => (isImageRef(v) ? v : ''),
    fit: P(['cover', 'contain'], 'cover'),
    pos: (v) => (typeof v === 'string' && /^\d{1,3}% \d{1,3}%$/.test(v) ? v : '50% 50%'),
    blur: N(0, 20, 0),
    bright: N(20, 200, 100),
    sat: N(0, 300, 100),
    dim: N(0, 0.9, 0),
    anim: P(ANIMS, 'none'),
    animColor: C('#ffffff'),
    speed: N(0.1, 4, 1),
    amount: N(0.05, 1, 0.5),
    vignette: N(0, 1, 0),
    grain: N(0, 1, 0),
    slides: readSlides,
    every: N(3, 3600, 10),
  };
  const PLACEMENT_FIELDS = {x: N(-50, 150, 50), y: N(-50, 150, 50), s: N(0.3, 200, 10)};

  function deepFreeze(v) {
    if (isObj(v)) Object.values(v).forEach(deepFreeze);
    return Object.freeze(v);
  }
  const BASE = startValues(COMMON_FIELDS);  // s is 10 here: no type yet
  const BG = startValues(BG_FIELDS);
  delete BG.slides;
  delete BG.every;
  const TYPES = {};
  for (const type of TYPE_NAMES) {
    TYPES[type] = Object.assign({s: SIZES[type]}, startValues(TYPE_FIELDS[type]), NEW_ELEMENT_STARTS[type]);
  }
  deepFreeze([BASE, BG, TYPES, TEXT, TYPE_NAMES, BLEND, ANIMS, WKINDS, WVARS]);

  function el(type, o) {
    return Object.assign({id: uid(), type: type}, BASE, own(TYPES, type), o);
  }

  function blank() {
    return {
      v: 1,
      name: '',
      h24: true,
      bg: JSON.parse(JSON.stringify(BG)),
      els: [el('time', {y: 46}), el('date', {y: 64, op: 0.7})],
      pl: {},
    };
  }

  function validIdsOf(entries) {
    return new Set(entries.map((e) => own(e, 'id')).filter(isId));
  }

  function cleanFonts(list) {
    const fonts = [];
    if (!Array.isArray(list)) return fonts;
    const entries = list.slice(0, MAX_FONTS);
    const named = validIdsOf(entries);
    const kept = new Set();
    for (const entry of entries) {
      if (!isObj(entry)) continue;
      const wanted = own(entry, 'id');
      const id = isId(wanted) ? wanted : freshId(kept, named);
      const font = {id: id, n: str(own(entry, 'n'), 40) || 'Font', src: fontSource(own(entry, 'src'))};
      if (!font.src || kept.has(id)) continue;
      kept.add(id);
      fonts.push(font);
      registerUserFont(font);
    }
    return fonts;
  }

  function cleanElement(entry, id, ctx) {
    const type = entry.type;
    const e = Object.assign({id: id, type: type}, BASE, TYPES[type]);
    readFields(entry, COMMON_FIELDS, e, ctx);
    return readFields(entry, TYPE_FIELDS[type], e, ctx);
  }

  // Entries past the limit are never read; skipped entries still count against it. A generated id avoids
  // every id the design names, so a later element never loses its own id (and placement) to it.
  function cleanElements(list, ctx) {
    const els = [];
    if (!Array.isArray(list)) return els;
    const entries = list.slice(0, MAX_ELEMENTS);
    const named = validIdsOf(entries);
    const taken = new Set();
    for (const entry of entries) {
      if (!flag(entry) || TYPE_NAMES.indexOf(own(entry, 'type')) < 0) continue;
      const wanted = own(entry, 'id');
      const id = isId(wanted) && !taken.has(wanted) ? wanted : freshId(taken, named);
      taken.add(id);
      els.push(cleanElement(entry, id, ctx));
    }
    return els;
  }

  function cleanPlacements(pl, els) {
    const out = {};
    if (!isObj(pl) || Array.isArray(pl)) return out;
    const ids = new Set(els.map((e) => e.id));
    for (const id of Object.keys(pl)) {
      if (ids.has(id) && flag(pl[id])) out[id] = readFields(pl[id], PLACEMENT_FIELDS, {});
    }
    return out;
  }

  // Any value in, a complete valid design out; the input is left as it was.
  function clean(d) {
    const src = isObj(d) && !Array.isArray(d) ? d : {};
    const out = {v: 1, name: str(own(src, 'name'), 60), h24: onUnlessFalse(own(src, 'h24')), pl: {}, els: []};
    const bg = own(src, 'bg');
    out.bg = readFields(flag(bg) ? bg : {}, BG_FIELDS, {});
    out.fonts = cleanFonts(own(src, 'fonts'));
    out.els = cleanElements(own(src, 'els'), {fontIds: new Set(out.fonts.map((f) => f.id))});
    out.pl = cleanPlacements(own(src, 'pl'), out.els);
    return out;
  }

  Object.assign(api, {clean, el, blank, uid, TYPES, TEXT, BLEND, ANIMS, WKINDS, WVARS});

  /* ── link codes and local data ────────────────────────────────────── */

  // A clean 40-element design is tens of kilobytes; anything far past that is refused, and inflating stops
  // at the byte limit, so a short code cannot expand into gigabytes.
  const MAX_CODE_LENGTH = 1 << 20;
  const MAX_JSON_BYTES = 1 << 20;
  // Compressed input is fed in small pieces: a decompressor may turn one piece into up to ~1000 times its
  // size before the reader sees any of it.
  const FEED_BYTES = 1024;

  const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const B64_VALUE = new Map(Array.from(B64, (c, i) => [c, i]));

  function toBase64Url(bytes) {
    let out = '';
    for (let i = 0; i < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
      out += B64[(n >> 18) & 63] + B64[(n >> 12) & 63];
      if (i + 1 < bytes.length) out += B64[(n >> 6) & 63];
      if (i + 2 < bytes.length) out += B64[n & 63];
    }
    return out.replace(/\+/g, '-').replace(/\//g, '_');
  }

  // Standard base64 after mapping the URL alphabet and padding; null when the text is not base64.
  function fromBase64Url(text) {
    let s = text.replace(/-/g, '+').replace(/_/g, '/');
    while (s.length % 4) s += '=';
    s = s.replace(/==?$/, '');
    if (s.length % 4 === 1 || /[^A-Za-z0-9+\/]/.test(s)) return null;
    const bytes = new Uint8Array(Math.floor((s.length * 3) / 4));
    let bits = 0;
    let count = 0;
    let at = 0;
    for (const c of s) {
      bits = (bits << 6) | B64_VALUE.get(c);
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes[at++] = (bits >> count) & 255;
      }
    }
    return bytes;
  }

  function joinChunks(chunks, size) {
    const out = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  // Runs bytes through a compression or decompression stream; null once the output passes `cap`.
  async function pipeThrough(bytes, stream, cap) {
    const writer = stream.writable.getWriter();
    const feeding = (async () => {
      for (let i = 0; i < bytes.length; i += FEED_BYTES) await writer.write(bytes.subarray(i, i + FEED_BYTES));
      await writer.close();
    })();
    feeding.catch(() => {});  // a failure of the stream shows on the reading side
    const reader = stream.readable.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) return joinChunks(chunks, size);
      size += value.length;
      if (size > cap) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
  }

  function deflateRawStream() {
    try {
      return new CompressionStream('deflate-raw');
    } catch (e) {
      return null;  // not offered here: the code goes out uncompressed
    }
  }

  async function encode(d) {
    const bytes = new TextEncoder().encode(JSON.stringify(stripImages(clean(d))));
    const deflater = deflateRawStream();
    if (!deflater) return 'j' + toBase64Url(bytes);
    return 'z' + toBase64Url(await pipeThrough(bytes, deflater, Infinity));
  }

  async function decode(code) {
    try {
      if (typeof code !== 'string' || code.length > MAX_CODE_LENGTH) return null;
      const payload = fromBase64Url(code.slice(1));
      if (!payload) return null;
      const bytes =
          code[0] === 'z' ? await pipeThrough(payload, new DecompressionStream('deflate-raw'), MAX_JSON_BYTES) : payload;
      if (!bytes) return null;
      return clean(JSON.parse(new TextDecoder().decode(bytes)));
    } catch (e) {
      return null;
    }
  }

  // A copy of plain JSON data (a cleaned design).
  function copyData(v) {
    if (Array.isArray(v)) return v.map(copyData);
    if (!isObj(v)) return v;
    const out = {};
    for (const k of Object.keys(v)) out[k] = copyData(v[k]);
    return out;
  }

  function isImageElement(e) {
    return e.type === 'image';
  }

  function hasImages(d) {
    return isData(d.bg.img) || d.bg.slides.some(isData) || d.els.some((e) => isImageElement(e) && isData(e.src)) ||
           d.fonts.some((f) => isFontData(f.src));
  }

  function dropPlacementsWithoutElement(d) {
    const ids = new Set(d.els.map((e) => e.id));
    for (const id of Object.keys(d.pl)) if (!ids.has(id)) delete d.pl[id];
  }

  // Device-local pictures and fonts never travel in a code.
  function stripImages(d) {
    const out = copyData(d);
    const dropped = new Set(out.fonts.filter((f) => isFontData(f.src)).map((f) => f.id));
    out.fonts = out.fonts.filter((f) => !dropped.has(f.id));
    if (isData(out.bg.img)) out.bg.img = '';
    out.bg.slides = out.bg.slides.filter((s) => !isData(s));
    out.els = out.els.filter((e) => !(isImageElement(e) && isData(e.src)));
    for (const e of out.els) {
      if (e.font.startsWith('u:') && dropped.has(e.font.slice(2))) e.font = 'Inter Tight';
    }
    dropPlacementsWithoutElement(out);
    return out;
  }

  // Replaces device-local data one item at a time, each awaited before the next (for uploads).
  async function mapImages(d, fn, fontFn) {
    const out = copyData(d);
    for (const f of out.fonts) if (isFontData(f.src)) f.src = fontFn ? await fontFn(f.src) : '';
    out.fonts = out.fonts.filter((f) => f.src);
    if (isData(out.bg.img)) out.bg.img = await fn(out.bg.img);
    const slides = [];
    for (const s of d.bg.slides) slides.push(isData(s) ? await fn(s) : s);
    out.bg.slides = slides;
    for (const e of out.els) if (isImageElement(e) && isData(e.src)) e.src = await fn(e.src);
    return out;
  }

  // One IndexedDB transaction on "designs"; completes with the request's result when the transaction does.
  function inDesigns(mode, makeRequest) {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open('vellumtide', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('designs', {keyPath: 'id'});
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        try {
          const tx = db.transaction('designs', mode);
          const request = makeRequest(tx.objectStore('designs'));
          tx.oncomplete = () => {
            db.close();
            resolve(request.result);
          };
          tx.onerror = tx.onabort = () => {
            db.close();
            reject(tx.error || new Error('transaction aborted'));
          };
        } catch (e) {
          db.close();
          reject(e);
        }
      };
    });
  }

  const store = Object.freeze({
    list: () =>
        inDesigns('readonly', (s) => s.getAll()).then((all) => all.sort((a, b) => b.updated - a.updated), () => []),
    get: (id) => inDesigns('readonly', (s) => s.get(id)).catch(() => null),
    put: async (rec) => {
      rec.updated = Date.now();
      await inDesigns('readwrite', (s) => s.put(rec));
      return rec;
    },
    del: async (id) => {
      await inDesigns('readwrite', (s) => s.delete(id));
    },
  });

  Object.assign(api, {encode, decode, stripImages, hasImages, mapImages, store});

  /* ── fonts and images ─────────────────────────────────────────────── */

  const FONT_FAMILIES = [
    'Inter Tight', 'Inter', 'Outfit', 'Manrope', 'Space Grotesk', 'DM Sans', 'Sora', 'Syne', 'Unbounded',
    'Bebas Neue', 'Oswald', 'Anton', 'Archivo Black', 'Big Shoulders Display', 'Barlow Condensed', 'Teko',
    'Orbitron', 'Audiowide', 'Major Mono Display', 'Space Mono', 'JetBrains Mono', 'IBM Plex Mono', 'VT323',
    'Press Start 2P', 'Silkscreen', 'Monoton', 'Righteous', 'Bungee', 'Rubik Mono One', 'Playfair Display',
    'Instrument Serif', 'DM Serif Display', 'Cormorant Garamond', 'Fraunces', 'Libre Baskerville', 'Abril Fatface',
    'Pacifico', 'Caveat', 'Dancing Script', 'Lobster', 'Permanent Marker', 'Shrikhand', 'Noto Sans KR',
    'Noto Serif KR', 'Black Han Sans', 'Do Hyeon', 'Jua', 'Gowun Batang', 'Nanum Pen Script', 'Noto Sans JP',
    'Dela Gothic One', 'Zen Maru Gothic',
  ];
  // The weight and italic axes each family offers; a request naming axes a family lacks fails whole.
  const FONT_AXES = {
    'ital,wght@0,100..900;1,100..900': ['Inter Tight', 'Fraunces'],
    'wght@100..900': ['Inter', 'Outfit', 'Big Shoulders Display', 'Noto Sans KR', 'Noto Sans JP'],
    'wght@200..800': ['Manrope'],
    'wght@300..700': ['Space Grotesk', 'Teko'],
    'wght@100..1000': ['DM Sans'],
    'wght@100..800': ['Sora', 'JetBrains Mono'],
    'wght@400..800': ['Syne'],
    'wght@200..900': ['Unbounded', 'Noto Serif KR'],
    'wght@200..700': ['Oswald'],
    'wght@100;200;300;400;500;600;700;800;900': ['Barlow Condensed'],
    'wght@400..900': ['Orbitron'],
    'wght@400;700': ['Space Mono', 'Silkscreen', 'Gowun Batang'],
    'wght@100;200;300;400;500;600;700': ['IBM Plex Mono'],
    'ital,wght@0,400..900;1,400..900': ['Playfair Display'],
    'ital@0;1': ['Instrument Serif', 'DM Serif Display'],
    'ital,wght@0,300..700;1,300..700': ['Cormorant Garamond'],
    'ital,wght@0,400;0,700;1,400': ['Libre Baskerville'],
    'wght@400..700': ['Caveat', 'Dancing Script'],
    'wght@300;400;500;700;900': ['Zen Maru Gothic'],
  };
  const AXES_OF = new Map();
  for (const axes of Object.keys(FONT_AXES)) for (const family of FONT_AXES[axes]) AXES_OF.set(family, axes);
  const FONTS = deepFreeze(FONT_FAMILIES.map((name) => ({name: name, axes: AXES_OF.get(name) || ''})));

  const STICKERS = deepFreeze(['cat-orange', 'cat-white', 'cat-black', 'kitten-grey', 'shiba', 'puppy', 'rabbit',
                               'car', 'van', 'sneaker', 'camera', 'latte', 'astronaut', 'monstera', 'hanok',
                               'lighthouse']);

  const IMAGE_DATA = /^data:image\/(?:png|jpeg|jpg|webp|gif);base64,[A-Za-z0-9+\/=]+$/i;
  const FONT_DATA = new RegExp(
      '^data:(?:font/(?:woff2|woff|ttf|otf|sfnt)|application/(?:font-woff2?|x-font-(?:ttf|otf|woff)|' +
          'vnd\\.ms-opentype|octet-stream));base64,[A-Za-z0-9+/=]+$',
      'i');
  const IMAGE_PATH = /^\/i\/[a-z0-9]{12,40}\.(?:webp|jpg|png)$/;
  const FONT_PATH = /^\/i\/[a-z0-9]{12,40}\.(?:woff2|woff|ttf|otf)$/;
  const GOOGLE_FAMILY = /^g:[A-Za-z0-9][A-Za-z0-9 ]{1,49}$/;

  function isData(v) {
    return typeof v === 'string' && v.length < 6000000 && IMAGE_DATA.test(v);
  }
  function isFontData(v) {
    return typeof v === 'string' && v.length < 4000000 && FONT_DATA.test(v);
  }
  function isImageRef(v) {
    if (typeof v !== 'string') return false;
    if (v.startsWith('vt:')) return STICKERS.indexOf(v.slice(3)) >= 0;
    return IMAGE_PATH.test(v) || isData(v);
  }
  function fontSource(v) {
    return isFontData(v) || (typeof v === 'string' && FONT_PATH.test(v)) ? v : '';
  }
  function isFontRef(v, designFontIds) {
    if (typeof v !== 'string') return false;
    if (v.startsWith('u:')) return designFontIds.has(v.slice(2));
    return GOOGLE_FAMILY.test(v) || FONT_FAMILIES.indexOf(v) >= 0;
  }

  function srcURL(ref) {
    return typeof ref === 'string' && ref.startsWith('vt:') ? '/ex/' + ref.slice(3) + '.webp' : ref;
  }

  function famOf(ref) {
    if (typeof ref !== 'string') return 'Inter Tight';
    if (ref.startsWith('g:')) return ref.slice(2);
    if (ref.startsWith('u:')) return 'vtu-' + ref.slice(2);
    return ref;
  }

  // What has been asked for in this page: FONTS families by name, "g:" + family, "u:" + id + source length.
  const requested = new Set();
  const failedFamilies = new Set();
  const userFonts = new Map();  // DesignFont id → source, filled by clean

  const GOOGLE_CSS = 'https://fonts.googleapis.com/css2?family=';
  // From a variable weight range to a weight list to the default weight.
  const GOOGLE_AXIS_TRIES = [':ital,wght@0,100..900;1,100..900', ':wght@100..900', ':wght@300;400;500;700;900',
                             ':wght@400;700', ''];

  function familyQuery(family) {
    return encodeURIComponent(family).replace(/%20/g, '+');
  }

  function registerUserFont(font) {
    userFonts.set(font.id, font.src);
  }

  function loadUserFont(id) {
    const src = userFonts.get(id);
    if (!src) return;
    const key = 'u:' + id + src.length;
    if (requested.has(key)) return;
    requested.add(key);
    try {
      // The registry holds only checked sources (base64 data or a plain path), safe inside url("").
      new FontFace('vtu-' + id, 'url("' + src + '")').load().then((face) => {
        document.fonts.add(face);
        window.dispatchEvent(new Event('resize'));
      }, () => {});
    } catch (e) {
      // a face the engine refuses is left undrawn
    }
  }

  function loadFont(ref) {
    if (typeof ref !== 'string') return;
    if (ref.startsWith('g:')) {
      if (!requested.has(ref)) loadGoogle(ref.slice(2));
    } else if (ref.startsWith('u:')) {
      loadUserFont(ref.slice(2));
    } else if (!requested.has(ref) && FONT_FAMILIES.indexOf(ref) >= 0) {
      requested.add(ref);
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      const axes = AXES_OF.get(ref);
      link.href = GOOGLE_CSS + familyQuery(ref) + (axes ? ':' + axes : '') + '&display=swap';
      document.head.appendChild(link);
    }
  }

  async function fetchFontCss(url) {
    try {
      const reply = await fetch(url);
      if (!reply.ok) return null;
      const css = await reply.text();
      return css.indexOf('@font-face') >= 0 ? css : null;
    } catch (e) {
      return null;
    }
  }

  async function loadGoogle(family) {
    const key = 'g:' + family;
    if (requested.has(key)) return !failedFamilies.has(family);
    requested.add(key);
    for (const axes of GOOGLE_AXIS_TRIES) {
      const css = await fetchFontCss(GOOGLE_CSS + familyQuery(family) + axes + '&display=swap');
      if (css) {
        const style = document.createElement('style');
        style.textContent = css;
        document.head.appendChild(style);
        return true;
      }
    }
    failedFamilies.add(family);
    return false;
  }

  Object.assign(api, {FONTS, STICKERS, famOf, srcURL, loadFont, loadGoogle, isData, isFontData});

  /* ── renderer ─────────────────────────────────────────────────────── */

  /* ── widgets ──────────────────────────────────────────────────────── */

  /* ── particles ────────────────────────────────────────────────────── */

  root.VTD = Object.freeze(api);
})(typeof window !== 'undefined' ? window : globalThis);
