'use strict';
// The main window page's text table and its document's script policy, read from the files as shipped.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const APP = path.join(__dirname, '..', '..', 'web', 'app');
const script = fs.readFileSync(path.join(APP, 'app.js'), 'utf8');
const html = fs.readFileSync(path.join(APP, 'index.html'), 'utf8');

// The table literal, evaluated on its own (the script itself needs a page to run).
function table() {
  const start = script.indexOf('var TX = {');
  const end = script.indexOf('\n  };', start);
  const host = /var SITE_HOST = '([^']+)'/.exec(script)[1];
  const literal = script.slice(start + 9, end + 4);
  return JSON.parse(JSON.stringify(vm.runInNewContext('var SITE_HOST = ' + JSON.stringify(host) + ';(' + literal + ')')));
}

// One function of the script, evaluated on its own: it must need nothing else of the page.
function own(name) {
  const start = script.indexOf('\n  function ' + name + '(');
  const end = script.indexOf('\n  }\n', start);
  return vm.runInNewContext('(' + script.slice(start + 3, end + 4) + ')');
}

// Rows whose exact wording matters: errors, confirmations, placeholders and texts the page parses.
const ROWS = [
  ['err', '문제가 생겼어요: {e}', 'Something went wrong: {e}'],
  ['e_bad_code', '인증번호가 맞지 않아요. {n}번 더 시도할 수 있어요.', 'Wrong code. {n} tries left.'],
  ['e_expired', '인증번호가 만료됐어요. 다시 받아 주세요.', 'The code expired. Request a new one.'],
  ['e_rate_limited', '요청이 너무 많아요. 잠시 후 다시 시도해 주세요.', 'Too many requests. Try again shortly.'],
  ['e_bad_email', '이메일 주소를 확인해 주세요.', 'Check the email address.'],
  ['e_network', '인터넷에 연결할 수 없어요.', 'Can’t reach the internet.'],
  ['e_blocked', '이용이 제한된 계정이에요.', 'This account is restricted.'],
  ['e_nick_length', '닉네임은 2~20자예요.', 'Nicknames are 2–20 characters.'],
  ['e_nick_chars', '글자, 숫자, 밑줄(_), 점(.), 하이픈(-)만 쓸 수 있어요.', 'Letters, numbers, _ . - only.'],
  ['e_nick_reserved', '쓸 수 없는 닉네임이에요.', 'That nickname is not allowed.'],
  ['e_nick_taken', '이미 쓰고 있는 닉네임이에요.', 'That nickname is taken.'],
  ['e_nick_wait', '닉네임은 7일에 한 번 바꿀 수 있어요.', 'You can change your nickname once every 7 days.'],
  ['e_settings_too_large', '설정이 4MiB를 넘어서 저장할 수 없어요. 알람이나 나만의 디자인을 줄여 주세요.',
    'The settings would pass 4 MiB and cannot be saved. Remove some alarms or custom designs.'],
  ['k_bad', '다른 프로그램이 쓰고 있거나 쓸 수 없는 조합이에요.', 'In use by another app or not allowed.'],
  ['code', '인증번호 6자리', '6-digit code'],
  ['code_sent', '{e}(으)로 인증번호를 보냈어요. 10분 동안 유효해요.', 'We sent a code to {e}. It is valid for 10 minutes.'],
  ['min_n', '{n}분', '{n} min'],
  ['round_n', '{n}번째', 'Round {n}'],
  ['new_ver', '새 버전 {v}이(가) 있어요', 'Version {v} is available'],
  ['latest', '최신 버전이에요', 'You’re up to date'],
  ['installing', '설치 중… 끝나면 다시 시작해요', 'Installing… the app will restart'],
  ['saved', '저장했어요', 'Saved'],
  ['backed', '백업했어요', 'Backed up'],
  ['pulled', '계정의 설정으로 바꿨어요', 'Restored from your account'],
  ['no_remote', '계정에 저장된 앱 설정이 없어요', 'No app settings in your account yet'],
  ['signed_in', '로그인했어요', 'Signed in'],
  ['remote_q', '이 계정에 다른 컴퓨터에서 저장한 앱 설정이 있어요. 가져올까요?',
    'This account has app settings saved from another computer. Restore them?'],
  ['days', '일,월,화,수,목,금,토', 'S,M,T,W,T,F,S'],
  ['ring_alarm', '알람', 'Alarm'],
  ['ring_timer', '타이머가 끝났어요', 'Time’s up'],
  ['cta_on', '모니터 시계 켜기', 'Show monitor clocks'],
  ['cta_off', '모니터 시계 끄기', 'Hide monitor clocks'],
  ['k_main', 'Vellumtide 창 열기·닫기', 'Show / hide Vellumtide'],
  ['quit', 'Vellumtide 종료', 'Quit Vellumtide'],
  ['auto_d', '알아서 켜고, 끄고, 숨기게 만들어요.', 'Let Vellumtide show, hide and switch itself.'],
  ['site', 'vellumtide.com 열기', 'Open vellumtide.com'],
];

test('the table holds every key in both languages with the same placeholders', () => {
  const tx = table();
  assert.equal(Object.keys(tx).length, 199);
  for (const [key, pair] of Object.entries(tx)) {
    assert.equal(pair.length, 2, key);
    assert.ok(pair[0] && pair[1], key);
    const names = (text) => (text.match(/\{[a-z]+\}/g) || []).sort().join();
    assert.equal(names(pair[0]), names(pair[1]), key);
  }
  for (const [key, ko, en] of ROWS) assert.deepEqual(tx[key], [ko, en], key);
  assert.equal(tx.days[0].split(',').length, 7);
});

test('the policy lets the inline theme script run by its hash and no other inline script', () => {
  const policy = /http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)[1];
  const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.equal(inline.length, 1);
  const hash = crypto.createHash('sha256').update(inline[0]).digest('base64');
  assert.equal(policy, `script-src 'self' 'sha256-${hash}'; object-src 'none'; base-uri 'none'`);
});

test('a time field takes hours below 24 and minutes below 60, with a one-digit hour completed', () => {
  const parseTime = own('parseTime');
  const rows = [
    ['07:05', '07:05'], ['7:05', '07:05'], ['0:00', '00:00'], ['23:59', '23:59'], [' 12:30 ', '12:30'],
    ['24:00', null], ['25:99', null], ['12:60', null], ['9pm', null], ['7:5', null], ['', null], ['123:00', null],
    ['07:05:00', null], ['07.30', null], ['-1:30', null], ['+7:05', null], ['１２:３０', null], ['7 :05', null],
  ];
  for (const [typed, time] of rows) assert.equal(parseTime(typed), time, typed);
});

// Several functions of the script that call each other, evaluated together.
function owned(names) {
  const parts = names.map((name) => {
    const start = script.indexOf('\n  function ' + name + '(');
    const lineEnd = script.indexOf('\n', start + 1);
    const end = script.slice(start, lineEnd).trimEnd().endsWith('}') ? lineEnd : script.indexOf('\n  }\n', start) + 4;
    return script.slice(start, end);
  });
  return vm.runInNewContext(parts.join('\n') + '\n({' + names.join(', ') + '})');
}

test('a reload takes what changed elsewhere and keeps the edits the page has not sent', () => {
  const { takeChanges } = owned(['has', 'copy', 'same', 'isRecord', 'takeChanges']);
  const plain = (value) => JSON.parse(JSON.stringify(value));
  const was = { mini: { on: true, opacity: 1 }, general: { notify: true }, alarms: [{ id: 1, on: true }], changed: 5 };
  // The settings as they were, with some sections' members replaced (a list replaces the whole list).
  const from = (changes) => {
    const settings = plain(was);
    for (const [section, value] of Object.entries(changes)) {
      settings[section] = Array.isArray(value) || typeof value !== 'object' ? value : { ...settings[section], ...value };
    }
    return settings;
  };
  const rows = [
    // the page's unsent edits, the change made elsewhere, the page's settings after, the paths taken
    [{}, { mini: { on: false } }, { mini: { on: false } }, ['mini/on']],
    [{ general: { notify: false } }, { mini: { on: false } }, { mini: { on: false }, general: { notify: false } },
      ['mini/on']],
    [{ mini: { opacity: 0.5 } }, { mini: { on: false } }, { mini: { on: false, opacity: 0.5 } }, ['mini/on']],
    [{ mini: { opacity: 0.5 } }, { mini: { opacity: 0.8 } }, { mini: { opacity: 0.5 } }, []],  // both: the page's
    [{}, { alarms: [{ id: 1, on: false }] }, { alarms: [{ id: 1, on: false }] }, ['alarms']],
    [{ alarms: [] }, { alarms: [{ id: 1, on: false }] }, { alarms: [] }, []],
    [{}, { changed: 9, look: { face: 'flip' } }, { changed: 9, look: { face: 'flip' } }, ['changed', 'look']],
    [{ general: { notify: false } }, {}, { general: { notify: false } }, []],  // nothing new from the core
  ];
  for (const [edits, elsewhere, expected, paths] of rows) {
    const ours = from(edits);
    const taken = takeChanges(ours, from({}), from(elsewhere), '');
    const what = JSON.stringify([edits, elsewhere]);
    assert.deepEqual(plain(ours), from(expected), what);
    assert.deepEqual(plain(taken), paths, what);
  }
});
