#!/usr/bin/env node
/* Builds the page texts from the language tables in tools/i18n/lang/:
     web/i18n.js         the table with the clock page texts, then one merge block,
     web/i18n-studio.js  27 merge blocks that add the other sections,
     web/l/<code>.js     one ready-built table per language (English plus that language).
   English and Korean are complete tables; every other language supplies at least the texts the
   desktop reads (DESKTOP_KEYS) and takes the web-site sections from English.
   Run: node tools/i18n/build-i18n.js [--check] */
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const LANG_DIR = path.join(__dirname, 'lang');
const WEB = path.join(__dirname, '..', '..', 'web');
const GLOBAL_WRAP_END = "})(typeof window !== 'undefined' ? window : globalThis);\n";

const CODES = ['en', 'ko', 'ja', 'zh', 'zh-TW', 'es', 'fr', 'de', 'pt', 'it', 'ru', 'vi', 'id'];
const COMPLETE = ['en', 'ko'];
const DESKTOP_KEYS = ['n', 'loc', 'ui', 'fd', 'x', 'er'];
const SECTION_SIZES = {
  ui: 41, fd: 14, h: 11, g: 19, st: 200, hm: 18, x: 40, sup: 8, cats: 12, bk: 8, fb: 13, rp: 6, cd: 50,
  sb: 71, lt: 17, rc: 43, thm: 3, ai: 11, em: 38, er: 4, nav: 2, cy: 12, fv: 9, tv: 6,
};

const HOME_KEYS = ['h1', 'lead', 'howH', 'how', 'kb', 'kbf', 'facesH', 'fd', 'tipsH', 'tips', 'faqH', 'pl', 'faq'];
const CITY_KEYS = ['title', 'desc', 'cityT', 'cityD', 'cityL', 'tzL', 'offL', 'dstL', 'yes', 'no', 'diffL', 'same',
  'others', 'worldT', 'worldL', 'worldD', 'stT', 'stL', 'stD', 'stSteps', 'copy', 'preview', 'link', 'stTip', 'opts'];
const UI_MERGED = ['custom', 'share', 'copied', 'customize', 'bg', 'fg', 'image', 'remove', 'world', 'stream', 'font'];
const UI_LATER = ['gallery', 'studio', 'settings', 'menu', 'moreMenu'];
const H_LATER = ['del', 'sure', 'deleted', 'findCity', 'noCity'];
const G_LATER = ['week', 'all', 'tags', 'share'];
const ST_STICKERS = ['stickers', 'stickerHint', 'mirror', 'crop', 'replace', 'effects', 'none', 'lock', 'unlock', 'hide',
  'show'];
const ST_WIDGETS = ['widgets', 'wHint', 'accent', 'card', 'cardBlur', 'cardRadius', 'cardBorder', 'padding', 'city',
  'caption', 'target', 'tempUnit', 'auto', 'weekStart', 'useLoc', 'variant', 'wRefresh', 'wkinds', 'wvars'];
const ST_PUBLISH = ['pubDesc', 'pubDescPh', 'pubName', 'pubLink'];
const ST_EDITING = ['grad2', 'shadowColor', 'glowColor', 'strokeColor', 'strokeWidth', 'copyStyle', 'pasteStyle',
  'center2', 'alignAll', 'distribute', 'snap', 'history', 'autosave'];
const ST_LATER = ['delClock', ...ST_STICKERS, ...ST_WIDGETS, ...ST_PUBLISH, ...ST_EDITING];
const TYPES_LATER = ['sticker', 'widget'];

/* ── tables ─────────────────────────────────────────────────────────── */

function fileName(code) {
  return code.toLowerCase();
}

function readTable(code) {
  return JSON.parse(fs.readFileSync(path.join(LANG_DIR, fileName(code) + '.json'), 'utf8'));
}

// A language table must mirror English: the same keys in the same order, lists of the same
// length, texts where English has texts.
function checkShape(value, english, where) {
  if (typeof english === 'string') {
    if (typeof value !== 'string' || value === '') throw new Error(where + ': expected a text');
    return;
  }
  if (Array.isArray(english)) {
    if (!Array.isArray(value) || value.length !== english.length) {
      throw new Error(where + ': expected a list of ' + english.length);
    }
    english.forEach((item, i) => checkShape(value[i], item, where + '[' + i + ']'));
    return;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error(where + ': expected an object');
  const keys = Object.keys(value);
  const expected = Object.keys(english);
  if (keys.join() !== expected.join()) {
    const differences = keys.filter((k) => !(k in english)).concat(
      expected.filter((k) => !(k in value)).map((k) => 'missing ' + k));
    throw new Error(where + ': ' + (differences.length ? 'keys differ from English: ' + differences.join(', ') :
      'keys out of the English order'));
  }
  for (const key of keys) checkShape(value[key], english[key], where + '.' + key);
}

function checkEnglish(en) {
  if (Object.keys(en).length !== 63) throw new Error('en: expected 63 keys, found ' + Object.keys(en).length);
  for (const [section, size] of Object.entries(SECTION_SIZES)) {
    const found = Object.keys(en[section] || {}).length;
    if (found !== size) throw new Error('en.' + section + ': expected ' + size + ' keys, found ' + found);
  }
  const ordered = [...HOME_KEYS, ...CITY_KEYS];
  const top = Object.keys(en);
  if (top.slice(3, 3 + ordered.length).join() !== ordered.join()) throw new Error('en: page texts out of order');
  const stTail = Object.keys(en.st).slice(-ST_LATER.length);
  if (stTail.join() !== ST_LATER.join()) throw new Error('en.st: the later keys must close the section in order');
}

function clone(value) {
  return JSON.parse(JSON.stringify(value));
}

// Every language's full table: its own texts where it has them, English for the rest.
function loadTables() {
  const en = readTable('en');
  checkEnglish(en);
  const tables = {};
  for (const code of CODES) {
    const own = code === 'en' ? en : readTable(code);
    const needed = COMPLETE.includes(code) ? Object.keys(en) : DESKTOP_KEYS;
    for (const key of needed) if (!(key in own)) throw new Error(code + ': missing ' + key);
    const full = {};
    for (const key of Object.keys(en)) {
      if (key in own) checkShape(own[key], en[key], code + '.' + key);
      full[key] = clone(key in own ? own[key] : en[key]);
    }
    const unknown = Object.keys(own).filter((k) => !(k in en));
    if (unknown.length) throw new Error(code + ': unknown keys ' + unknown.join(', '));
    tables[code] = full;
  }
  return tables;
}

/* ── building blocks ────────────────────────────────────────────────── */

function pick(object, keys) {
  const out = {};
  for (const key of keys) out[key] = object[key];
  return out;
}

function omit(object, keys) {
  return pick(object, Object.keys(object).filter((k) => !keys.includes(k)));
}

function values(object, keys) {
  return keys.map((key) => object[key]);
}

// One language per line keeps the generated files diffable.
function dataLiteral(perLanguage) {
  return '{\n' + CODES.map((code) => '  ' + JSON.stringify(code) + ': ' + JSON.stringify(perLanguage(code))).join(',\n') +
    '\n}';
}

function keyedListBlock(tables, section) {
  const keys = Object.keys(tables.en[section]);
  return {
    title: 'section ' + section,
    body: 'function (keys, data) {\n' +
      '  eachLanguage(data, function (entry, list) { entry.' + section + ' = fromList(keys, list); });\n}',
    args: [JSON.stringify(keys), dataLiteral((c) => values(tables[c][section], keys))],
  };
}

function stKeysBlock(tables, title, keys) {
  return {
    title: title,
    body: 'function (data) {\n' +
      '  eachLanguage(data, function (entry, texts) { if (entry.st) Object.assign(entry.st, texts); });\n}',
    args: [dataLiteral((c) => pick(tables[c].st, keys))],
  };
}

function studioBlocks(t) {
  const firstH = Object.keys(t.en.h).filter((k) => !H_LATER.includes(k));
  const firstG = Object.keys(t.en.g).filter((k) => !G_LATER.includes(k));
  const firstSt = Object.keys(t.en.st).filter((k) => !ST_LATER.includes(k));
  const fbKeys = Object.keys(t.en.fb);
  const rpKeys = Object.keys(t.en.rp);
  const sbKeys = Object.keys(t.en.sb).filter((k) => k !== 'gT' && k !== 'gSteps');
  return [
    {
      title: 'gallery and studio labels, my clocks, gallery, studio',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, sections) {\n' +
        '    Object.keys(sections).forEach(function (name) {\n' +
        '      entry[name] = Object.assign(entry[name] || {}, sections[name]);\n' +
        '    });\n' +
        '  });\n}',
      args: [dataLiteral((c) => ({
        ui: pick(t[c].ui, ['gallery', 'studio']),
        h: pick(t[c].h, firstH),
        g: pick(t[c].g, firstG),
        st: Object.assign(pick(t[c].st, firstSt), { types: omit(t[c].st.types, TYPES_LATER) }),
      }))],
    },
    {
      title: 'settings label and new home page',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, pair) { entry.ui.settings = pair[0]; entry.hm = pair[1]; });\n}',
      args: [dataLiteral((c) => [t[c].ui.settings, t[c].hm])],
    },
    {
      title: 'menu label and deleting clocks',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, list) {\n' +
        '    entry.ui.menu = list[0];\n' +
        '    entry.h.del = list[1];\n' +
        '    entry.h.sure = list[2];\n' +
        '    entry.h.deleted = list[3];\n' +
        '    entry.st.delClock = list[4];\n' +
        '  });\n}',
      args: [dataLiteral((c) => [t[c].ui.menu, t[c].h.del, t[c].h.sure, t[c].h.deleted, t[c].st.delClock])],
    },
    {
      title: 'city search on my clocks',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, list) { entry.h.findCity = list[0]; entry.h.noCity = list[1]; });\n}',
      args: [dataLiteral((c) => [t[c].h.findCity, t[c].h.noCity])],
    },
    keyedListBlock(t, 'x'),
    {
      title: 'stickers, gallery week, tags and sharing',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, add) {\n' +
        '    Object.assign(entry.st, add.st);\n' +
        '    entry.st.types = Object.assign({}, entry.st.types, { sticker: add.sticker });\n' +
        '    entry.g = Object.assign({}, entry.g, add.g);\n' +
        '  });\n}',
      args: [dataLiteral((c) => ({
        st: pick(t[c].st, ST_STICKERS), sticker: t[c].st.types.sticker, g: pick(t[c].g, G_LATER),
      }))],
    },
    keyedListBlock(t, 'sup'),
    keyedListBlock(t, 'cats'),
    {
      title: 'studio widgets',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, add) {\n' +
        '    Object.assign(entry.st, add.st);\n' +
        '    entry.st.types = Object.assign({}, entry.st.types, { widget: add.widget });\n' +
        '  });\n}',
      args: [dataLiteral((c) => ({ st: pick(t[c].st, ST_WIDGETS), widget: t[c].st.types.widget }))],
    },
    keyedListBlock(t, 'bk'),
    {
      title: 'feedback and report forms',
      body: 'function (fbKeys, rpKeys, data) {\n' +
        '  eachLanguage(data, function (entry, list) {\n' +
        '    entry.fb = fromList(fbKeys, list.slice(0, fbKeys.length));\n' +
        '    entry.rp = fromList(rpKeys, list.slice(fbKeys.length));\n' +
        '  });\n}',
      args: [JSON.stringify(fbKeys), JSON.stringify(rpKeys),
        dataLiteral((c) => values(t[c].fb, fbKeys).concat(values(t[c].rp, rpKeys)))],
    },
    keyedListBlock(t, 'cd'),
    {
      title: 'section sb',
      body: 'function (keys, data) {\n' +
        '  eachLanguage(data, function (entry, list) { entry.sb = fromList(keys, list); });\n}',
      args: [JSON.stringify(sbKeys), dataLiteral((c) => values(t[c].sb, sbKeys))],
    },
    keyedListBlock(t, 'lt'),
    keyedListBlock(t, 'rc'),
    keyedListBlock(t, 'thm'),
    keyedListBlock(t, 'ai'),
    keyedListBlock(t, 'em'),
    keyedListBlock(t, 'er'),
    {
      title: 'more-menu label',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, text) { entry.ui.moreMenu = text; });\n}',
      args: [dataLiteral((c) => t[c].ui.moreMenu)],
    },
    keyedListBlock(t, 'nav'),
    {
      title: 'subathon guide',
      body: 'function (data) {\n' +
        '  eachLanguage(data, function (entry, list) {\n' +
        '    if (!entry.sb) return;\n' +
        '    entry.sb.gT = list[0];\n' +
        '    entry.sb.gSteps = list.slice(1);\n' +
        '  });\n}',
      args: [dataLiteral((c) => [t[c].sb.gT].concat(t[c].sb.gSteps))],
    },
    keyedListBlock(t, 'cy'),
    keyedListBlock(t, 'fv'),
    stKeysBlock(t, 'publishing a design', ST_PUBLISH),
    stKeysBlock(t, 'studio editing', ST_EDITING),
    keyedListBlock(t, 'tv'),
  ];
}

/* ── files ──────────────────────────────────────────────────────────── */

function header(what) {
  return '/* Vellumtide page texts: ' + what + '.\n' +
    '   Generated by tools/i18n/build-i18n.js from tools/i18n/lang/*.json; edit those, not this file. */\n';
}

const SHARED_HELPERS = [
  '  var I18N = root.I18N;',
  '  if (!I18N) return;',
  '',
  '  // Runs `apply` for each language of the data that the table has; others are skipped.',
  '  function eachLanguage(data, apply) {',
  '    Object.keys(data).forEach(function (code) {',
  '      if (Object.prototype.hasOwnProperty.call(I18N, code)) apply(I18N[code], data[code]);',
  '    });',
  '  }',
  '',
  '  function fromList(keys, list) {',
  '    var out = {};',
  '    keys.forEach(function (key, i) { out[key] = list[i]; });',
  '    return out;',
  '  }',
].join('\n');

function blockSource(block, number) {
  return '\n  /* ' + number + ': ' + block.title + ' */\n' +
    '  (' + indent(block.body) + ')(' + block.args.map(indent).join(', ') + ');\n';
}

function indent(text) {
  return text.split('\n').join('\n  ');
}

function buildMainFile(t) {
  const uiFirst = Object.keys(t.en.ui).filter((k) => !UI_MERGED.includes(k) && !UI_LATER.includes(k));
  const table = dataLiteral((c) => Object.assign(
    { n: t[c].n, loc: t[c].loc, ui: pick(t[c].ui, uiFirst) },
    pick(t[c], HOME_KEYS),
    { fd: omit(t[c].fd, ['custom']) }));
  const merge = {
    title: 'custom-face labels and the clock and city page texts',
    body: 'function (data) {\n' +
      '  eachLanguage(data, function (entry, add) {\n' +
      '    Object.keys(add).forEach(function (key) {\n' +
      "      if (key === 'ui') Object.assign(entry.ui, add.ui);\n" +
      "      else if (key === 'fdCustom') entry.fd.custom = add.fdCustom;\n" +
      '      else entry[key] = add[key];\n' +
      '    });\n' +
      '  });\n}',
    args: [dataLiteral((c) => Object.assign({ ui: pick(t[c].ui, UI_MERGED), fdCustom: t[c].fd.custom },
      pick(t[c], CITY_KEYS)))],
  };
  return header('the table of 13 languages') +
    '(function (root) {\n' +
    "  'use strict';\n" +
    '  root.I18N = ' + indent(table) + ';\n\n' +
    SHARED_HELPERS + '\n' +
    blockSource(merge, 1) +
    GLOBAL_WRAP_END;
}

function buildStudioFile(t) {
  return header('the web site sections, merged into I18N') +
    '(function (root) {\n' +
    "  'use strict';\n" +
    SHARED_HELPERS + '\n' +
    studioBlocks(t).map((block, i) => blockSource(block, i + 1)).join('') +
    GLOBAL_WRAP_END;
}

function buildBundle(merged, code) {
  const table = '{\n' + CODES.map((c) => {
    const entry = c === code || c === 'en' ? merged[c] : { n: merged[c].n, loc: merged[c].loc, __s: 1 };
    return '  ' + JSON.stringify(c) + ': ' + JSON.stringify(entry);
  }).join(',\n') + '\n}';
  return header('English and ' + merged[code].n + ', ready built') +
    '(function (root) {\n' +
    "  'use strict';\n" +
    '  var I18N = root.I18N = ' + indent(table) + ';\n\n' +
    '  // The other languages carry only their names here and read every other text from English.\n' +
    '  Object.keys(I18N).forEach(function (code) {\n' +
    '    var entry = I18N[code];\n' +
    '    if (!entry.__s) return;\n' +
    '    delete entry.__s;\n' +
    '    Object.setPrototypeOf(entry, I18N.en);\n' +
    '  });\n' +
    GLOBAL_WRAP_END;
}

function run(sources) {
  const context = vm.createContext({});
  for (const source of sources) vm.runInContext(source, context);
  return context.I18N;
}

// Every generated file by its path under web/.
function buildAll() {
  const tables = loadTables();
  const mainFile = buildMainFile(tables);
  const studioFile = buildStudioFile(tables);
  const merged = JSON.parse(JSON.stringify(run([mainFile, studioFile])));
  if (JSON.stringify(merged) !== JSON.stringify(tables)) {
    throw new Error('the merge blocks do not rebuild the language tables');
  }
  const files = { 'i18n.js': mainFile, 'i18n-studio.js': studioFile };
  for (const code of CODES) files['l/' + fileName(code) + '.js'] = buildBundle(merged, code);
  return files;
}

// With --check nothing is written; the exit status says whether web/ holds what the tables make.
function main() {
  const files = buildAll();
  if (process.argv.includes('--check')) {
    const stale = Object.keys(files).filter((name) => {
      const file = path.join(WEB, name);
      return !fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== files[name];
    });
    if (stale.length) {
      console.error('out of date: ' + stale.join(', ') + ' (run node tools/i18n/build-i18n.js)');
      process.exit(1);
    }
    return;
  }
  fs.mkdirSync(path.join(WEB, 'l'), { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(WEB, name), text);
  console.log('wrote web/i18n.js, web/i18n-studio.js and ' + CODES.length + ' bundles in web/l/');
}

main();
