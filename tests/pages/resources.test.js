'use strict';
// The shared images and style sheets: each file is where the pages ask for it and is what its
// name promises (image kind, pixel size, transparency, colours of the mark).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const WEB = path.join(__dirname, '..', '..', 'web');
const bytes = (name) => fs.readFileSync(path.join(WEB, name));
const text = (name) => fs.readFileSync(path.join(WEB, name), 'utf8');

const STICKERS = [
  ['cat-orange', 296, 560], ['cat-white', 560, 465], ['cat-black', 560, 424], ['kitten-grey', 560, 382],
  ['shiba', 336, 560], ['puppy', 419, 560], ['rabbit', 410, 560], ['car', 640, 316], ['van', 640, 431],
  ['sneaker', 640, 424], ['camera', 560, 471], ['latte', 560, 475], ['astronaut', 448, 560],
  ['monstera', 460, 560], ['hanok', 560, 403], ['lighthouse', 331, 560],
];
const SHARE_ICONS = ['facebook', 'line', 'linkedin', 'reddit', 'threads', 'x'];

// Canvas size and alpha flag of an extended WebP (the VP8X chunk is what carries transparency).
function webpInfo(data) {
  assert.equal(data.toString('latin1', 0, 4), 'RIFF');
  assert.equal(data.readUInt32LE(4), data.length - 8, 'RIFF size');
  assert.equal(data.toString('latin1', 8, 12), 'WEBP');
  assert.equal(data.toString('latin1', 12, 16), 'VP8X', 'an extended WebP, needed for transparency');
  const flags = data[20];
  const width = 1 + data.readUIntLE(24, 3);
  const height = 1 + data.readUIntLE(27, 3);
  return { width, height, alpha: (flags & 0x10) !== 0 };
}

// Size and colour type of a PNG from its header chunk.
function pngInfo(data) {
  assert.deepEqual([...data.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(data.toString('latin1', 12, 16), 'IHDR');
  return { width: data.readUInt32BE(16), height: data.readUInt32BE(20), depth: data[24], colourType: data[25] };
}

test('the sixteen stickers are transparent WebP pictures at their fixed sizes', () => {
  for (const [name, width, height] of STICKERS) {
    const info = webpInfo(bytes('ex/' + name + '.webp'));
    assert.deepEqual(info, { width, height, alpha: true }, name);
  }
  assert.deepEqual(fs.readdirSync(path.join(WEB, 'ex')).sort(), STICKERS.map(([n]) => n + '.webp').sort());
});

test('the six share icons are transparent 96 by 96 WebP pictures', () => {
  for (const name of SHARE_ICONS) {
    assert.deepEqual(webpInfo(bytes('img/sns/' + name + '.webp')), { width: 96, height: 96, alpha: true }, name);
  }
});

test('the app icons are RGBA PNG images of 192 and 512 pixels', () => {
  for (const size of [192, 512]) {
    assert.deepEqual(pngInfo(bytes('icon-' + size + '.png')), { width: size, height: size, depth: 8, colourType: 6 });
  }
});

test('the page icon is the mark: a white dot above a yellow one on a dark rounded square', () => {
  assert.equal(text('favicon.svg').trim(),
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" rx="15" ' +
    'fill="#0b0b0e"/><circle cx="32" cy="21.5" r="7" fill="#f4f4f2"/><circle cx="32" cy="42.5" r="7" ' +
    'fill="#ffcc00"/></svg>');
});

test('the word marks carry the letters as one path and the two-dot colon in the ink and accent colours', () => {
  for (const [name, ink, label] of [['wordmark.svg', '#0b0b0e', false], ['wordmark-light.svg', '#ffffff', true]]) {
    const svg = text(name);
    assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 -2 208 52"/, name);
    const paths = svg.match(/<path [^>]*\/>/g);
    assert.equal(paths.length, 1, name + ': one outlined path');
    assert.match(paths[0], new RegExp('fill="' + ink + '"'), name);
    assert.ok(svg.includes('<circle cx="106.8" cy="20.5" r="3.9" fill="' + ink + '"/>'), name + ' upper dot');
    assert.ok(svg.includes('<circle cx="106.8" cy="36" r="3.9" fill="#ffcc00"/>'), name + ' lower dot');
    assert.equal(svg.includes('aria-label="Vellumtide"'), label, name + ' accessible label');
    assert.doesNotMatch(svg, /<text|<script|href=/, name + ': no fonts, scripts or links needed');
  }
});

// Top-level selectors of a style sheet (inside @media too), without comments and keyframes.
function selectors(css) {
  const plain = css.replace(/\/\*[\s\S]*?\*\//g, '').replace(/@keyframes[^{]+\{(?:[^{}]*\{[^}]*\})*\s*\}/g, '');
  const found = [];
  const rule = /([^{}]+)\{[^{}]*\}/g;
  let match;
  while ((match = rule.exec(plain))) {
    const head = match[1].trim().replace(/^@media[^{]*\{\s*/, '');
    for (const selector of head.split(',')) found.push(selector.trim());
  }
  return found;
}

test('the shared style sheet sets the accent colours, the icon class and a dark page that the page may override', () => {
  const css = text('studio.css');
  for (const [name, value] of [['--pri', '#ffcc00'], ['--pri-h', '#ffd84d'], ['--pri-ink', '#14110a']]) {
    assert.match(css, new RegExp(':root \\{[^}]*' + name + ': ' + value + ';'), name);
  }
  assert.match(css, /:where\(html, body\) \{\s*background: #08080a;/);
  assert.match(css, /:where\(body\) \{\s*overflow-x: hidden;/);
  assert.match(css, /\n\.ico \{[^}]*width: 1em;[^}]*height: 1em;/);
  const list = selectors(css);
  for (const id of ['#bprev', '#bnext', '#bname', '#bset', '#setmenu']) assert.ok(list.includes(id), id);
  // Nothing styles the face sections or bare elements that the faces are built from.
  assert.deepEqual(list.filter((s) => /^(section|div|span|svg|button|nav|\*|\.th\b|#stage)/.test(s)), []);
  assert.equal((css.match(/\{/g) || []).length, (css.match(/\}/g) || []).length, 'balanced braces');
});

test('every rule of the light theme applies only under the light root attribute', () => {
  const css = text('light.css');
  const list = selectors(css);
  assert.ok(list.length > 50);
  for (const selector of list) assert.match(selector, /^:root\[data-theme="light"\]/, selector);
  const notFull = list.filter((s) => s.includes(':root[data-theme="light"]:not(.full)'));
  assert.ok(notFull.length > list.length / 2, 'most rules leave a full-screen clock alone');
  for (const [name, value] of [['--bg', '#f5f1e8'], ['--ink', '#1c1a16'], ['--mute', '#635d53'], ['--line', '#e2dbcc']]) {
    assert.ok(css.includes(name + ': ' + value + ';'), name);
  }
  assert.equal((css.match(/\{/g) || []).length, (css.match(/\}/g) || []).length, 'balanced braces');
});
