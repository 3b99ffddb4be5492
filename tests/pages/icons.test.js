'use strict';
// /icons.js: the named line icons, `ico` and `vtErr`.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WEB = path.join(__dirname, '..', '..', 'web');
const read = (name) => fs.readFileSync(path.join(WEB, name), 'utf8');

const NAMES = ['maximize', 'lock', 'lock-open', 'arrow-left-right', 'globe', 'image', 'code', 'tablet', 'plus',
  'lightbulb', 'hourglass', 'gamepad-2', 'party-popper', 'cake', 'tree-pine', 'tree-palm', 'sparkles',
  'graduation-cap', 'clapperboard', 'music', 'heart', 'rocket', 'plane', 'trophy', 'gem', 'gift', 'star', 'flame',
  'frown', 'eye', 'hand-heart', 'message-square', 'coins', 'pause', 'play', 'coffee', 'triangle-alert', 'mail',
  'check', 'x', 'map-pin', 'circle', 'circle-dot', 'arrow-right', 'arrow-left', 'smartphone', 'sun',
  'calendar-heart', 'list-todo', 'volume-2', 'skip-forward', 'skip-back', 'square', 'radio', 'timer', 'send',
  'dumbbell', 'baby', 'briefcase-business', 'tent', 'car', 'book-open', 'eye-off', 'moon', 'monitor', 'circle-check',
  'sun-moon', 'qr-code', 'link', 'clock'];

// A page global with /icons.js (and optionally the texts), a root element with `lang` as its
// data-lang, and a navigator that reports `online`.
function page({ lang = null, online = true, texts = true } = {}) {
  const root = {
    document: { documentElement: { getAttribute: (name) => (name === 'data-lang' ? lang : null) } },
    navigator: { onLine: online },
  };
  const context = vm.createContext(root);
  const files = texts ? ['i18n.js', 'i18n-studio.js', 'icons.js'] : ['icons.js'];
  for (const name of files) vm.runInContext(read(name), context, { filename: name });
  return context;
}

const { ICONS, ico } = page();

test('the 70 icons are there in order, each the inner markup of a 24 by 24 line drawing', () => {
  assert.deepEqual(Object.keys(ICONS), NAMES);
  const element = /<(path|rect|circle|line|polyline|polygon|ellipse)((?:\s+[a-z][a-z0-9-]*="[-0-9.a-zA-Z ,]*")+)\s*\/>/y;
  for (const name of NAMES) {
    const markup = ICONS[name];
    let count = 0;
    element.lastIndex = 0;
    while (element.lastIndex < markup.length) {
      const match = element.exec(markup);
      assert.ok(match, name + ': not a list of shape elements: ' + markup.slice(element.lastIndex, element.lastIndex + 40));
      assert.doesNotMatch(match[2], /\b(fill|stroke|style|on[a-z]+)=/, name + ': paints must come from the svg');
      count += 1;
    }
    assert.ok(count >= 1, name);
  }
  assert.ok(Object.isFrozen(ICONS));
});

test('ico wraps an icon in an svg element that draws it as strokes', () => {
  assert.equal(ico('heart'),
    '<svg class="ico" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"' +
    ' stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' + ICONS.heart + '</svg>');
  assert.match(ico('heart', 'big red'), /^<svg class="ico big red" viewBox/);
});

test('ico gives the empty text for names without an icon, inherited names included', () => {
  for (const name of ['nope', '', undefined, 'constructor', 'toString', '__proto__', 'hasOwnProperty']) {
    assert.equal(ico(name), '', String(name));
  }
});

test('ico escapes the class it is given', () => {
  const markup = ico('star', '"><img src=x onerror=alert(1)>');
  assert.match(markup, /^<svg class="ico &quot;&gt;&lt;img src=x onerror=alert\(1\)&gt;" viewBox/);
  assert.equal((markup.match(/</g) || []).length, (ico('star').match(/</g) || []).length);
});

test('vtErr picks advice by the page language, connectivity and status', () => {
  const I18N = page().I18N;
  const rows = [
    // page language, online, status, expected
    ['ko', true, 429, I18N.ko.er.rl],
    ['en', true, 429, I18N.en.er.rl],
    [null, true, 429, I18N.en.er.rl],
    ['ja', false, 500, I18N.ja.er.off],
    ['ko', false, 429, I18N.ko.er.off],
    ['ko', true, 500, 'fallback'],
    ['ko', true, 0, 'fallback'],
    ['xx', true, 429, I18N.en.er.rl],
  ];
  for (const [lang, online, status, expected] of rows) {
    assert.equal(page({ lang, online }).vtErr('fallback', status), expected, [lang, online, status].join(' '));
  }
});

test('vtErr without any texts gives the fallback', () => {
  assert.equal(page({ texts: false, online: false }).vtErr('fallback', 429), 'fallback');
});

test('vtErr reads the fallback language of a ready-built bundle', () => {
  const context = vm.createContext({
    document: { documentElement: { getAttribute: () => 'ja' } },
    navigator: { onLine: true },
  });
  vm.runInContext(read('l/ko.js'), context);
  vm.runInContext(read('icons.js'), context);
  assert.equal(context.vtErr('fallback', 429), context.I18N.en.er.rl);
});
