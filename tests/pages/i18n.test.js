'use strict';
// The page texts: the table that /i18n.js and /i18n-studio.js build together, and the ready-built
// bundles under /l/.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..', '..');
const WEB = path.join(ROOT, 'web');
const read = (name) => fs.readFileSync(path.join(WEB, name), 'utf8');

const LANGUAGES = [
  ['en', 'English', 'en-US'], ['ko', '한국어', 'ko-KR'], ['ja', '日本語', 'ja-JP'], ['zh', '简体中文', 'zh-CN'],
  ['zh-TW', '繁體中文', 'zh-TW'], ['es', 'Español', 'es-ES'], ['fr', 'Français', 'fr-FR'], ['de', 'Deutsch', 'de-DE'],
  ['pt', 'Português', 'pt-BR'], ['it', 'Italiano', 'it-IT'], ['ru', 'Русский', 'ru-RU'],
  ['vi', 'Tiếng Việt', 'vi-VN'], ['id', 'Bahasa Indonesia', 'id-ID'],
];
const CODES = LANGUAGES.map(([code]) => code);
const TOP_KEYS = ['n', 'loc', 'ui', 'h1', 'lead', 'howH', 'how', 'kb', 'kbf', 'facesH', 'fd', 'tipsH', 'tips', 'faqH',
  'pl', 'faq', 'title', 'desc', 'cityT', 'cityD', 'cityL', 'tzL', 'offL', 'dstL', 'yes', 'no', 'diffL', 'same', 'others',
  'worldT', 'worldL', 'worldD', 'stT', 'stL', 'stD', 'stSteps', 'copy', 'preview', 'link', 'stTip', 'opts', 'h', 'g',
  'st', 'hm', 'x', 'sup', 'cats', 'bk', 'fb', 'rp', 'cd', 'sb', 'lt', 'rc', 'thm', 'ai', 'em', 'er', 'nav', 'cy',
  'fv', 'tv'];
const SECTION_SIZES = {
  ui: 41, fd: 14, h: 11, g: 19, st: 200, hm: 18, x: 40, sup: 8, cats: 12, bk: 8, fb: 13, rp: 6, cd: 50,
  sb: 71, lt: 17, rc: 43, thm: 3, ai: 11, em: 38, er: 4, nav: 2, cy: 12, fv: 9, tv: 6,
};
const FACES = ['minimal', 'flip', 'analog', 'aurora', 'nixie', 'word', 'swiss', 'alarm', 'lcd', 'dots', 'sky', 'rings',
  'serif'];
const UI_KEYS = [...FACES, 'sec', 'date', 'tz', 'faces', 'search', 'sys', 'none', 'fs', 'exit', 'more', 'priv', 'lang',
  'custom', 'share', 'copied', 'customize', 'bg', 'fg', 'image', 'remove', 'world', 'stream', 'font', 'gallery',
  'studio', 'settings', 'menu', 'moreMenu'];
const X_KEYS = ['tools', 'widgets', 'timer', 'alarm', 'cities', 'weather', 'calendar', 'todo', 'todoPh', 'useLoc',
  'focus', 'brk', 'start', 'pause', 'resume', 'reset', 'skip', 'pomodoro', 'minutes', 'big', 'addAlarm', 'label',
  'snooze', 'stop', 'chime', 'off', 'sound', 'light', 'both', 'addCity', 'noAlarm', 'keepOpen', 'timeUp', 'del',
  'maxCities', 'locFail', 'rounds', 'nextUp', 'noCity', 'weatherAuto'];
// Sections the desktop reads; every language has its own texts for them.
const DESKTOP_SECTIONS = ['ui', 'fd', 'x', 'er'];

// Runs page scripts in a fresh global and returns it.
function load(...names) {
  const context = vm.createContext({});
  for (const name of names) vm.runInContext(read(name), context, { filename: name });
  return context;
}

// Key structure only: objects by their keys in order, lists by length, texts as "text".
function shape(value) {
  if (Array.isArray(value)) return value.map(shape);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.keys(value).map((key) => [key, shape(value[key])]));
  }
  return typeof value;
}

const plain = (value) => JSON.parse(JSON.stringify(value));
const I18N = load('i18n.js', 'i18n-studio.js').I18N;

test('the table holds the 13 languages in order with their names and locales', () => {
  assert.deepEqual(Object.keys(I18N), CODES);
  for (const [code, name, locale] of LANGUAGES) {
    assert.equal(I18N[code].n, name, code);
    assert.equal(I18N[code].loc, locale, code);
  }
});

test('every language has the same keys in the same order as English', () => {
  assert.deepEqual(Object.keys(I18N.en), TOP_KEYS);
  assert.deepEqual(Object.keys(I18N.en.ui), UI_KEYS);
  assert.deepEqual(Object.keys(I18N.en.fd), [...FACES, 'custom']);
  assert.deepEqual(Object.keys(I18N.en.x), X_KEYS);
  assert.deepEqual(Object.keys(I18N.en.er), ['off', 'rl', 'store', 'loc']);
  for (const [section, size] of Object.entries(SECTION_SIZES)) {
    assert.equal(Object.keys(I18N.en[section]).length, size, section);
  }
  assert.equal(I18N.en.how.length, 4);
  assert.equal(I18N.en.kbf.length, 7);
  assert.equal(I18N.en.faq.length, 4);
  assert.ok(I18N.en.faq.every((pair) => pair.length === 2));
  assert.deepEqual(Object.keys(I18N.en.g.tags), ['cute', 'minimal', 'photo', 'retro', 'neon', 'cozy', 'study', 'bold']);
  assert.deepEqual(Object.keys(I18N.en.st.wkinds), ['weather', 'cal', 'todo', 'city', 'dday']);
  assert.equal(Object.keys(I18N.en.st.wvars).length, 12);
  assert.deepEqual(Object.keys(I18N.en.st.types).slice(-2), ['sticker', 'widget']);
  assert.deepEqual(Object.keys(I18N.en.sb).slice(-2), ['gT', 'gSteps']);
  assert.equal(I18N.en.sb.gSteps.length, 5);
  const english = shape(I18N.en);
  for (const code of CODES) assert.deepEqual(shape(I18N[code]), english, code);
});

test('every text is a non-empty string', () => {
  const empty = [];
  (function walk(value, where) {
    if (typeof value === 'string') {
      if (!value.trim()) empty.push(where);
    } else {
      for (const key of Object.keys(value)) walk(value[key], where + '.' + key);
    }
  })(I18N, 'I18N');
  assert.deepEqual(empty, []);
});

test('the labels the desktop shows read exactly as given, in English and Korean', () => {
  const labels = {
    minimal: ['Minimal', '미니멀'], flip: ['Flip', '플립'], analog: ['Analog', '아날로그'], aurora: ['Aurora', '오로라'],
    nixie: ['Nixie', '닉시'], word: ['Words', '단어 시계'], swiss: ['Swiss', '스위스'], alarm: ['Alarm', '알람'],
    lcd: ['LCD', 'LCD'], dots: ['Dots', '도트'], sky: ['Sky', '하늘'], rings: ['Rings', '링'], serif: ['Serif', '세리프'],
    custom: ['Custom', '나만의 시계'], sec: ['Seconds', '초'], date: ['Date', '날짜'], tz: ['Time zone', '시간대'],
    lang: ['Language', '언어'], share: ['Share', '공유'], moreMenu: ['More', '더보기'], exit: ['Exit', '나가기'],
    fs: ['Full screen', '전체 화면'],
  };
  for (const [key, [en, ko]] of Object.entries(labels)) {
    assert.equal(I18N.en.ui[key], en, 'en ' + key);
    assert.equal(I18N.ko.ui[key], ko, 'ko ' + key);
  }
});

test('Korean is written out in full; the other languages fall back to English only for web-site sections', () => {
  const sharedWithEnglish = (code) => TOP_KEYS.filter((key) => !['n', 'loc'].includes(key) &&
    JSON.stringify(I18N[code][key]) === JSON.stringify(I18N.en[key]));
  assert.deepEqual(sharedWithEnglish('ko'), []);
  for (const code of CODES.slice(2)) {
    const shared = sharedWithEnglish(code);
    for (const section of DESKTOP_SECTIONS) assert.ok(!shared.includes(section), code + '.' + section);
    assert.ok(shared.includes('st') && shared.includes('h1') && shared.includes('tv'), code);
    // The face names are each language's own (a few are the same word, such as LCD).
    const ownNames = FACES.filter((face) => I18N[code].ui[face] !== I18N.en.ui[face]);
    assert.ok(ownNames.length >= 3, code + ': ' + ownNames.join());
  }
  assert.equal(I18N.ja.ui.flip, 'フリップ');
  assert.equal(I18N.de.x.focus, 'Fokus');
});

test('a merge block skips a language the table lacks and creates no entry for it', () => {
  const context = load('i18n.js');
  delete context.I18N.fr;
  vm.runInContext(read('i18n-studio.js'), context);
  assert.equal(Object.prototype.hasOwnProperty.call(context.I18N, 'fr'), false);
  assert.deepEqual(plain(context.I18N.de), plain(I18N.de));

  const alone = load('i18n-studio.js');
  assert.equal(alone.I18N, undefined, 'without the table the blocks do nothing');
});

test('each bundle under /l/ is English and its own language, the others reading English', () => {
  for (const code of CODES) {
    const file = 'l/' + code.toLowerCase() + '.js';
    const bundle = load(file).I18N;
    assert.deepEqual(Object.keys(bundle), CODES, file);
    assert.deepEqual(plain(bundle.en), plain(I18N.en), file);
    assert.deepEqual(plain(bundle[code]), plain(I18N[code]), file);
    for (const other of CODES.filter((c) => c !== code && c !== 'en')) {
      const entry = bundle[other];
      assert.deepEqual(Object.keys(entry), ['n', 'loc'], file + ' ' + other);
      assert.equal(entry.n, I18N[other].n);
      assert.equal(entry.__s, undefined);
      assert.equal(entry.ui.flip, I18N.en.ui.flip, file + ' ' + other + ' reads English');
    }
  }
  assert.equal(load('l/ko.js').I18N.ja.ui.flip, 'Flip');
});

test('the committed files are what the generator makes of the language tables', () => {
  execFileSync(process.execPath, [path.join(ROOT, 'tools', 'i18n', 'build-i18n.js'), '--check'], { stdio: 'pipe' });
});
