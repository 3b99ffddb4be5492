/* Vellumtide design engine: the design model, link codes, fonts, renderer, widgets and particles.
   A classic script that publishes one global, VTD; it touches no DOM while loading. The page loop
   (web/frames.js, VTL) is loaded before it. */
(function (root) {
  'use strict';
  var api = {};

  /* ── model and validation ─────────────────────────────────────────── */
  /* Helpers the later sections share: own(o, k) reads an own field only, isObj, clamp, num, col, isColor,
     pick, str, flag; TYPE_NAMES; famOf, srcURL and loadFont come from "fonts and images".
     Design text (names, texts, labels) goes into the page with textContent or escaped, never as markup.
     Placement maps are keyed by element ids, and "constructor" is a valid id: look them up with own(). */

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

  // A number from any JSON value: a text by its numeric value (trimmed, 0x/0o/0b allowed, empty is 0),
  // true 1, false and null 0, a one-element list its element. The unwrapping is bounded so that a list
  // holding itself cannot loop forever.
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
    return readFields(undefined, fields, {}, {fontIds: new Set()});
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
  const SIZES = {
    time: 24, sec: 6, date: 3.6, ampm: 3.6, text: 4, shape: 30, image: 30, analog: 60, bar: 40, widget: 26,
  };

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

  // Own fields of each type, in the order of the type table; the widget's variant depends on its kind.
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

  function inflate(bytes) {
    return pipeThrough(bytes, new DecompressionStream('deflate-raw'), MAX_JSON_BYTES);
  }

  async function decode(code) {
    try {
      if (typeof code !== 'string' || code.length > MAX_CODE_LENGTH) return null;
      const payload = fromBase64Url(code.slice(1));
      if (!payload) return null;
      const bytes = code[0] === 'z' ? await inflate(payload) : payload;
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

  // What has been asked for in this page: FONTS families by name, "g:" + family, "u:" + id + source length,
  // and the served sheet by its path.
  const requested = new Set();
  const failedFamilies = new Set();
  const userFonts = new Map();  // DesignFont id → source, filled by clean

  // The families the program serves itself, from the style sheet that tools/fonts/build-fonts.js writes:
  // their Latin letters and, for Noto Sans KR, the Korean the pages write. They are never asked of the web.
  const SERVED_FAMILIES = ['Big Shoulders Display', 'Instrument Serif', 'Inter Tight', 'Noto Sans KR', 'Oswald',
                           'Outfit', 'Orbitron', 'Silkscreen', 'Pacifico'];
  const SERVED_CSS = '/fonts/fonts.css';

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

  function linkStyleSheet(href) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    document.head.appendChild(link);
  }

  // The pages link the served sheet themselves; a page that does not gets it once, on first use.
  function useServedFonts() {
    if (requested.has(SERVED_CSS)) return;
    requested.add(SERVED_CSS);
    if (!document.querySelector('link[href="' + SERVED_CSS + '"]')) linkStyleSheet(SERVED_CSS);
  }

  function loadFont(ref) {
    if (typeof ref !== 'string') return;
    if (ref.startsWith('g:')) {
      if (!requested.has(ref)) loadGoogle(ref.slice(2));
    } else if (ref.startsWith('u:')) {
      loadUserFont(ref.slice(2));
    } else if (SERVED_FAMILIES.indexOf(ref) >= 0) {
      useServedFonts();
    } else if (!requested.has(ref) && FONT_FAMILIES.indexOf(ref) >= 0) {
      requested.add(ref);
      const axes = AXES_OF.get(ref);
      linkStyleSheet(GOOGLE_CSS + familyQuery(ref) + (axes ? ':' + axes : '') + '&display=swap');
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
    if (SERVED_FAMILIES.indexOf(family) >= 0) {
      useServedFonts();
      return true;
    }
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

  /* ── frames ───────────────────────────────────────────────────────── */
  // The page loop and its half-pixel steps (web/frames.js, loaded before this script).
  const {loop: pageLoop, step: halfPixelStep, sweep, nextSecond, hidden: pageHidden} = root.VTL;

  /* ── renderer ─────────────────────────────────────────────────────── */

  // Layout rules shared by every view of the page; the widget rules follow in the widgets section.
  const RENDER_CSS = [
    '.dz{position:absolute;inset:0;container:dz/size;overflow:hidden;isolation:isolate;font-variant-numeric:tabular-nums}',
    '.dz>.l{position:absolute;inset:0;pointer-events:none}',
    '.dz>.im{inset:-6%;background-repeat:no-repeat}',
    '.dz>.im>i{position:absolute;inset:0;background-repeat:no-repeat;transition:opacity 1.6s}',
    '.dz>.gr{inset:-10%}',
    '.dz-el{position:absolute;left:calc(var(--x)*1%);top:calc(var(--y)*1%);font-size:calc(var(--s)*1cqmin);' +
      'transform:translate(-50%,-50%) rotate(calc(var(--r)*1deg));line-height:1;white-space:pre;z-index:2}',
    '@container dz (max-aspect-ratio:1/1){.dz-el{left:calc(var(--px,var(--x))*1%);top:calc(var(--py,var(--y))*1%);' +
      'font-size:calc(var(--ps,var(--s))*1cqmin)}}',
    '.dz-el.al-left{transform:translate(0,-50%) rotate(calc(var(--r)*1deg));transform-origin:0 50%}',
    '.dz-el.al-right{transform:translate(-100%,-50%) rotate(calc(var(--r)*1deg));transform-origin:100% 50%}',
    '.dz-el .tx{display:block}',
    '.dz-el .stk{display:block;line-height:.82}',
    '.dz-el.box{width:1em}',
    '.dz-el img{display:block;width:1em;height:auto;pointer-events:none;-webkit-user-drag:none;user-select:none}',
    '.dz-el .bl{opacity:var(--bo,1)}',
    '.dz-el .dial{display:block;width:1em;height:1em;overflow:visible}',
    '.dz-el .sh{box-sizing:border-box}',
    '.dz-el .tk{width:1em;overflow:hidden}',
    '.dz-el .fl{height:100%;width:0}',
    '.dz .au i{position:absolute;width:70cqmax;height:70cqmax;border-radius:50%;filter:blur(8cqmin);opacity:.75;' +
      'animation:dzau calc(26s / var(--sp,1)) ease-in-out infinite alternate}',
    '@media (prefers-reduced-motion:reduce){.dz,.dz *{animation:none!important}}',
    '@keyframes dzflow{0%{background-position:0% 50%}50%{background-position:100% 50%}100%{background-position:0% 50%}}',
    '@keyframes dzpulse{50%{filter:brightness(1.18) saturate(1.15)}}',
    '@keyframes dzau{50%{transform:translate(8%,-6%) scale(1.15)}100%{transform:translate(-6%,6%) scale(.9)}}',
    '@keyframes dzgrain{0%{transform:translate(0,0)}25%{transform:translate(-3%,2%)}' +
      '50%{transform:translate(2%,-3%)}75%{transform:translate(-2%,-2%)}100%{transform:translate(0,0)}}'
  ].join('\n');

  // A 220 px tile of fractal noise for the film grain.
  const GRAIN_TILE = 'url("data:image/svg+xml,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="220" height="220"><filter id="n"><feTurbulence ' +
    'type="fractalNoise" baseFrequency="0.85" numOctaves="3" stitchTiles="stitch"/></filter>' +
    '<rect width="100%" height="100%" filter="url(#n)"/></svg>') + '")';

  const LAYER_NAMES = ['bg', 'im', 'an', 'dim', 'vig', 'gr'];
  const BOX_TYPES = ['shape', 'image', 'analog', 'bar', 'widget'];
  const AURORA_BLOBS = [
    { left: '-15%', top: '-25%', delay: '0s' },
    { left: '45%', top: '5%', delay: '-8s' },
    { left: '15%', top: '45%', delay: '-16s' }
  ];
  const DATE_OPTIONS = {
    full: { weekday: 'long', month: 'long', day: 'numeric' },
    long: { year: 'numeric', month: 'long', day: 'numeric' },
    md: { month: 'long', day: 'numeric' },
    wd: { weekday: 'long' },
    wds: { weekday: 'short' },
    num: { year: 'numeric', month: '2-digit', day: '2-digit' },
    year: { year: 'numeric' },
    month: { month: 'long' }
  };
  const SHORT_WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
  const MAX_FRAME_STEP_MS = 100;
  const MAX_FORMATTERS = 400;

  const liveViews = [];
  let styleSheetAdded = false;
  let frameLoop = null;
  // Tip radius of the hour, minute and second hands in dial units (the dial is 200 across), and the
  // degrees each turns per millisecond.
  const DIAL_UNITS = 200;
  const HAND_TIPS = [46, 74, 82];
  const HAND_RATES = [30 / 3600000, 6 / 60000, 6 / 1000];
  const PARTICLE_SLACK_MS = 2;
  const formatters = new Map();

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function isTextType(type) {
    return TEXT.indexOf(type) >= 0;
  }

  // The browser's language, or "en" when it names none the date formatter accepts (a bare "C" locale, say).
  function defaultLocale() {
    const language = typeof navigator !== 'undefined' && navigator.language;
    try {
      return (language && Intl.getCanonicalLocales(language)[0]) || 'en';
    } catch (e) {
      return 'en';
    }
  }

  // Date formatters are costly to make and cheap to reuse; the cache is emptied rather than grown past its cap.
  function dateFormatter(locale, options) {
    const key = locale + JSON.stringify(options);
    let f = formatters.get(key);
    if (!f) {
      if (formatters.size > MAX_FORMATTERS) formatters.clear();
      f = new Intl.DateTimeFormat(locale, options);
      formatters.set(key, f);
    }
    return f;
  }

  function inZone(options, tz) {
    return tz ? Object.assign({ timeZone: tz }, options) : options;
  }

  function partsOf(formatter, instant) {
    const out = {};
    formatter.formatToParts(instant).forEach(function (p) { out[p.type] = p.value; });
    return out;
  }

  function clockAt(instant, tz) {
    if (!tz) {
      return {
        d: instant, h: instant.getHours(), m: instant.getMinutes(), s: instant.getSeconds(),
        ms: instant.getMilliseconds(), Y: instant.getFullYear(), M: instant.getMonth(), D: instant.getDate(),
        wd: instant.getDay()
      };
    }
    const p = partsOf(dateFormatter('en-US', {
      timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
      hour: 'numeric', minute: 'numeric', second: 'numeric', weekday: 'short'
    }), instant);
    return {
      d: instant, h: Number(p.hour) % 24, m: Number(p.minute), s: Number(p.second), ms: instant.getMilliseconds(),
      Y: Number(p.year), M: Number(p.month) - 1, D: Number(p.day), wd: SHORT_WEEKDAYS.indexOf(p.weekday)
    };
  }

  // A zone the formatter rejects reads as the local zone, so such a view still shows a time.
  function now(tz) {
    const instant = new Date();
    try {
      return clockAt(instant, tz || '');
    } catch (e) {
      return clockAt(instant, '');
    }
  }

  // Midnight UTC of a calendar day; months and days outside the calendar roll over, years below 100 stay as given.
  function utcDay(y, m, d) {
    const t = new Date(0);
    t.setUTCFullYear(y, m, d);
    return t.getTime();
  }

  function progress(unit, c) {
    const sec = c.s + c.ms / 1000;
    const min = c.m + sec / 60;
    const hr = c.h + min / 60;
    switch (unit) {
      case 'minute': return sec / 60;
      case 'hour': return min / 60;
      case 'day': return hr / 24;
      case 'week': return (((c.wd + 6) % 7) + hr / 24) / 7;
      case 'month': return (c.D - 1 + hr / 24) / new Date(utcDay(c.Y, c.M + 1, 0)).getUTCDate();
      case 'year': return (utcDay(c.Y, c.M, c.D) - utcDay(c.Y, 0, 1) + hr * 3600000) /
        (utcDay(c.Y + 1, 0, 1) - utcDay(c.Y, 0, 1));
      default: return 0;
    }
  }

  // Milliseconds of the span a bar unit fills, at the clock fields c.
  function spanOf(unit, c) {
    const DAY = 86400000;
    switch (unit) {
      case 'minute': return 60000;
      case 'hour': return 3600000;
      case 'day': return DAY;
      case 'week': return 7 * DAY;
      case 'month': return new Date(utcDay(c.Y, c.M + 1, 0)).getUTCDate() * DAY;
      case 'year': return utcDay(c.Y + 1, 0, 1) - utcDay(c.Y, 0, 1);
      default: return Infinity;
    }
  }

  function shows24Hours(view) {
    const h24 = view.opts.h24;
    return h24 === true || (h24 == null && view.design.h24);
  }

  // The hour and minute digits of a time element, shared by live views and still pictures.
  function hourAndMinute(el, c, h24) {
    const hour = h24 ? c.h : (c.h % 12 || 12);
    return [el.pad ? twoDigits(hour) : String(hour), twoDigits(c.m)];
  }

  function timeMarkup(el, c, h24, blinkOn) {
    const [H, M] = hourAndMinute(el, c, h24);
    let sep = escapeHTML(el.sep);
    if (el.blink && !blinkOn) sep = '<span class="bl" style="--bo:.15">' + sep + '</span>';
    switch (el.fmt) {
      case 'hms': return H + sep + M + sep + twoDigits(c.s);
      case 'stack': return '<span class="stk">' + H + '</span><span class="stk">' + M + '</span>';
      case 'h': return H;
      case 'm': return M;
      default: return H + sep + M;
    }
  }

  function dateText(df, c, opts) {
    if (df === 'iso') return c.Y + '-' + twoDigits(c.M + 1) + '-' + twoDigits(c.D);
    try {
      return dateFormatter(opts.locale, inZone(DATE_OPTIONS[df], opts.tz)).format(c.d);
    } catch (e) {
      return '';
    }
  }

  function dayPeriod(c, opts) {
    try {
      const p = partsOf(dateFormatter(opts.locale, inZone({ hour: 'numeric', hourCycle: 'h12' }, opts.tz)), c.d);
      if (p.dayPeriod) return p.dayPeriod;
    } catch (e) { /* the fallback below */ }
    return c.h < 12 ? 'AM' : 'PM';
  }

  // ── building a view ──

  function addStyleSheet() {
    if (styleSheetAdded) return;
    const style = document.createElement('style');
    style.textContent = RENDER_CSS + '\n' + WIDGET_CSS;
    document.head.appendChild(style);
    styleSheetAdded = true;
  }

  function gradientStops(stops) {
    return stops.map(function (s) { return s[0] + ' ' + s[1] + '%'; }).join(',');
  }

  function fillLayer(layer, bg) {
    const st = layer.style;
    const stops = gradientStops(bg.stops);
    if (bg.kind === 'solid') st.background = bg.color;
    else if (bg.kind === 'linear') st.backgroundImage = 'linear-gradient(' + bg.angle + 'deg,' + stops + ')';
    else if (bg.kind === 'radial') st.backgroundImage = 'radial-gradient(circle farthest-corner at 50% 45%,' + stops + ')';
    else st.backgroundImage = 'conic-gradient(from ' + bg.angle + 'deg at 50% 50%,' + stops + ')';
    if (bg.anim === 'flow' && bg.kind !== 'solid') {
      st.backgroundSize = '300% 300%';
      st.animation = 'dzflow ' + 24 / bg.speed + 's ease-in-out infinite';
    } else if (bg.anim === 'pulse') {
      st.animation = 'dzpulse ' + 10 / bg.speed + 's ease-in-out infinite';
    }
  }

  function pictureLayer(view, layer, bg) {
    const list = (bg.img ? [bg.img] : []).concat(bg.slides);
    view.slides = null;
    if (!list.length) return;
    layer.style.filter = 'blur(' + 0.5 * bg.blur + 'cqmin) brightness(' + bg.bright + '%) saturate(' + bg.sat + '%)';
    const boxes = list.map(function (src, i) {
      const box = document.createElement('i');
      box.style.backgroundImage = 'url("' + srcURL(src) + '")';
      box.style.backgroundPosition = bg.pos;
      box.style.backgroundSize = bg.fit;
      box.style.opacity = i === 0 ? '1' : '0';
      layer.appendChild(box);
      return box;
    });
    if (boxes.length < 2 || view.opts.live === false) return;
    view.slides = { boxes: boxes, shown: 0, every: bg.every * 1000 };
    if (!pageHidden()) startSlides(view);
  }

  function startSlides(view) {
    const slides = view.slides;
    if (!slides || view.slideTimer) return;
    view.slideTimer = setInterval(function () {
      slides.boxes[slides.shown].style.opacity = '0';
      slides.shown = (slides.shown + 1) % slides.boxes.length;
      slides.boxes[slides.shown].style.opacity = '1';
    }, slides.every);
  }

  function stopSlides(view) {
    if (view.slideTimer) clearInterval(view.slideTimer);
    view.slideTimer = 0;
  }

  function animationLayer(view, layer, bg) {
    if (bg.anim === 'aurora') {
      layer.classList.add('au');
      layer.style.setProperty('--sp', String(bg.speed));
      bg.stops.slice(0, 3).forEach(function (stop, i) {
        const blob = document.createElement('i');
        const place = AURORA_BLOBS[i];
        blob.style.background = stop[0];
        blob.style.left = place.left;
        blob.style.top = place.top;
        blob.style.animationDelay = place.delay;
        layer.appendChild(blob);
      });
    } else if (PARTICLE_KINDS.indexOf(bg.anim) >= 0) {
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'width:100%;height:100%;display:block';
      layer.appendChild(canvas);
      view.particleLayer = particles(canvas, bg);
    }
  }

  function fillLayers(view, layers, bg) {
    fillLayer(layers.bg, bg);
    pictureLayer(view, layers.im, bg);
    animationLayer(view, layers.an, bg);
    if (bg.dim > 0) {
      layers.dim.style.background = '#000';
      layers.dim.style.opacity = String(bg.dim);
    }
    if (bg.vignette > 0) {
      layers.vig.style.background = 'radial-gradient(ellipse at center,transparent ' + (60 - 40 * bg.vignette) +
        '%,rgba(0,0,0,' + (0.35 + 0.55 * bg.vignette) + ') 100%)';
    }
    if (bg.grain > 0) {
      const gr = layers.gr.style;
      gr.backgroundImage = GRAIN_TILE;
      gr.opacity = String(0.35 * bg.grain);
      gr.mixBlendMode = 'overlay';
      gr.animation = 'dzgrain .9s steps(1,end) infinite';
    }
  }

  function makeElementNode(el) {
    const node = document.createElement('div');
    node.setAttribute('data-id', el.id);
    const entry = {
      node: node, el: null, holder: null, last: null, look: null, hands: null, turns: null, fill: null, width: '',
      fraction: null, pixels: 0
    };
    let inner;
    switch (el.type) {
      case 'image':
        inner = document.createElement('img');
        inner.alt = '';
        inner.draggable = false;
        break;
      case 'bar':
        inner = document.createElement('div');
        inner.className = 'tk';
        entry.fill = document.createElement('div');
        entry.fill.className = 'fl';
        inner.appendChild(entry.fill);
        break;
      case 'widget':
        inner = document.createElement('div');
        inner.className = 'wgt';
        break;
      case 'shape':
        inner = document.createElement('div');
        inner.className = 'sh';
        break;
      case 'analog':
        inner = document.createElement('div');
        break;
      default:
        inner = document.createElement('span');
        inner.className = 'tx';
    }
    node.appendChild(inner);
    entry.holder = inner;
    return entry;
  }

  function teardown(view) {
    if (view.particleLayer) view.particleLayer.stop();
    view.particleLayer = null;
    view.particlesAt = null;
    stopSlides(view);
    view.slides = null;
  }

  function buildView(view) {
    teardown(view);
    const root = view.root;
    while (root.firstChild) root.removeChild(root.firstChild);
    view.entries = new Map();
    const layers = {};
    LAYER_NAMES.forEach(function (name) {
      const layer = document.createElement('div');
      layer.className = 'l ' + name;
      root.appendChild(layer);
      layers[name] = layer;
    });
    view.layers = layers;
    if (!view.opts.transparent) fillLayers(view, layers, view.design.bg);
    view.design.els.forEach(function (el) {
      const entry = makeElementNode(el);
      root.appendChild(entry.node);
      view.entries.set(el.id, entry);
      styleElement(entry, el, own(view.design.pl, el.id));
    });
    view.lastSecond = -1;
    view.measured = false;
  }

  // ── styling elements ──

  function familyList(font) {
    return '"' + famOf(font) + '", system-ui, sans-serif';
  }

  function filterOf(el) {
    const parts = [];
    if (el.sh) parts.push('drop-shadow(' + el.sh.x + 'em ' + el.sh.y + 'em ' + el.sh.b + 'em ' + el.sh.c + ')');
    if (el.glow) {
      parts.push('drop-shadow(0 0 ' + 0.5 * el.glow.b + 'em ' + el.glow.c + ')');
      parts.push('drop-shadow(0 0 ' + el.glow.b + 'em ' + el.glow.c + ')');
    }
    return parts.length ? parts.join(' ') : 'none';
  }

  function setBackdropBlur(st, px) {
    const value = px > 0 ? 'blur(' + px + 'px)' : '';
    st.backdropFilter = value;
    st.webkitBackdropFilter = value;
  }

  function styleTextFace(st, el) {
    st.fontFamily = familyList(el.font);
    st.fontWeight = String(el.w);
    st.fontStyle = el.it ? 'italic' : 'normal';
    st.letterSpacing = el.ls + 'em';
    st.textTransform = el.up ? 'uppercase' : 'none';
  }

  function styleText(entry, el) {
    loadFont(el.font);
    const node = entry.node.style;
    const st = entry.holder.style;
    styleTextFace(st, el);
    st.textAlign = el.al;
    st.fontVariantNumeric = el.tab === false ? 'normal' : 'tabular-nums';
    if (el.grad) {
      st.backgroundImage = 'linear-gradient(' + el.grad.a + 'deg,' + el.grad.from + ',' + el.grad.to + ')';
      st.webkitBackgroundClip = 'text';
      st.backgroundClip = 'text';
      st.color = 'transparent';
    } else {
      st.backgroundImage = '';
      st.webkitBackgroundClip = '';
      st.backgroundClip = '';
      st.color = el.color;
    }
    st.webkitTextStroke = el.st ? el.st.w + 'em ' + el.st.c : '';
    const p = el.plate;
    node.background = p ? p.c : '';
    node.padding = p ? 0.6 * p.p + 'em ' + p.p + 'em' : '';
    node.borderRadius = p ? p.r + 'em' : '';
    node.border = p && p.bc !== 'transparent' ? '1px solid ' + p.bc : '';
    setBackdropBlur(node, p ? p.blur : 0);
  }

  function styleShape(entry, el) {
    const st = entry.holder.style;
    const round = el.k === 'circle' || el.k === 'ring';
    st.width = '1em';
    st.height = round ? '1em' : el.ar + 'em';
    st.borderRadius = round ? '50%' : el.k === 'pill' ? '999em' : el.r + 'em';
    st.background = el.k === 'ring' ? 'transparent' : el.fill;
    if (el.k === 'ring') st.border = Math.max(el.bw, 0.01) + 'em solid ' + el.bc;
    else st.border = el.bw > 0 ? el.bw + 'em solid ' + el.bc : 'none';
    setBackdropBlur(st, el.bblur);
  }

  function styleImage(entry, el) {
    const img = entry.holder;
    const src = el.src ? srcURL(el.src) : '';
    if (!src) img.removeAttribute('src');
    else if (img.getAttribute('src') !== src) img.setAttribute('src', src);
    img.style.borderRadius = el.r + 'em';
    img.style.transform = el.flip ? 'scaleX(-1)' : '';
  }

  function dialLine(angle, from, to) {
    const sin = Math.sin(angle), cos = Math.cos(angle);
    return 'x1="' + (from * sin).toFixed(2) + '" y1="' + (-from * cos).toFixed(2) +
      '" x2="' + (to * sin).toFixed(2) + '" y2="' + (-to * cos).toFixed(2) + '"';
  }

  function dialMarkup(el) {
    let ticks = '';
    for (let i = 0; i < 60; i++) {
      const major = i % 5 === 0;
      if (!major && !el.minor) continue;
      ticks += '<line ' + dialLine(i * Math.PI / 30, 90, major ? 77 : 85) + ' stroke-width="' +
        (major ? '2.6' : '1" opacity=".55') + '"/>';
    }
    let numerals = '';
    if (el.num) {
      for (let n = 1; n <= 12; n++) {
        const a = n * Math.PI / 6;
        numerals += '<text x="' + (64 * Math.sin(a)).toFixed(1) + '" y="' + (-64 * Math.cos(a) + 4.5).toFixed(1) +
          '">' + n + '</text>';
      }
      numerals = '<g fill="' + escapeAttr(el.tick) + '" font-size="13" text-anchor="middle" font-family="' +
        escapeAttr("'" + famOf(el.font) + "', system-ui, sans-serif") + '">' + numerals + '</g>';
    }
    return '<svg class="dial" viewBox="-100 -100 200 200" aria-hidden="true">' +
      '<circle r="96" fill="' + escapeAttr(el.face) + '" stroke="' + escapeAttr(el.ring) + '" stroke-width="2"/>' +
      '<g stroke="' + escapeAttr(el.tick) + '" stroke-linecap="round">' + ticks + '</g>' + numerals +
      '<g stroke="' + escapeAttr(el.hand) + '" stroke-linecap="round">' +
      '<line class="hh" y1="12" y2="-46" stroke-width="6"/><line class="hm" y1="14" y2="-74" stroke-width="3.6"/></g>' +
      '<g class="hs"' + (el.secOn ? '' : ' display="none"') + '>' +
      '<line y1="22" y2="-82" stroke="' + escapeAttr(el.secc) + '" stroke-width="1.4" stroke-linecap="round"/>' +
      '<circle r="3.6" fill="' + escapeAttr(el.secc) + '"/></g></svg>';
  }

  function styleAnalog(entry, el) {
    const look = JSON.stringify([el.face, el.ring, el.tick, el.hand, el.secc, el.num, el.secOn, el.minor, el.font]);
    if (look === entry.look) return;
    entry.look = look;
    entry.pixels = 0;
    entry.holder.innerHTML = dialMarkup(el);
    entry.hands = ['.hh', '.hm', '.hs'].map(function (sel) { return entry.holder.querySelector(sel); });
    entry.turns = [];
  }

  function hasNoBorder(color) {
    return color === 'transparent' || /^rgba\(.*,\s*0\s*\)$/i.test(color);
  }

  function styleWidget(entry, el) {
    loadFont(el.font);
    const card = entry.holder;
    const st = card.style;
    styleTextFace(st, el);
    st.color = el.color;
    st.background = el.bgc;
    st.borderRadius = 10 * el.rad + 'em';
    st.padding = 10 * el.pad + 'em';
    st.border = hasNoBorder(el.bc) ? 'none' : '.08em solid ' + el.bc;
    setBackdropBlur(st, el.blur);
    st.setProperty('--ac', el.accent);
    card.className = 'wgt v-' + el.v;
    entry.last = null;
  }

  function styleBar(entry, el) {
    const track = entry.holder.style;
    const radius = el.r * el.ar * 0.5 + 'em';
    track.height = el.ar + 'em';
    track.background = el.track;
    track.borderRadius = radius;
    entry.fill.style.background = el.fill;
    entry.fill.style.borderRadius = radius;
    entry.fraction = null;
  }

  function styleElement(entry, el, place) {
    const node = entry.node;
    const st = node.style;
    st.setProperty('--x', String(el.x));
    st.setProperty('--y', String(el.y));
    st.setProperty('--s', String(el.s));
    st.setProperty('--r', String(el.rot));
    ['x', 'y', 's'].forEach(function (k) {
      if (place) st.setProperty('--p' + k, String(place[k]));
      else st.removeProperty('--p' + k);
    });
    const text = isTextType(el.type);
    node.className = 'dz-el t-' + el.type + (BOX_TYPES.indexOf(el.type) >= 0 ? ' box' : '') +
      (text && el.al !== 'center' ? ' al-' + el.al : '');
    st.opacity = String(el.op);
    st.mixBlendMode = el.blend;
    st.display = el.hide ? 'none' : '';
    st.filter = filterOf(el);
    if (text) styleText(entry, el);
    else if (el.type === 'shape') styleShape(entry, el);
    else if (el.type === 'image') styleImage(entry, el);
    else if (el.type === 'analog') styleAnalog(entry, el);
    else if (el.type === 'widget') styleWidget(entry, el);
    else if (el.type === 'bar') styleBar(entry, el);
    entry.el = el;
  }

  // ── drawing ──

  function writeMarkup(entry, html) {
    if (html === entry.last) return;
    entry.holder.innerHTML = html;
    entry.last = html;
  }

  function writeText(entry, text) {
    if (text === entry.last) return;
    entry.holder.textContent = text;
    entry.last = text;
  }

  function textPass(view, c) {
    const h24 = shows24Hours(view);
    const opts = view.opts;
    view.design.els.forEach(function (el) {
      const entry = view.entries.get(el.id);
      if (el.hide || !entry) return;
      switch (el.type) {
        case 'widget': writeMarkup(entry, widgetHTML(el, c, opts)); break;
        case 'time': writeMarkup(entry, timeMarkup(el, c, h24, view.blinkOn)); break;
        case 'sec': writeText(entry, twoDigits(c.s)); break;
        case 'ampm': writeText(entry, dayPeriod(c, opts)); break;
        case 'date': writeText(entry, dateText(el.df, c, opts)); break;
        case 'text': writeText(entry, el.text); break;
      }
    });
  }

  // Every write repaints the dial, so a hand is written only when its tip has moved by half a device pixel,
  // and a hidden second hand not at all. Returns when the next hand is due.
  function turnHands(entry, el, c, wall) {
    const sec = c.s + c.ms / 1000;
    const min = c.m + sec / 60;
    const angles = [30 * ((c.h % 12) + min / 60), 6 * min, 6 * sec];
    const count = el.secOn ? 3 : 2;
    let due = Infinity;
    for (let i = 0; i < count; i++) {
      const tipPixels = entry.pixels * HAND_TIPS[i] / DIAL_UNITS;
      const move = sweep(entry.turns[i], angles[i], halfPixelStep(tipPixels * Math.PI / 180), HAND_RATES[i], wall);
      if (move.write) {
        entry.hands[i].setAttribute('transform', 'rotate(' + angles[i].toFixed(2) + ')');
        entry.turns[i] = angles[i];
      }
      due = Math.min(due, move.due);
    }
    return due;
  }

  // A fill is written when its edge has moved by half a device pixel of the track; returns when that is next.
  function fillBar(entry, el, c, wall) {
    const fraction = progress(el.unit, c);
    const move = sweep(entry.fraction, fraction, halfPixelStep(entry.pixels), 1 / spanOf(el.unit, c), wall);
    if (move.write) {
      const width = (100 * fraction).toFixed(2) + '%';
      if (width !== entry.width) entry.fill.style.width = width;
      entry.width = width;
      entry.fraction = fraction;
    }
    return move.due;
  }

  // Device pixels across each dial and bar track, read again after a build, a restyle or a resize.
  function measureParts(view) {
    const box = view.root.getBoundingClientRect();
    const scale = view.root.offsetWidth > 0 ? box.width / view.root.offsetWidth : 1;
    const ratio = root.devicePixelRatio > 0 ? root.devicePixelRatio : 1;
    view.entries.forEach(function (entry) {
      if (entry.el && (entry.el.type === 'analog' || entry.el.type === 'bar')) {
        entry.pixels = entry.holder.offsetWidth * scale * ratio;
      }
    });
    view.measured = true;
  }

  // The particle layer draws at its own frame rate; the step is the time since its last drawing.
  function drawParticles(view, time, wall) {
    const layer = view.particleLayer;
    const since = view.particlesAt === null ? 0 : time - view.particlesAt;
    if (view.particlesAt !== null && since < layer.frameMs - PARTICLE_SLACK_MS) return wall + layer.frameMs - since;
    layer.draw(Math.min(MAX_FRAME_STEP_MS, since));
    view.particlesAt = time;
    return wall + layer.frameMs;
  }

  // Draws what changed in one view; returns the instant (Date.now() time) of its next change.
  function drawView(view, time, wall) {
    const second = Math.floor(wall / 1000);
    let due = nextSecond(wall);
    const moving = view.design.els.some(function (el) {
      return !el.hide && (el.type === 'analog' || el.type === 'bar');
    });
    if (second !== view.lastSecond || moving) {
      const c = now(view.opts.tz);
      if (second !== view.lastSecond) {
        view.lastSecond = second;
        view.blinkOn = !view.blinkOn;
        textPass(view, c);
      }
      if (moving && !view.measured) measureParts(view);
      view.design.els.forEach(function (el) {
        const entry = view.entries.get(el.id);
        if (el.hide || !entry) return;
        if (el.type === 'analog') due = Math.min(due, turnHands(entry, el, c, wall));
        else if (el.type === 'bar') due = Math.min(due, fillBar(entry, el, c, wall));
      });
    }
    if (view.particleLayer && view.opts.live) due = Math.min(due, drawParticles(view, time, wall));
    return due;
  }

  // One view's fault stops that view alone; the others go on.
  function drawViews(time) {
    const wall = Date.now();
    let due = Infinity;
    liveViews.slice().forEach(function (view) {
      if (!view.root.isConnected) {
        destroyView(view);
        return;
      }
      try {
        due = Math.min(due, drawView(view, time, wall));
      } catch (error) {
        stopView(view);
        console.error('A design view stopped drawing after an error:', error);
      }
    });
    return liveViews.length ? due : null;
  }

  function frames() {
    if (!frameLoop) frameLoop = pageLoop(drawViews, { hide: pauseViews, show: resumeViews });
    return frameLoop;
  }

  // Leaves the registry and stops its particle layer and timers; its container stays as it was drawn.
  function stopView(view) {
    const i = liveViews.indexOf(view);
    if (i >= 0) liveViews.splice(i, 1);
    view.dead = true;
    teardown(view);
    if (view.resizeObserver) view.resizeObserver.disconnect();
    if (!liveViews.length && frameLoop) frameLoop.stop();
  }

  function destroyView(view) {
    stopView(view);
    if (view.root.parentNode) view.root.parentNode.removeChild(view.root);
  }

  function redrawViews() {
    liveViews.forEach(function (view) { view.lastSecond = -1; });
    if (liveViews.length) frames().wake();
  }

  function pauseViews() {
    liveViews.forEach(stopSlides);
  }

  function resumeViews() {
    liveViews.forEach(function (view) {
      view.lastSecond = -1;
      startSlides(view);
    });
  }

  function sameElementList(a, b) {
    return a.length === b.length && a.every(function (el, i) { return el.id === b[i].id && el.type === b[i].type; });
  }

  function updateView(view, design, full) {
    if (view.dead) return;
    const next = clean(design);
    const previous = view.design;
    view.design = next;
    frames().wake();
    if (full || JSON.stringify(next.bg) !== JSON.stringify(previous.bg) || !sameElementList(next.els, previous.els)) {
      buildView(view);
      return;
    }
    next.els.forEach(function (el) {
      styleElement(view.entries.get(el.id), el, own(next.pl, el.id));
    });
    view.lastSecond = -1;
    view.measured = false;
  }

  function mount(host, design, options) {
    addStyleSheet();
    const view = {
      root: document.createElement('div'),
      opts: Object.assign({ tz: '', locale: defaultLocale(), h24: null, transparent: false, live: true }, options),
      design: clean(design),
      entries: new Map(),
      layers: null,
      particleLayer: null,
      particlesAt: null,
      slides: null,
      slideTimer: 0,
      lastSecond: -1,
      blinkOn: true,
      measured: false,
      resizeObserver: null,
      dead: false
    };
    view.root.className = 'dz';
    host.appendChild(view.root);
    buildView(view);
    liveViews.push(view);
    if (typeof ResizeObserver === 'function') {
      view.resizeObserver = new ResizeObserver(function () { view.measured = false; });
      view.resizeObserver.observe(view.root);
    }
    frames().wake();
    return Object.freeze({
      root: view.root,
      get design() { return view.design; },
      set: function (options) {
        Object.assign(view.opts, options);
        view.lastSecond = -1;
        if (!view.dead) frames().wake();
      },
      update: function (design, full) { updateView(view, design, full); },
      node: function (id) {
        const entry = view.entries.get(id);
        return entry ? entry.node : undefined;
      },
      destroy: function () { destroyView(view); }
    });
  }

  // ── still pictures for gallery previews ──

  const SNAPSHOT_DEFAULTS = { w: 1200, h: 630, type: 'image/jpeg', q: 0.86 };
  const WIDGET_SAMPLES = {
    weather: function () { return '21°'; },
    todo: function () { return 'To-do'; },
    dday: function (el) { return el.label || 'D-DAY'; },
    cal: function (el, c) { return String(c.D); },
    city: function (el, c) {
      const wall = wallClockUTC(c.d, el.tz);
      return (el.label || cityOf(el.tz)) + ' ' + twoDigits(wall.h) + ':' + twoDigits(wall.m);
    }
  };

  function loadPicture(src) {
    return new Promise(function (resolve) {
      if (!src) return resolve(null);
      const img = new Image();
      img.onload = function () { resolve(img); };
      img.onerror = function () { resolve(null); };
      img.src = srcURL(src);
    });
  }

  function canvasGradient(ctx, bg, w, h) {
    let g;
    if (bg.kind === 'radial') {
      g = ctx.createRadialGradient(w / 2, h / 2, 0, w / 2, h / 2, Math.hypot(w, h) / 2);
    } else if (bg.kind === 'conic' && ctx.createConicGradient) {
      g = ctx.createConicGradient(0, w / 2, h / 2);
    } else {
      const a = (bg.angle - 90) * Math.PI / 180;
      const dx = Math.cos(a), dy = Math.sin(a);
      const half = Math.abs(w / 2 * dx) + Math.abs(h / 2 * dy);
      g = ctx.createLinearGradient(w / 2 - dx * half, h / 2 - dy * half, w / 2 + dx * half, h / 2 + dy * half);
    }
    bg.stops.forEach(function (s) {
      try {
        g.addColorStop(s[1] / 100, s[0]);
      } catch (e) { /* a colour the canvas rejects is left out */ }
    });
    return g;
  }

  function drawSnapshotBackground(ctx, bg, picture, w, h) {
    const unit = Math.min(w, h) / 100;
    ctx.fillStyle = bg.kind === 'solid' ? bg.color : canvasGradient(ctx, bg, w, h);
    ctx.fillRect(0, 0, w, h);
    if (picture) {
      const scale = (bg.fit === 'contain' ? Math.min : Math.max)(w / picture.width, h / picture.height);
      const pw = picture.width * scale, ph = picture.height * scale;
      ctx.save();
      ctx.filter = 'blur(' + 0.5 * bg.blur * unit + 'px) brightness(' + bg.bright + '%) saturate(' + bg.sat + '%)';
      ctx.drawImage(picture, (w - pw) / 2, (h - ph) / 2, pw, ph);
      ctx.restore();
    }
    if (bg.anim === 'stars' || bg.anim === 'snow') {
      ctx.fillStyle = bg.animColor;
      for (let i = Math.round(90 * bg.amount); i > 0; i--) {
        ctx.globalAlpha = randomIn(0.3, 0.9);
        ctx.beginPath();
        ctx.arc(randomIn(0, w), randomIn(0, h), randomIn(0.6, bg.anim === 'snow' ? 3 : 1.6) * unit / 4, 0, 2 * Math.PI);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
    }
    if (bg.dim > 0) {
      ctx.fillStyle = 'rgba(0,0,0,' + bg.dim + ')';
      ctx.fillRect(0, 0, w, h);
    }
    if (bg.vignette > 0) {
      const v = ctx.createRadialGradient(w / 2, h / 2, 0, w / 2, h / 2, Math.hypot(w, h) / 2);
      v.addColorStop((60 - 40 * bg.vignette) / 100, 'rgba(0,0,0,0)');
      v.addColorStop(1, 'rgba(0,0,0,' + (0.35 + 0.55 * bg.vignette) + ')');
      ctx.fillStyle = v;
      ctx.fillRect(0, 0, w, h);
    }
  }

  function snapshotText(el, c, h24, locale) {
    switch (el.type) {
      case 'time': {
        const [H, M] = hourAndMinute(el, c, h24);
        if (el.fmt === 'stack') return H + '\n' + M;
        if (el.fmt === 'h') return H;
        if (el.fmt === 'm') return M;
        return H + el.sep + M + (el.fmt === 'hms' ? el.sep + twoDigits(c.s) : '');
      }
      case 'sec': return twoDigits(c.s);
      case 'ampm': return c.h < 12 ? 'AM' : 'PM';
      case 'date': return dateText(el.df, c, { locale: locale, tz: '' });
      default: return el.text;
    }
  }

  function fontSpec(el, px) {
    return (el.it ? 'italic ' : '') + el.w + ' ' + px + 'px ' + familyList(el.font);
  }

  function awaitFont(el, px) {
    loadFont(el.font);
    if (typeof document === 'undefined' || !document.fonts) return Promise.resolve();
    return document.fonts.load(fontSpec(el, px)).catch(function () {});
  }

  function roundedBox(ctx, x, y, w, h, r) {
    ctx.beginPath();
    if (ctx.roundRect) ctx.roundRect(x, y, w, h, Math.max(0, Math.min(r, w / 2, h / 2)));
    else ctx.rect(x, y, w, h);
  }

  function drawSnapshotText(ctx, el, text, px) {
    if (el.up) text = text.toUpperCase();
    const lines = text.split('\n');
    const gap = el.type === 'time' && el.fmt === 'stack' ? 0.92 * px : px;
    ctx.font = fontSpec(el, px);
    if ('letterSpacing' in ctx) ctx.letterSpacing = el.ls * px + 'px';
    ctx.textAlign = el.al;
    ctx.textBaseline = 'middle';
    const width = Math.max.apply(null, lines.map(function (l) { return ctx.measureText(l).width; }));
    const height = gap * lines.length;
    const left = el.al === 'left' ? 0 : el.al === 'right' ? -width : -width / 2;
    if (el.plate) {
      const p = el.plate;
      ctx.fillStyle = p.c;
      roundedBox(ctx, left - p.p * px, -height / 2 - 0.6 * p.p * px, width + 2 * p.p * px, height + 1.2 * p.p * px, p.r * px);
      ctx.fill();
    }
    if (el.glow) {
      ctx.shadowColor = el.glow.c;
      ctx.shadowBlur = el.glow.b * px;
    } else if (el.sh) {
      ctx.shadowColor = el.sh.c;
      ctx.shadowBlur = el.sh.b * px;
      ctx.shadowOffsetX = el.sh.x * px;
      ctx.shadowOffsetY = el.sh.y * px;
    }
    if (el.grad) {
      const a = (el.grad.a - 90) * Math.PI / 180;
      const g = ctx.createLinearGradient(-Math.cos(a) * width / 2, -Math.sin(a) * height / 2,
        Math.cos(a) * width / 2, Math.sin(a) * height / 2);
      g.addColorStop(0, el.grad.from);
      g.addColorStop(1, el.grad.to);
      ctx.fillStyle = g;
    } else {
      ctx.fillStyle = el.color;
    }
    lines.forEach(function (line, i) {
      const y = (i - (lines.length - 1) / 2) * gap;
      ctx.fillText(line, 0, y);
      if (el.st) {
        ctx.shadowColor = 'transparent';
        ctx.lineWidth = el.st.w * px;
        ctx.strokeStyle = el.st.c;
        ctx.strokeText(line, 0, y);
      }
    });
  }

  function drawSnapshotShape(ctx, el, size) {
    const round = el.k === 'circle' || el.k === 'ring';
    const h = round ? size : el.ar * size;
    const radius = round ? size / 2 : el.k === 'pill' ? h / 2 : el.r * size;
    roundedBox(ctx, -size / 2, -h / 2, size, h, radius);
    if (el.k !== 'ring') {
      ctx.fillStyle = el.fill;
      ctx.fill();
    }
    const border = el.k === 'ring' ? Math.max(el.bw, 0.01) : el.bw;
    if (border > 0) {
      ctx.lineWidth = border * size;
      ctx.strokeStyle = el.bc;
      ctx.stroke();
    }
  }

  function drawSnapshotDial(ctx, el, size, c) {
    const k = size / 200;
    ctx.scale(k, k);
    ctx.beginPath();
    ctx.arc(0, 0, 96, 0, 2 * Math.PI);
    ctx.fillStyle = el.face;
    ctx.fill();
    ctx.lineWidth = 2;
    ctx.strokeStyle = el.ring;
    ctx.stroke();
    ctx.lineCap = 'round';
    ctx.strokeStyle = el.tick;
    ctx.lineWidth = 2.6;
    for (let i = 0; i < 12; i++) {
      const a = i * Math.PI / 6;
      ctx.beginPath();
      ctx.moveTo(90 * Math.sin(a), -90 * Math.cos(a));
      ctx.lineTo(77 * Math.sin(a), -77 * Math.cos(a));
      ctx.stroke();
    }
    const hand = function (deg, back, len, width, color) {
      const a = deg * Math.PI / 180;
      ctx.beginPath();
      ctx.moveTo(-back * Math.sin(a), back * Math.cos(a));
      ctx.lineTo(len * Math.sin(a), -len * Math.cos(a));
      ctx.lineWidth = width;
      ctx.strokeStyle = color;
      ctx.stroke();
    };
    hand(30 * ((c.h % 12) + c.m / 60), 12, 46, 6, el.hand);
    hand(6 * c.m, 14, 74, 3.6, el.hand);
    if (el.secOn) hand(6 * c.s, 22, 82, 1.4, el.secc);
  }

  function drawSnapshotElement(ctx, el, picture, size, c, h24, locale) {
    if (isTextType(el.type)) return drawSnapshotText(ctx, el, snapshotText(el, c, h24, locale), size);
    switch (el.type) {
      case 'image': {
        if (!picture) return;
        const ph = size * picture.height / picture.width;
        if (el.flip) ctx.scale(-1, 1);
        roundedBox(ctx, -size / 2, -ph / 2, size, ph, el.r * size);
        ctx.clip();
        ctx.drawImage(picture, -size / 2, -ph / 2, size, ph);
        return;
      }
      case 'shape': return drawSnapshotShape(ctx, el, size);
      case 'analog': return drawSnapshotDial(ctx, el, size, c);
      case 'bar': {
        const bh = el.ar * size, r = el.r * bh / 2;
        roundedBox(ctx, -size / 2, -bh / 2, size, bh, r);
        ctx.fillStyle = el.track;
        ctx.fill();
        roundedBox(ctx, -size / 2, -bh / 2, 0.6 * size, bh, r);
        ctx.fillStyle = el.fill;
        ctx.fill();
        return;
      }
      case 'widget': {
        const ch = 0.62 * size;
        roundedBox(ctx, -size / 2, -ch / 2, size, ch, el.rad * size);
        ctx.fillStyle = el.bgc;
        ctx.fill();
        ctx.font = fontSpec(el, size / 7);
        ctx.fillStyle = el.color;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(WIDGET_SAMPLES[el.kind](el, c), 0, 0, 0.9 * size);
      }
    }
  }

  function snapshot(design, options) {
    const o = Object.assign({ locale: defaultLocale() }, SNAPSHOT_DEFAULTS, options);
    const d = clean(design);
    const canvas = document.createElement('canvas');
    canvas.width = o.w;
    canvas.height = o.h;
    const ctx = canvas.getContext('2d');
    const unit = Math.min(o.w, o.h) / 100;
    const portrait = o.w <= o.h;
    const c = now('');
    const h24 = d.h24;
    const shown = d.els.filter(function (el) { return !el.hide; });
    return loadPicture(d.bg.img).then(function (picture) {
      drawSnapshotBackground(ctx, d.bg, picture, o.w, o.h);
      return shown.reduce(function (done, el) {
        const place = (portrait && own(d.pl, el.id)) || el;
        const size = place.s * unit;
        return done.then(function () {
          return Promise.all([el.type === 'image' ? loadPicture(el.src) : null,
            isTextType(el.type) || el.type === 'widget' ? awaitFont(el, size) : null]);
        }).then(function (loaded) {
          ctx.save();
          ctx.translate(place.x / 100 * o.w, place.y / 100 * o.h);
          ctx.rotate(el.rot * Math.PI / 180);
          ctx.globalAlpha = el.op;
          drawSnapshotElement(ctx, el, loaded[0], size, c, h24, o.locale);
          ctx.restore();
        });
      }, Promise.resolve());
    }).then(function () {
      return new Promise(function (resolve, reject) {
        canvas.toBlob(function (blob) {
          if (blob) resolve(blob);
          else reject(new Error('the picture could not be encoded'));
        }, o.type, o.q);
      });
    });
  }

  if (root.__vtdTestHooks) {
    Object.assign(root.__vtdTestHooks, {
      progress: progress, clockAt: clockAt, timeMarkup: timeMarkup, dateText: dateText, dayPeriod: dayPeriod,
      defaultLocale: defaultLocale
    });
  }

  Object.assign(api, { mount: mount, now: now, snapshot: snapshot });

  /* ── widgets ──────────────────────────────────────────────────────── */

  // Content sizes are em of the card's font, a tenth of the card's width. Where a figure at its nominal size
  // would run past the card's content width (100cqi, the card is a size container), its size is capped by
  // that width: the cap counts the figure's characters (--n, written with the markup where the length
  // varies) at about the widest advance of a fallback face. Being ratios of the width, the caps hold at
  // every element size.
  const WIDGET_CSS = [
    '.dz-el.t-widget>.wgt{font-size:.1em;width:10em;box-sizing:border-box;display:flex;flex-direction:column;gap:.25em;' +
      'line-height:1.15;font-variant-numeric:tabular-nums;white-space:normal;' +
      'container-type:inline-size}',
    '.wgt .wg-wr{display:flex;align-items:center;gap:.6em}',
    '.wgt .wg-wc{display:flex;flex-direction:column;min-width:0}',
    // Beside the icon; never below the card's own text size, so a card with a wide padding still shows it.
    '.wgt .wg-wt{font-size:max(1em,min(2.6em,calc((100cqi - 3.8em) / (var(--n) * .6))));letter-spacing:-.02em;' +
      'line-height:1;white-space:nowrap}',
    '.wgt .wg-ws{font-size:.95em;opacity:.7;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}',
    '.wgt .wg-wi{width:3.2em;height:3.2em;flex:none}',
    // A big icon and figure do not fit side by side in one card: the figure goes below the icon.
    '.wgt.v-big .wg-wr{flex-wrap:wrap}',
    '.wgt.v-big .wg-wt{font-size:min(4.4em,calc(100cqi / (var(--n) * .6)))}',
    '.wgt.v-big .wg-wi{width:min(4.4em,100cqi);height:min(4.4em,100cqi)}',
    '.wgt.v-icon{align-items:center}',
    '.wgt.v-icon .wg-wi{width:min(9em,100cqi);height:min(9em,100cqi);margin:0 auto}',
    '.wgt.v-icon .wg-wr{flex-wrap:wrap;justify-content:center}',
    '.wgt.v-line .wg-wt{font-size:1.8em}',
    '.wgt.v-line .wg-wi{width:2em;height:2em}',
    '.wgt.v-line .wg-wr{justify-content:space-between}',
    '.wgt.v-line .wg-cv{font-size:2em;flex:none}',
    '.wgt.v-line .wg-dd{font-size:min(2.4em,calc(70cqi / (var(--n) * .76)));flex:none}',
    // Words longer than the card's width break rather than run out of it.
    '.wgt .wg-mh,.wgt .wg-td,.wgt .wg-tde,.wgt .wg-cl,.wgt .wg-dl{overflow-wrap:anywhere}',
    // Names beside a clock, a dial or a mark keep to one line and give way first.
    '.wgt .wg-wr .wg-cl,.wgt .wg-wr .wg-dl{min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}',
    '.wgt .wg-mh{font-weight:700;margin-bottom:.3em;color:var(--ac)}',
    '.wgt .wg-mg{display:grid;grid-template-columns:repeat(7,1fr);gap:.2em .15em;text-align:center;' +
      'font-size:min(.8em,10cqi);letter-spacing:-.03em}',
    '.wgt .wg-mg>*{padding:.18em 0;border-radius:999em}',
    '.wgt .wg-mg .wg-h{opacity:.5;font-size:.85em}',
    '.wgt .wg-mg .wg-on{background:var(--ac);color:#111;font-weight:700}',
    // Seven days of two figures at 1.6 em need about 16 em: the strip is scaled as a whole to the width, and
    // like the month grid it keeps its own letter spacing rather than the card's.
    '.wgt .wg-wk{display:grid;grid-template-columns:repeat(7,1fr);gap:.25em;text-align:center;font-size:6cqi;' +
      'letter-spacing:-.03em}',
    '.wgt .wg-wk>div{display:flex;flex-direction:column;gap:.2em;padding:.4em 0;border-radius:.6em}',
    '.wgt .wg-wk small{opacity:.6}',
    '.wgt .wg-wk b{font-size:1.6em}',
    '.wgt .wg-wk .wg-on{background:var(--ac);color:#111}',
    '.wgt .wg-wk .wg-on small{opacity:.8}',
    '.wgt .wg-tm{text-align:center;overflow:hidden;border-radius:.6em}',
    '.wgt .wg-tmh{background:var(--ac);color:#111;font-weight:700;padding:.4em 0;letter-spacing:.12em;' +
      'text-transform:uppercase}',
    '.wgt .wg-tmd{font-size:5em;font-weight:700;line-height:1.05}',
    '.wgt .wg-tmw{opacity:.7;padding-bottom:.3em}',
    '.wgt .wg-td{display:flex;align-items:center;gap:.55em;font-size:1.35em;padding:.15em 0;cursor:pointer;' +
      'text-align:left}',
    '.wgt .wg-td i{flex:none;width:.9em;height:.9em;box-sizing:border-box;border-radius:50%;' +
      'border:.12em solid currentColor;opacity:.75}',
    '.wgt .wg-td.wg-dn{opacity:.45;text-decoration:line-through}',
    '.wgt .wg-td.wg-dn i{background:var(--ac);border-color:var(--ac);opacity:1}',
    '.wgt.v-list .wg-td i{width:.42em;height:.42em;border:0;background:var(--ac);opacity:1}',
    '.wgt.v-one .wg-td{font-size:2.2em;font-weight:700}',
    '.wgt .wg-tde{opacity:.5;font-size:1.2em}',
    '.wgt .wg-cl{font-size:1.05em;opacity:.75}',
    // Five figures, or four and a day-period mark in 12-hour time.
    '.wgt .wg-cv{font-size:min(3em,34cqi);line-height:1;letter-spacing:-.02em}',
    '.wgt .wg-cv:has(small){font-size:min(3em,27cqi)}',
    '.wgt .wg-cv small{font-size:.4em;margin-left:.15em;opacity:.7}',
    '.wgt .wg-co{font-size:.95em;color:var(--ac)}',
    '.wgt .wg-dd{font-size:min(3.4em,calc(100cqi / (var(--n) * .76)));white-space:nowrap;font-weight:800;' +
      'line-height:1;color:var(--ac);letter-spacing:-.03em}',
    '.wgt .wg-dl{font-size:1.3em}',
    // The longer of its two lines has eight characters (days of a far year, or hh:mm:ss).
    '.wgt .wg-dc{font-size:min(2.2em,19cqi);letter-spacing:-.01em}',
    '.wgt svg.wg-an{width:4.2em;height:4.2em;flex:none}'
  ].join('\n');

  const TOOLS_KEY = 'vellumtide-x';
  const GEOCODE_PREFIX = 'vt-geo:';
  const GEOCODE_URL = 'https://geocoding-api.open-meteo.com/v1/search';
  const FORECAST_URL = 'https://api.open-meteo.com/v1/forecast';
  const WEATHER_FRESH_MS = 30 * 60000;
  const WEATHER_RETRY_MS = 5 * 60000;
  const MAX_TODO_ITEMS = 6;
  const DAY_MS = 86400000;

  const WEATHER_ICONS = (function () {
    const cloud = function (fill) {
      return '<path fill="' + fill + '" d="M7 18h10a4 4 0 0 0 .6-7.95A5.5 5.5 0 0 0 7.1 9.2 4.4 4.4 0 0 0 7 18z"/>';
    };
    const svg = function (body) {
      return '<svg class="wg-wi" viewBox="0 0 24 24" aria-hidden="true" focusable="false">' + body + '</svg>';
    };
    let rays = '';
    for (let i = 0; i < 8; i++) {
      const a = i * Math.PI / 4;
      rays += '<line x1="' + (12 + 6.5 * Math.cos(a)).toFixed(2) + '" y1="' + (12 + 6.5 * Math.sin(a)).toFixed(2) +
        '" x2="' + (12 + 9 * Math.cos(a)).toFixed(2) + '" y2="' + (12 + 9 * Math.sin(a)).toFixed(2) + '"/>';
    }
    return {
      sun: svg('<circle cx="12" cy="12" r="4.5" fill="#ffd23f"/><g stroke="#ffd23f" stroke-width="1.6" ' +
        'stroke-linecap="round">' + rays + '</g>'),
      moon: svg('<path fill="#ffe9a8" d="M15.5 3.5a8.5 8.5 0 1 0 5 14.9A7 7 0 0 1 15.5 3.5z"/>'),
      pcloud: svg('<circle cx="8.5" cy="8.5" r="4.5" fill="#ffd23f"/>' + cloud('#eef1f5')),
      cloud: svg(cloud('#d6dbe3')),
      fog: svg('<g stroke="#d6dbe3" stroke-width="2" stroke-linecap="round"><line x1="4" y1="8" x2="20" y2="8"/>' +
        '<line x1="3" y1="12.5" x2="21" y2="12.5"/><line x1="5" y1="17" x2="19" y2="17"/></g>'),
      rain: svg('<g transform="translate(0 -3)">' + cloud('#d6dbe3') + '</g><g stroke="#7ab8ff" stroke-width="1.6" ' +
        'stroke-linecap="round"><line x1="8" y1="18" x2="7" y2="21"/><line x1="12" y1="18" x2="11" y2="21"/>' +
        '<line x1="16" y1="18" x2="15" y2="21"/></g>'),
      snow: svg('<g transform="translate(0 -3)">' + cloud('#eef1f5') + '</g><g fill="#ffffff">' +
        '<circle cx="8" cy="19.5" r="1.2"/><circle cx="12" cy="21" r="1.2"/><circle cx="16" cy="19.5" r="1.2"/></g>'),
      storm: svg('<g transform="translate(0 -3)">' + cloud('#aab2bf') + '</g>' +
        '<path fill="#ffd23f" d="M12.5 14 9 19.5h3l-1 4 4.5-6h-3l1.5-3.5z"/>')
    };
  })();

  const weatherCache = new Map();
  const systemZone = (function () {
    try {
      return new Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
    } catch (e) {
      return 'UTC';
    }
  })();

  // Everything from a design, the stored tools record, the weather service or a date formatter is text, never markup.
  function escapeHTML(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;');
  }

  function escapeAttr(text) {
    return escapeHTML(text).replace(/"/g, '&quot;');
  }

  function isFiniteNumber(v) {
    return typeof v === 'number' && isFinite(v);
  }

  function pageStorage() {
    try {
      return root.localStorage || null;
    } catch (e) {
      return null;
    }
  }

  function readStored(key) {
    try {
      const text = pageStorage().getItem(key);
      return text ? JSON.parse(text) : null;
    } catch (e) {
      return null;
    }
  }

  function writeStored(key, value) {
    try {
      pageStorage().setItem(key, JSON.stringify(value));
    } catch (e) { /* a full or missing storage only loses the write */ }
  }

  function toolsRecord() {
    const rec = readStored(TOOLS_KEY);
    return rec && typeof rec === 'object' && !Array.isArray(rec) ? rec : {};
  }

  function cityOf(zone) {
    return (zone || systemZone).split('/').pop().replace(/_/g, ' ');
  }

  function formatUTC(locale, options, time) {
    try {
      return dateFormatter(locale, Object.assign({ timeZone: 'UTC' }, options)).format(time);
    } catch (e) {
      return '';
    }
  }

  // ── weather ──

  function weatherIcon(code, day) {
    if (code <= 1) return day ? 'sun' : 'moon';
    if (code === 2) return 'pcloud';
    if (code === 3) return 'cloud';
    if (code >= 4 && code <= 49) return 'fog';
    if ((code >= 50 && code <= 69) || (code >= 80 && code <= 82)) return 'rain';
    if ((code >= 70 && code <= 79) || code === 85 || code === 86) return 'snow';
    return 'storm';
  }

  function savedLocation(el) {
    if (!el.loc) return null;
    const geo = toolsRecord().geo;
    return geo && isFiniteNumber(geo.lat) && isFiniteNumber(geo.lon) ? geo : null;
  }

  function wantsFahrenheit(el, opts) {
    if (el.unit !== 'auto') return el.unit === 'f';
    return /^en-us/i.test(opts.locale || defaultLocale());
  }

  function plainDecimal(n) {
    const text = String(n);
    return /e/i.test(text) ? n.toFixed(6) : text;
  }

  function fetchJSON(url) {
    return root.fetch(url).then(function (reply) {
      if (!reply.ok) throw new Error('status ' + reply.status);
      return reply.json();
    });
  }

  function locateCity(city) {
    if (!/^[A-Za-z .'-]+$/.test(city) || /^(UTC|GMT)/.test(city)) return Promise.reject(new Error('no city'));
    const cached = readStored(GEOCODE_PREFIX + city);
    if (cached && isFiniteNumber(cached.lat) && isFiniteNumber(cached.lon)) {
      return Promise.resolve({ lat: cached.lat, lon: cached.lon, name: city });
    }
    return fetchJSON(GEOCODE_URL + '?count=1&name=' + encodeURIComponent(city)).then(function (reply) {
      const first = reply && Array.isArray(reply.results) ? reply.results[0] : null;
      if (!first || !isFiniteNumber(first.latitude) || !isFiniteNumber(first.longitude)) throw new Error('no place');
      writeStored(GEOCODE_PREFIX + city, { lat: first.latitude, lon: first.longitude });
      return { lat: first.latitude, lon: first.longitude, name: city };
    });
  }

  function forecastURL(place, fahrenheit) {
    return FORECAST_URL + '?latitude=' + plainDecimal(place.lat) + '&longitude=' + plainDecimal(place.lon) +
      '&current=temperature_2m,weather_code,is_day&daily=temperature_2m_max,temperature_2m_min' +
      '&forecast_days=1&timezone=auto' + (fahrenheit ? '&temperature_unit=fahrenheit' : '');
  }

  function firstOf(list) {
    return Array.isArray(list) ? list[0] : undefined;
  }

  // A reply with a missing or non-finite figure counts as a failure, so the card never shows "NaN°".
  function weatherRecord(reply, name) {
    const current = (reply && reply.current) || {};
    const daily = (reply && reply.daily) || {};
    const hi = firstOf(daily.temperature_2m_max);
    const lo = firstOf(daily.temperature_2m_min);
    const figures = [current.temperature_2m, current.weather_code, current.is_day, hi, lo];
    if (!figures.every(isFiniteNumber)) throw new Error('incomplete forecast');
    return {
      t: Math.round(current.temperature_2m), c: current.weather_code, day: current.is_day !== 0,
      hi: Math.round(hi), lo: Math.round(lo), name: name
    };
  }

  function requestWeather(geo, fahrenheit, opts) {
    const place = geo
      ? Promise.resolve({ lat: geo.lat, lon: geo.lon, name: geo.name == null ? '' : String(geo.name) })
      : locateCity(cityOf(opts.tz));
    return place.then(function (p) {
      return fetchJSON(forecastURL(p, fahrenheit)).then(function (reply) { return weatherRecord(reply, p.name); });
    });
  }

  function weatherFor(el, opts) {
    const geo = savedLocation(el);
    const fahrenheit = wantsFahrenheit(el, opts);
    const key = (geo ? geo.lat.toFixed(2) + ',' + geo.lon.toFixed(2) : 'tz:' + (opts.tz || systemZone)) +
      (fahrenheit ? 'F' : 'C');
    const entry = weatherCache.get(key);
    const stamp = Date.now();
    if (entry && (entry.busy || stamp - entry.t < WEATHER_FRESH_MS)) return entry.data;
    const previous = entry ? entry.data : undefined;
    weatherCache.set(key, { busy: true, t: stamp, data: previous });
    requestWeather(geo, fahrenheit, opts).then(function (record) {
      weatherCache.set(key, { busy: false, t: Date.now(), data: record });
    }, function () {
      // Stamped so that the entry turns stale, and is asked for again, after the retry delay.
      weatherCache.set(key, { busy: false, t: Date.now() - (WEATHER_FRESH_MS - WEATHER_RETRY_MS), data: undefined });
    }).then(redrawViews);
    return previous;
  }

  function weatherHTML(el, opts) {
    const rec = weatherFor(el, opts);
    if (!rec) {
      return '<div class="wg-wr" style="--n:3">' + WEATHER_ICONS.pcloud +
        '<div class="wg-wc"><div class="wg-wt">--°</div>' +
        '<div class="wg-ws">' + escapeHTML(cityOf(opts.tz)) + '</div></div></div>';
    }
    const icon = WEATHER_ICONS[weatherIcon(rec.c, rec.day)];
    const degrees = rec.t + '°';
    const temp = '<div class="wg-wt">' + degrees + '</div>';
    switch (el.v) {
      case 'icon': return icon;
      case 'line': return '<div class="wg-wr">' + icon + temp + '<div class="wg-ws">' + escapeHTML(rec.name) + '</div></div>';
      default:
        return '<div class="wg-wr" style="--n:' + degrees.length + '">' + icon + '<div class="wg-wc">' + temp +
          '<div class="wg-ws">' + escapeHTML(el.label || rec.name) + ' · ' + rec.hi + '° / ' + rec.lo +
          '°</div></div></div>';
    }
  }

  // ── calendar ──

  function calendarHTML(el, c, opts) {
    const locale = opts.locale || 'en';
    const firstWeekday = el.wk === 'mon' ? 1 : 0;
    const today = utcDay(c.Y, c.M, c.D);
    const narrowDay = function (time) { return escapeHTML(formatUTC(locale, { weekday: 'narrow' }, time)); };
    if (el.v === 'date') {
      return '<div class="wg-tm"><div class="wg-tmh">' + escapeHTML(formatUTC(locale, { month: 'long' }, today)) +
        '</div><div class="wg-tmd">' + c.D + '</div><div class="wg-tmw">' +
        escapeHTML(formatUTC(locale, { weekday: 'long' }, today)) + '</div></div>';
    }
    if (el.v === 'week') {
      const back = (c.wd - firstWeekday + 7) % 7;
      let days = '';
      for (let i = 0; i < 7; i++) {
        const day = today + (i - back) * DAY_MS;
        days += '<div' + (i === back ? ' class="wg-on"' : '') + '><small>' + narrowDay(day) + '</small><b>' +
          new Date(day).getUTCDate() + '</b></div>';
      }
      return '<div class="wg-wk">' + days + '</div>';
    }
    let cells = '';
    for (let h = 0; h < 7; h++) cells += '<span class="wg-h">' + narrowDay(utcDay(2023, 0, 1 + firstWeekday + h)) + '</span>';
    const blanks = (new Date(utcDay(c.Y, c.M, 1)).getUTCDay() - firstWeekday + 7) % 7;
    for (let b = 0; b < blanks; b++) cells += '<span></span>';
    const last = new Date(utcDay(c.Y, c.M + 1, 0)).getUTCDate();
    for (let d = 1; d <= last; d++) cells += '<span' + (d === c.D ? ' class="wg-on"' : '') + '>' + d + '</span>';
    return '<div class="wg-mh">' + escapeHTML(formatUTC(locale, { year: 'numeric', month: 'long' }, today)) +
      '</div><div class="wg-mg">' + cells + '</div>';
  }

  // ── to-do ──

  function todoItems(rec) {
    return String(rec.todo == null ? '' : rec.todo).split(/\r\n|\r|\n/)
      .map(function (line) { return line.trim(); })
      .filter(Boolean)
      .slice(0, MAX_TODO_ITEMS);
  }

  function todoRow(text, done, mark) {
    return '<div class="wg-td' + (done ? ' wg-dn' : '') + '" data-td="' + escapeAttr(text) + '">' +
      (mark ? '<i></i>' : '') + escapeHTML(text) + '</div>';
  }

  function todoHTML(el) {
    const rec = toolsRecord();
    const items = todoItems(rec);
    const done = Array.isArray(rec.done) ? rec.done : [];
    const isDone = function (item) { return done.indexOf(item) >= 0; };
    if (!items.length) return '<div class="wg-tde">' + escapeHTML(el.label || 'To-do') + '</div>';
    if (el.v === 'one') {
      const open = items.filter(function (item) { return !isDone(item); });
      return todoRow(open.length ? open[0] : items[0], false, false);
    }
    return (el.label ? '<div class="wg-mh">' + escapeHTML(el.label) + '</div>' : '') +
      items.map(function (item) { return todoRow(item, isDone(item), true); }).join('');
  }

  function toggleTodo(event) {
    if (document.body && document.body.classList.contains('s-body')) return;
    const target = event.target;
    const row = target && target.closest ? target.closest('[data-td]') : null;
    if (!row || !row.closest('.wgt')) return;
    const text = row.getAttribute('data-td');
    const rec = toolsRecord();
    if (!Array.isArray(rec.done)) rec.done = [];
    const at = rec.done.indexOf(text);
    if (at < 0) rec.done.push(text);
    else rec.done.splice(at, 1);
    writeStored(TOOLS_KEY, rec);
    redrawViews();
  }

  // ── city clock ──

  function wallClockUTC(instant, tz) {
    const p = partsOf(dateFormatter('en-US', {
      timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric'
    }), instant);
    return { time: Date.UTC(Number(p.year), Number(p.month) - 1, Number(p.day), Number(p.hour) % 24, Number(p.minute)),
      h: Number(p.hour) % 24, m: Number(p.minute) };
  }

  function offsetText(hours) {
    if (hours === 0) return '±0h';
    return (hours > 0 ? '+' : '') + hours + 'h';
  }

  function cityDial(h, m) {
    return '<svg class="wg-an" viewBox="-50 -50 100 100" aria-hidden="true" focusable="false">' +
      '<circle r="47" fill="none" stroke="currentColor" stroke-width="3" opacity=".35"/>' +
      '<g stroke="currentColor" stroke-linecap="round">' +
      '<line y2="-24" stroke-width="6" transform="rotate(' + 30 * ((h % 12) + m / 60) + ')"/>' +
      '<line y2="-36" stroke-width="4" transform="rotate(' + 6 * m + ')"/></g>' +
      '<circle r="4" style="fill:var(--ac)"/></svg>';
  }

  // A view zone the formatter rejects counts as the system zone, as the view's own clock does (a throw here would
  // stop the frame loop of every view in the page).
  function baseWallClock(instant, tz) {
    try {
      return wallClockUTC(instant, tz || systemZone);
    } catch (e) {
      return wallClockUTC(instant, systemZone);
    }
  }

  function cityHTML(el, c, opts) {
    const city = wallClockUTC(c.d, el.tz);
    const base = baseWallClock(c.d, opts.tz);
    const offset = Math.round(2 * (city.time - base.time) / 3600000) / 2;
    const time = opts.h24 === false
      ? (city.h % 12 || 12) + ':' + twoDigits(city.m) + '<small>' + (city.h < 12 ? 'AM' : 'PM') + '</small>'
      : twoDigits(city.h) + ':' + twoDigits(city.m);
    const name = '<div class="wg-cl">' + escapeHTML(el.label || cityOf(el.tz)) + '</div>';
    const off = '<div class="wg-co">' + offsetText(offset) + '</div>';
    const clock = '<div class="wg-cv">' + time + '</div>';
    if (el.v === 'line') return '<div class="wg-wr">' + name + clock + '</div>';
    if (el.v === 'analog') return '<div class="wg-wr">' + cityDial(city.h, city.m) + '<div class="wg-wc">' + name + off + '</div></div>';
    return name + clock + off;
  }

  // ── countdown ──

  function ddayHTML(el, c) {
    const target = el.date || String(c.Y + 1).padStart(4, '0') + '-01-01';
    const ymd = target.split('-').map(Number);
    const targetDay = utcDay(ymd[0], ymd[1] - 1, ymd[2]);
    const n = Math.round((targetDay - utcDay(c.Y, c.M, c.D)) / DAY_MS);
    const mark = n === 0 ? 'D-DAY' : n > 0 ? 'D-' + n : 'D+' + -n;
    const name = '<div class="wg-dl">' + escapeHTML(el.label || target) + '</div>';
    const markHTML = '<div class="wg-dd" style="--n:' + mark.length + '">' + mark + '</div>';
    if (el.v === 'line') return '<div class="wg-wr">' + markHTML + name + '</div>';
    if (el.v === 'count') {
      const wall = utcDay(c.Y, c.M, c.D) + ((c.h * 60 + c.m) * 60 + c.s) * 1000;
      const left = Math.max(0, Math.floor((targetDay - wall) / 1000));
      return name + '<div class="wg-dc">' + Math.floor(left / 86400) + 'd ' + twoDigits(Math.floor(left / 3600) % 24) +
        ':' + twoDigits(Math.floor(left / 60) % 60) + ':' + twoDigits(left % 60) + '</div>';
    }
    return name + markHTML;
  }

  function widgetHTML(el, c, opts) {
    switch (el.kind) {
      case 'weather': return weatherHTML(el, opts);
      case 'cal': return calendarHTML(el, c, opts);
      case 'todo': return todoHTML(el);
      case 'city': return cityHTML(el, c, opts);
      case 'dday': return ddayHTML(el, c);
      default: return '';
    }
  }

  if (typeof document !== 'undefined') document.addEventListener('click', toggleTodo);

  if (root.__vtdTestHooks) {
    Object.assign(root.__vtdTestHooks, { widgetHTML: widgetHTML, weatherIcon: weatherIcon, weatherCache: weatherCache });
  }

  /* ── particles ────────────────────────────────────────────────────── */

  const PARTICLE_KINDS = ['stars', 'snow', 'rain', 'bokeh', 'fireflies', 'bubbles'];
  const PARTICLE_FACTORS = { stars: 1.2, snow: 0.9, rain: 1.4, bokeh: 0.08, fireflies: 0.18, bubbles: 0.12 };
  const MAX_PARTICLES = 600;
  // Milliseconds between drawings of each kind at speed 1: what the eye still sees as a smooth motion.
  // Drops and flakes move a few device pixels between drawings, stars change their brightness slowly and
  // bokeh drifts by a fraction of a pixel. Faster speeds draw more often, up to every animation frame.
  const PARTICLE_FRAME_MS = { stars: 50, snow: 33, rain: 33, bokeh: 50, fireflies: 33, bubbles: 33 };
  const SHORTEST_FRAME_MS = 16;
  const MAX_PIXEL_RATIO = 2;
  const FULL_TURN = 6.28;

  function randomIn(lo, hi) {
    return lo + Math.random() * (hi - lo);
  }

  // Dense displays count at most twice, which keeps a full-screen layer within a fixed budget.
  function pixelRatio() {
    const ratio = root.devicePixelRatio;
    return Math.min(MAX_PIXEL_RATIO, ratio > 0 ? ratio : 1);
  }

  function particleCount(W, H, amount, kind) {
    return Math.min(MAX_PARTICLES, Math.round(W * H / 9000 * amount * PARTICLE_FACTORS[kind]));
  }

  // Refills a particle record in place; `anywhere` places it inside the view, otherwise it enters at an edge.
  function spawnParticle(p, kind, field, anywhere) {
    const ratio = field.ratio;
    p.x = randomIn(0, field.W);
    p.y = anywhere ? randomIn(0, field.H) : -20;
    p.r = 1;
    p.v = 1;
    p.a = randomIn(0, FULL_TURN);
    p.t = randomIn(0, FULL_TURN);
    p.o = 1;
    switch (kind) {
      case 'stars': p.r = randomIn(0.4, 1.6) * ratio; p.v = randomIn(0.5, 2); break;
      case 'snow': p.r = randomIn(1, 3.2) * ratio; p.v = randomIn(0.3, 1) * ratio; break;
      case 'rain': p.r = randomIn(8, 20) * ratio; p.v = randomIn(6, 12) * ratio; break;
      case 'bokeh':
        p.r = randomIn(0.04, 0.12) * Math.min(field.W, field.H);
        p.v = randomIn(0.05, 0.2) * ratio;
        p.o = randomIn(0.08, 0.25);
        break;
      case 'fireflies': p.r = randomIn(1.2, 2.6) * ratio; p.v = randomIn(0.2, 0.6) * ratio; break;
      case 'bubbles':
        p.r = randomIn(4, 16) * ratio;
        p.v = randomIn(0.3, 1) * ratio;
        if (!anywhere) p.y = field.H + 20;
        break;
    }
    return p;
  }

  function disc(ctx, p, alpha) {
    ctx.globalAlpha = alpha;
    ctx.beginPath();
    ctx.arc(p.x, p.y, p.r, 0, 2 * Math.PI);
    ctx.fill();
  }

  // Moves and draws one particle for a step factor sp; returns true when it left the view and must respawn.
  function stepParticle(ctx, p, kind, field, sp) {
    const W = field.W, H = field.H;
    switch (kind) {
      case 'stars':
        p.t += 0.02 * p.v * sp;
        disc(ctx, p, 0.35 + 0.65 * Math.abs(Math.sin(p.t)));
        return false;
      case 'snow':
        p.t += 0.01 * sp;
        p.y += p.v * sp;
        p.x += Math.sin(p.t) * 0.4 * sp;
        disc(ctx, p, 0.8);
        return p.y > H + 10;
      case 'rain':
        p.y += p.v * sp;
        p.x -= 0.15 * p.v * sp;
        ctx.globalAlpha = 0.35;
        ctx.lineWidth = field.ratio;
        ctx.beginPath();
        ctx.moveTo(p.x, p.y);
        ctx.lineTo(p.x + 0.15 * p.r, p.y - p.r);
        ctx.stroke();
        return p.y > H + 20;
      case 'bokeh':
        p.x += Math.cos(p.a) * p.v * sp;
        p.y += Math.sin(p.a) * p.v * sp;
        if (p.x < -p.r) p.x = W + p.r;
        else if (p.x > W + p.r) p.x = -p.r;
        if (p.y < -p.r) p.y = H + p.r;
        else if (p.y > H + p.r) p.y = -p.r;
        disc(ctx, p, p.o);
        return false;
      case 'fireflies':
        p.a += (Math.random() - 0.5) * 0.2 * sp;
        p.x += Math.cos(p.a) * p.v * sp;
        p.y += Math.sin(p.a) * p.v * sp;
        if (p.x < 0 || p.x > W || p.y < 0 || p.y > H) spawnParticle(p, kind, field, true);
        p.t += 0.03 * sp;
        ctx.shadowBlur = 8 * field.ratio;
        ctx.shadowColor = ctx.fillStyle;
        disc(ctx, p, 0.4 + 0.6 * Math.abs(Math.sin(p.t)));
        ctx.shadowBlur = 0;
        return false;
      case 'bubbles':
        p.t += 0.02 * sp;
        p.y -= p.v * sp;
        p.x += Math.sin(p.t) * 0.3 * sp;
        ctx.globalAlpha = 0.45;
        ctx.lineWidth = field.ratio;
        ctx.beginPath();
        ctx.arc(p.x, p.y, p.r, 0, 2 * Math.PI);
        ctx.stroke();
        return p.y < -20;
    }
    return false;
  }

  function respawnAtEdge(p, kind, field) {
    spawnParticle(p, kind, field, false);
    if (kind === 'rain') p.x = randomIn(0, 1.2 * field.W);
  }

  function particles(canvas, bg) {
    const kind = bg.anim;
    const ctx = canvas.getContext('2d');
    const field = { W: 0, H: 0, ratio: 1 };
    let list = [];

    function resize() {
      const ratio = pixelRatio();
      const W = Math.max(1, Math.round(canvas.clientWidth * ratio));
      const H = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (W === field.W && H === field.H && ratio === field.ratio) return;
      field.ratio = ratio;
      field.W = canvas.width = W;
      field.H = canvas.height = H;
      list = [];
      for (let n = particleCount(W, H, bg.amount, kind); n > 0; n--) list.push(spawnParticle({}, kind, field, true));
    }

    function draw(ms) {
      const sp = bg.speed * ms / 16.7;
      ctx.clearRect(0, 0, field.W, field.H);
      ctx.fillStyle = bg.animColor;
      ctx.strokeStyle = bg.animColor;
      for (let i = 0; i < list.length; i++) {
        if (stepParticle(ctx, list[i], kind, field, sp)) respawnAtEdge(list[i], kind, field);
      }
      ctx.globalAlpha = 1;
    }

    resize();
    let observer = typeof ResizeObserver === 'function' ? new ResizeObserver(resize) : null;
    if (observer) observer.observe(canvas);
    return {
      draw: draw,
      frameMs: Math.max(SHORTEST_FRAME_MS, PARTICLE_FRAME_MS[kind] / bg.speed),
      stop: function () {
        if (observer) observer.disconnect();
        observer = null;
      }
    };
  }

  if (root.__vtdTestHooks) {
    Object.assign(root.__vtdTestHooks, {
      particles: particles, particleCount: particleCount, pixelRatio: pixelRatio, spawnParticle: spawnParticle,
      stepParticle: stepParticle, respawnAtEdge: respawnAtEdge
    });
  }

  /* ── starter designs ──────────────────────────────────────────────── */
  /* Ready-made designs the engine carries: TEMPLATES, the web editor's starters, and PHOTO_TEMPLATES, the
     sticker-photo designs that the catalogue lists first among its photos. A recipe names the background
     fields laid over BG, the elements as [type, fields] laid over their start values by el, and optional
     portrait placements [x, y, s] parallel to the elements. Every call makes a new design with fresh ids;
     nothing is cleaned here. */

  function starter(recipe) {
    const copy = (v) => JSON.parse(JSON.stringify(v));
    return function () {
      const els = recipe.els.map((item) => el(item[0], copy(item[1])));
      const pl = {};
      (recipe.pl || []).forEach((p, i) => {
        if (p) pl[els[i].id] = {x: p[0], y: p[1], s: p[2]};
      });
      return {v: 1, name: '', h24: true, bg: Object.assign(copy(BG), copy(recipe.bg)), els: els, pl: pl};
    };
  }

  const TEMPLATES = [
    {
      bg: {kind: 'solid', color: '#000000'},
      els: [
        ['time', {y: 46, w: 200, ls: -0.04, s: 26}],
        ['sec', {x: 79, y: 52, s: 5, op: 0.6}],
        ['date', {y: 66, op: 0.55, w: 300}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#f2f2ef'},
      els: [
        ['time', {x: 36, y: 50, fmt: 'stack', s: 30, w: 800, ls: -0.06, al: 'left', color: '#111111'}],
        ['date', {x: 72, y: 62, df: 'wd', s: 4, w: 600, al: 'left', color: '#111111'}],
        ['date', {x: 72, y: 69, df: 'md', s: 3, w: 300, al: 'left', color: '#111111'}],
        ['bar', {x: 77, y: 76, s: 22, unit: 'minute', fill: '#e10600', track: '#d8d8d4', r: 0}],
      ],
    },
    {
      bg: {kind: 'linear', angle: 120, stops: [['#2f6bff', 0], ['#00c9a7', 50], ['#ff6b8b', 100]], anim: 'aurora'},
      els: [
        ['time', {
          y: 46, font: 'Outfit', w: 200, s: 20,
          plate: {c: 'rgba(255,255,255,.1)', p: 0.25, r: 0.18, blur: 24, bc: 'rgba(255,255,255,.25)'},
        }],
        ['date', {y: 66, font: 'Outfit', w: 400, op: 0.85}],
      ],
    },
    {
      bg: {kind: 'radial', stops: [['#1a0b2e', 0], ['#05010a', 100]]},
      els: [
        ['time', {y: 46, font: 'Orbitron', w: 500, s: 18, color: '#ff4fd8', glow: {c: '#ff2bd6', b: 0.25}}],
        ['date', {y: 66, font: 'Orbitron', s: 3, color: '#7df9ff', glow: {c: '#00e5ff', b: 0.4}, up: true, ls: 0.2}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#071007', grain: 0.35, vignette: 0.6},
      els: [
        ['text', {text: '> SYSTEM TIME', y: 30, font: 'VT323', s: 5, color: '#57ff7a', glow: {c: '#2bff5a', b: 0.3}}],
        ['time', {y: 52, fmt: 'hms', font: 'VT323', s: 22, color: '#57ff7a', glow: {c: '#2bff5a', b: 0.25}}],
        ['date', {y: 72, df: 'iso', font: 'VT323', s: 5, color: '#57ff7a', op: 0.7}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#efe8dc'},
      els: [
        ['date', {y: 28, df: 'wd', font: 'Fraunces', s: 3.2, up: true, ls: 0.35, w: 500, color: '#1b1b1b'}],
        ['time', {y: 52, font: 'Fraunces', it: true, w: 300, s: 26, color: '#1b1b1b'}],
        ['date', {y: 76, df: 'long', font: 'Fraunces', s: 3.4, op: 0.7, color: '#1b1b1b'}],
      ],
    },
    {
      bg: {kind: 'radial', stops: [['#16234d', 0], ['#04060f', 100]], anim: 'stars', amount: 0.6},
      els: [
        ['time', {y: 48, font: 'Outfit', w: 100, s: 24}],
        ['date', {y: 67, font: 'Outfit', w: 300, op: 0.7}],
      ],
    },
    {
      bg: {kind: 'linear', angle: 180, stops: [['#ff7e5f', 0], ['#feb47b', 55], ['#2b1055', 100]], anim: 'flow'},
      els: [
        ['time', {y: 48, font: 'Playfair Display', w: 500, s: 22, sh: {c: 'rgba(0,0,0,.35)', b: 0.08, x: 0, y: 0.03}}],
        ['date', {y: 68, font: 'Playfair Display', it: true, s: 3.6, op: 0.9}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#151517'},
      els: [['analog', {y: 50, s: 70}]],
    },
    {
      bg: {kind: 'solid', color: '#0e0f13'},
      els: [
        ['time', {y: 40, font: 'Space Grotesk', w: 600, s: 18}],
        ['bar', {y: 58, s: 50, unit: 'minute', fill: '#7ee0c3'}],
        ['bar', {y: 63, s: 50, unit: 'hour', fill: '#ffd23f'}],
        ['bar', {y: 68, s: 50, unit: 'day', fill: '#ff5470'}],
        ['date', {y: 78, font: 'Space Grotesk', s: 3, op: 0.6}],
      ],
    },
    {
      bg: {
        kind: 'conic', stops: [['#ff9a9e', 0], ['#fad0c4', 33], ['#a1c4fd', 66], ['#ff9a9e', 100]],
        anim: 'bokeh', animColor: '#ffffff', amount: 0.5,
      },
      els: [
        ['time', {
          y: 48, font: 'Pacifico', s: 18, color: '#ffffff', sh: {c: 'rgba(80,30,80,.35)', b: 0.06, x: 0, y: 0.03},
        }],
        ['date', {y: 68, font: 'Caveat', s: 5, color: '#ffffff'}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#0b0b0e', anim: 'snow', amount: 0.5},
      els: [
        ['time', {y: 48, font: 'Bebas Neue', s: 30, ls: 0.02}],
        ['date', {y: 70, font: 'Bebas Neue', s: 4, ls: 0.3, op: 0.7, up: true}],
      ],
    },
  ].map(starter);

  const PHOTO_TEMPLATES = [
    {
      bg: {kind: 'linear', angle: 180, stops: [['#0f1020', 0], ['#2a1840', 60], ['#ff5e62', 100]]},
      els: [
        ['time', {y: 34, s: 24, font: 'Unbounded', w: 800, ls: -0.03}],
        ['date', {y: 51, s: 3.4, font: 'Unbounded', w: 400, up: true, ls: 0.3, op: 0.75}],
        ['image', {src: 'vt:car', x: 52, y: 76, s: 90}],
      ],
    },
    {
      bg: {kind: 'linear', angle: 135, stops: [['#ffd3a5', 0], ['#fd6585', 100]]},
      els: [
        ['time', {x: 36, y: 44, s: 26, font: 'Shrikhand', sh: {c: 'rgba(120,30,40,.35)', b: 0.05, x: 0, y: 0.03}}],
        ['text', {text: '오늘도 고생했어', x: 36, y: 66, s: 4.2, font: 'Gowun Batang', color: '#fff4ec', w: 700}],
        ['image', {src: 'vt:cat-orange', x: 80, y: 60, s: 62}],
      ],
      pl: [[50, 30, 26], [50, 44, 5], [50, 72, 60]],
    },
    {
      bg: {kind: 'linear', angle: 180, stops: [['#7fd3f7', 0], ['#ffe7b8', 100]]},
      els: [
        ['text', {text: 'next stop: the beach', y: 18, s: 4, font: 'Caveat', color: '#1d4e6b', w: 700}],
        ['time', {y: 38, s: 24, font: 'Righteous', sh: {c: 'rgba(29,78,107,.35)', b: 0.04, x: 0, y: 0.03}}],
        ['image', {src: 'vt:van', y: 74, s: 78}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#ffd23f'},
      els: [
        ['text', {text: '산책 가자!', x: 34, y: 30, s: 5, font: 'Jua', color: '#7a4b12'}],
        ['time', {x: 34, y: 50, s: 24, font: 'Jua', color: '#3a2a12'}],
        ['date', {x: 34, y: 68, s: 3.4, font: 'Jua', df: 'md', color: '#7a4b12'}],
        ['image', {src: 'vt:shiba', x: 77, y: 56, s: 72}],
      ],
      pl: [[50, 20, 6], [50, 34, 26], [50, 46, 4], [50, 74, 56]],
    },
    {
      bg: {kind: 'radial', stops: [['#16234d', 0], ['#04060f', 100]], anim: 'stars', amount: 0.7},
      els: [
        ['time', {x: 38, y: 46, s: 22, font: 'Orbitron', w: 600, color: '#e6ecff', glow: {c: '#7aa2ff', b: 0.3}}],
        ['date', {x: 38, y: 62, s: 3, font: 'Orbitron', up: true, ls: 0.25, op: 0.7}],
        ['image', {src: 'vt:astronaut', x: 78, y: 48, s: 56, rot: -12}],
      ],
      pl: [[50, 30, 22], [50, 42, 3.4], [50, 70, 56]],
    },
    {
      bg: {kind: 'solid', color: '#f2f2ef'},
      els: [
        ['time', {y: 40, s: 30, font: 'Anton', color: '#111111', ls: 0.02}],
        ['date', {y: 58, s: 3, font: 'Space Mono', df: 'wd', up: true, ls: 0.4, color: '#111111'}],
        ['image', {src: 'vt:sneaker', x: 58, y: 76, s: 62, rot: -12}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#cdb8f0'},
      els: [
        ['time', {y: 36, s: 26, font: 'Dela Gothic One', color: '#1b1030'}],
        ['date', {y: 54, s: 3.2, font: 'Zen Maru Gothic', w: 700, color: '#3a2a5a'}],
        ['image', {src: 'vt:cat-black', y: 88, s: 46}],
      ],
    },
    {
      bg: {kind: 'linear', angle: 160, stops: [['#c9e7ff', 0], ['#ffe1f0', 100]]},
      els: [
        ['time', {y: 62, s: 28, font: 'Black Han Sans', sh: {c: 'rgba(80,90,140,.3)', b: 0.05, x: 0, y: 0.03}}],
        ['image', {src: 'vt:cat-white', y: 30, s: 40}],
      ],
    },
    {
      bg: {kind: 'solid', color: '#efe8dc'},
      els: [
        ['image', {src: 'vt:monstera', x: 22, y: 56, s: 64}],
        ['time', {x: 62, y: 46, s: 26, font: 'Instrument Serif', it: true, w: 400, color: '#1f3b2d'}],
        ['date', {x: 62, y: 64, s: 3.4, font: 'Instrument Serif', df: 'long', color: '#1f3b2d', op: 0.8}],
      ],
      pl: [[50, 72, 56], [50, 30, 26], [50, 44, 4]],
    },
    {
      bg: {kind: 'solid', color: '#0e0f13', anim: 'bubbles', amount: 0.4},
      els: [
        ['time', {x: 50, y: 34, s: 22, font: 'Outfit', w: 600}],
        ['image', {src: 'vt:kitten-grey', y: 72, s: 66}],
      ],
    },
  ].map(starter);

  Object.assign(api, {TEMPLATES: Object.freeze(TEMPLATES), PHOTO_TEMPLATES: Object.freeze(PHOTO_TEMPLATES)});

  root.VTD = Object.freeze(api);
})(typeof window !== 'undefined' ? window : globalThis);
