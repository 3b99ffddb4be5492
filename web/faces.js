/* Vellumtide built-in faces: their ids, swatches and glyph tables, and the pure rules the clock-face
   page draws them by (address, digits, day period, zone texts, sky, rings, hands, segments, dots, words).
   A classic script without DOM work; it publishes one global, VTF, which the main window's page reads too. */
(function (root) {
  'use strict';

  var TH = ['minimal', 'flip', 'analog', 'aurora', 'nixie', 'word', 'swiss', 'alarm', 'lcd', 'dots', 'sky', 'rings',
            'serif'];
  var LIGHT = ['swiss', 'lcd'];

  // Background and ink of each face, for small previews; "custom" stands for anything not built in.
  var SWATCH = {
    minimal: { bg: '#000', fg: '#f4f4f2' },
    flip: { bg: 'linear-gradient(#2c2c30,#0a0a0b)', fg: '#ececec' },
    analog: { bg: '#1f1f22', fg: '#f2f2f2' },
    aurora: { bg: 'linear-gradient(120deg,#2f6bff,#00c9a7,#ff6b8b)', fg: '#fff' },
    nixie: { bg: 'radial-gradient(#3a2210,#0a0503)', fg: '#ffc58a' },
    word: { bg: '#0c0c0d', fg: '#fff' },
    swiss: { bg: '#f2f2ef', fg: '#111' },
    alarm: { bg: 'radial-gradient(#2c0806,#050101)', fg: '#ff3a24' },
    lcd: { bg: 'linear-gradient(170deg,#b5bfa8,#959f88)', fg: '#1c2418' },
    dots: { bg: '#05070c', fg: '#dfe9ff' },
    sky: { bg: 'linear-gradient(#3e8ee0,#f6d9b0)', fg: '#fff' },
    rings: { bg: 'conic-gradient(from 0deg,#ff5470,#ffd23f,#3ddc97,#ff5470)', fg: '#fff' },
    serif: { bg: '#0f231c', fg: '#efe8d8' },
    custom: { bg: 'linear-gradient(160deg,#2b1055,#d16ba5)', fg: '#fff' }
  };
  Object.keys(SWATCH).forEach(function (face) { Object.freeze(SWATCH[face]); });

  function swatchOf(face) {
    return Object.prototype.hasOwnProperty.call(SWATCH, face) ? SWATCH[face] : SWATCH.custom;
  }

  function pad2(n) {
    return (n < 10 ? '0' : '') + n;
  }

  /* ── the address ─────────────────────────────────────────────────── */

  // Absent leaves the default; only "0" turns a flag off ("false" and "" turn it on).
  function flag(value, fallback) {
    return value === null || value === undefined ? fallback : value !== '0';
  }

  function zoneAccepted(tz) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: tz });
      return true;
    } catch (e) {
      return false;
    }
  }

  // A language key of the text table matched without regard to case, else the fallback.
  function languageOf(value, keys, fallback) {
    if (typeof value !== 'string') return fallback;
    var wanted = value.toLowerCase();
    for (var i = 0; i < keys.length; i++) if (keys[i].toLowerCase() === wanted) return keys[i];
    return fallback;
  }

  // What the core's address asks the page to draw. `query` is a URLSearchParams.
  function readAddress(query, langKeys, fallbackLang) {
    var face = query.get('face');
    var tz = query.get('tz');
    return {
      lang: languageOf(query.get('lang'), langKeys, fallbackLang),
      h24: flag(query.get('h24'), true),
      sec: flag(query.get('sec'), true),
      date: flag(query.get('date'), true),
      t: TH.indexOf(face) >= 0 ? face : 'flip',
      d: query.get('d'),
      tz: tz && zoneAccepted(tz) ? tz : '',
      emb: query.get('embed') === '1' && query.get('transparent') !== '1'
    };
  }

  // The engine's own tag when it speaks the page language (a Chinese page keeps its table's script),
  // else the locale of the language's text table.
  function localeFor(lang, engineTag, tableLocale) {
    var primary = String(engineTag || '').split('-')[0].toLowerCase();
    var chinese = lang.toLowerCase().split('-')[0] === 'zh';
    return !chinese && primary === lang.toLowerCase() ? engineTag : tableLocale;
  }

  /* ── zone texts ──────────────────────────────────────────────────── */

  function cityOf(tz) {
    return String(tz).split('/').pop().replace(/_/g, ' ');
  }

  // Engines differ for a zone without offset: one writes "GMT", another "GMT+0".
  function offsetText(raw) {
    return raw === 'GMT' ? 'GMT+0' : raw;
  }

  /* ── the time texts of one second ────────────────────────────────── */

  function timeTexts(h, m, s, h24) {
    var hh = h24 ? h : h % 12 || 12;
    var H2 = pad2(hh);
    var M = pad2(m);
    var S = pad2(s);
    var dg = H2 + M + S;
    return {
      H: h24 ? H2 : String(hh), H2: H2, M: M, S: S, dg: dg,
      sd: !h24 && hh < 10 ? ' ' + hh + M + S : dg
    };
  }

  // The locale's own morning or afternoon marker from formatted parts, else AM before noon and PM after.
  function dayPeriodOf(parts, hour) {
    var period = (parts || []).filter(function (p) { return p.type === 'dayPeriod'; })[0];
    return period && period.value ? period.value : hour < 12 ? 'AM' : 'PM';
  }

  /* ── sweeping parts ──────────────────────────────────────────────── */

  // Degrees of the hour, minute and second hands; `whole` moves the second hand once a second.
  function handAngles(c, whole) {
    var s = c.s + c.ms / 1000;
    var m = c.m + s / 60;
    var h = (c.h % 12) + m / 60;
    return { h: 30 * h, m: 6 * m, s: 6 * (whole ? c.s : s) };
  }

  // Dash patterns of the hour, minute and seconds arcs (path length 100).
  function ringDashes(c, h24, whole) {
    var s = c.s + c.ms / 1000;
    var m = c.m + s / 60;
    var hour = h24 ? (c.h + m / 60) / 24 : ((c.h % 12) + m / 60) / 12;
    var dash = function (f) { return (f * 100).toFixed(2) + ' 100'; };
    return { h: dash(hour), m: dash(m / 60), s: dash((whole ? c.s : s) / 60) };
  }

  /* ── sky ─────────────────────────────────────────────────────────── */

  var SKY = [
    [0, '#0a1030', '#1c2850'], [5, '#141a44', '#2e3366'], [6.5, '#4a5fa0', '#f3a47c'], [8, '#6fa8e0', '#f6d9b0'],
    [12, '#3e8ee0', '#a9d6f7'], [16.5, '#4f8bd0', '#f2c58c'], [18.5, '#3b3a78', '#f0846a'],
    [20, '#141a40', '#3a2f5e'], [24, '#0a1030', '#1c2850']
  ];

  function channels(hex) {
    return [1, 3, 5].map(function (i) { return parseInt(hex.slice(i, i + 2), 16); });
  }

  function mix(a, b, f) {
    var x = channels(a), y = channels(b);
    return 'rgb(' + x.map(function (v, i) { return Math.round(v + (y[i] - v) * f); }).join(',') + ')';
  }

  // The sky at t hours (hour + minutes/60): gradient colours and the sun's or moon's place in percent.
  function skyAt(t) {
    var i = 0;
    while (i < 7 && SKY[i + 1][0] <= t) i++;
    var a = SKY[i], b = SKY[i + 1];
    var f = (t - a[0]) / (b[0] - a[0]);
    var day = t >= 6 && t < 18;
    var p = day ? (t - 6) / 12 : ((t - 18 + 24) % 24) / 12;
    return {
      top: mix(a[1], b[1], f), bottom: mix(a[2], b[2], f), moon: !day,
      left: 8 + 84 * p, y: 80 - 60 * Math.sin(Math.PI * p)
    };
  }

  /* ── seven segments ──────────────────────────────────────────────── */

  var SEGMENTS = [[12, 2, 36, 8], [48, 10, 8, 38], [48, 52, 8, 38], [12, 90, 36, 8], [4, 52, 8, 38], [4, 10, 8, 38],
                  [12, 46, 36, 8]];
  var MAP = { 0: '1111110', 1: '0110000', 2: '1101101', 3: '1111001', 4: '0110011', 5: '1011011', 6: '1011111',
              7: '1110000', 8: '1111111', 9: '1111011' };

  // Lit flags of segments a to g; a blank (or anything else) lights none.
  function segmentsOf(ch) {
    var map = Object.prototype.hasOwnProperty.call(MAP, ch) ? MAP[ch] : '0000000';
    return map.split('').map(function (bit) { return bit === '1'; });
  }

  /* ── dot matrix ──────────────────────────────────────────────────── */

  var GL = {
    0: '01110 10001 10011 10101 11001 10001 01110', 1: '00100 01100 00100 00100 00100 00100 01110',
    2: '01110 10001 00001 00010 00100 01000 11111', 3: '11111 00010 00100 00010 00001 10001 01110',
    4: '00010 00110 01010 10010 11111 00010 00010', 5: '11111 10000 11110 00001 00001 10001 01110',
    6: '00110 01000 10000 11110 10001 10001 01110', 7: '11111 00001 00010 00100 01000 01000 01000',
    8: '01110 10001 10001 01110 10001 10001 01110', 9: '01110 10001 10001 01111 00001 00010 01100',
    ' ': '00000 00000 00000 00000 00000 00000 00000', ':': '00 11 11 00 11 11 00'
  };

  function dotText(sd, sec) {
    return sd.slice(0, 2) + ':' + sd.slice(2, 4) + (sec ? ':' + sd.slice(4, 6) : '');
  }

  // The matrix of a text: its column count and, row by row, one flag per cell.
  function dotMatrix(text) {
    var glyphs = text.split('').map(function (ch) { return (GL[ch] || GL[' ']).split(' '); });
    var cols = glyphs.reduce(function (n, g) { return n + g[0].length; }, 0) + glyphs.length - 1;
    var cells = [];
    for (var r = 0; r < 7; r++) {
      glyphs.forEach(function (g, i) {
        if (i > 0) cells.push(false);
        g[r].split('').forEach(function (bit) { cells.push(bit === '1'); });
      });
    }
    return { cols: cols, cells: cells };
  }

  /* ── word clock ──────────────────────────────────────────────────── */

  var WC = {
    en: {
      rows: ['ITLISASTIME', 'ACQUARTERDC', 'TWENTYFIVEX', 'HALFSTENFTO', 'PASTERUNINE', 'ONESIXTHREE', 'FOURFIVETWO',
             'EIGHTELEVEN', 'SEVENTWELVE', 'TENSEOCLOCK'],
      words: {
        IT: [0, 0, 2], IS: [0, 3, 2], A: [1, 0, 1], QUARTER: [1, 2, 7], TWENTY: [2, 0, 6], MFIVE: [2, 6, 4],
        HALF: [3, 0, 4], MTEN: [3, 5, 3], TO: [3, 9, 2], PAST: [4, 0, 4], H9: [4, 7, 4], H1: [5, 0, 3],
        H6: [5, 3, 3], H3: [5, 6, 5], H4: [6, 0, 4], H5: [6, 4, 4], H2: [6, 8, 3], H8: [7, 0, 5], H11: [7, 5, 6],
        H7: [8, 0, 5], H12: [8, 5, 6], H10: [9, 0, 3], OCLOCK: [9, 5, 6]
      }
    },
    ko: {
      rows: ['지금은오전후', '한두세네다섯', '여섯일곱여덟', '아홉열한두시', '자정이삼사오', '십오분정오임'],
      words: {
        NOW: [0, 0, 3], AO: [0, 3, 1], AJ: [0, 4, 1], PH: [0, 5, 1], H1: [1, 0, 1], H2: [1, 1, 1], H3: [1, 2, 1],
        H4: [1, 3, 1], H5: [1, 4, 2], H6: [2, 0, 2], H7: [2, 2, 2], H8: [2, 4, 2], H9: [3, 0, 2], H10: [3, 2, 1],
        K1: [3, 3, 1], K2: [3, 4, 1], SI: [3, 5, 1], MID: [4, 0, 2], T2: [4, 2, 1], T3: [4, 3, 1], T4: [4, 4, 1],
        T5: [4, 5, 1], SIP: [5, 0, 1], O5: [5, 1, 1], BUN: [5, 2, 1], NOON: [5, 3, 2]
      }
    }
  };

  var EM = {
    0: ['OCLOCK'], 5: ['MFIVE', 'PAST'], 10: ['MTEN', 'PAST'], 15: ['A', 'QUARTER', 'PAST'], 20: ['TWENTY', 'PAST'],
    25: ['TWENTY', 'MFIVE', 'PAST'], 30: ['HALF', 'PAST'], 35: ['TWENTY', 'MFIVE', 'TO'], 40: ['TWENTY', 'TO'],
    45: ['A', 'QUARTER', 'TO'], 50: ['MTEN', 'TO'], 55: ['MFIVE', 'TO']
  };

  // Korean for "ko"; every other language, Japanese included, reads the English grid.
  function gridOf(lang) {
    return lang === 'ko' ? 'ko' : 'en';
  }

  function englishWords(h, m5) {
    var hr = h % 12;
    if (m5 > 30) hr = (hr + 1) % 12;
    return ['IT', 'IS', 'H' + (hr || 12)].concat(EM[m5]);
  }

  function koreanWords(h, m5) {
    if (m5 === 0 && h === 0) return ['NOW', 'MID'];
    if (m5 === 0 && h === 12) return ['NOW', 'NOON'];
    var words = ['NOW', 'AO', h < 12 ? 'AJ' : 'PH'];
    var hr = h % 12 || 12;
    if (hr < 10) words.push('H' + hr);
    else words.push('H10');
    if (hr === 11) words.push('K1');
    if (hr === 12) words.push('K2');
    words.push('SI');
    var tens = Math.floor(m5 / 10);
    if (tens >= 2) words.push('T' + tens);
    if (tens >= 1) words.push('SIP');
    if (m5 % 10 === 5) words.push('O5');
    if (m5 > 0) words.push('BUN');
    return words;
  }

  function words(grid, h, m) {
    var m5 = m - (m % 5);
    return grid === 'ko' ? koreanWords(h, m5) : englishWords(h, m5);
  }

  // Cell indexes (row by row) of the words lit at h:m.
  function litCells(grid, h, m) {
    var table = WC[grid];
    var width = table.rows[0].length;
    var out = [];
    words(grid, h, m).forEach(function (key) {
      var w = table.words[key];
      for (var i = 0; i < w[2]; i++) out.push(w[0] * width + w[1] + i);
    });
    return out;
  }

  // The text of the lit cells, word by word, for reading a grid back.
  function spelled(grid, h, m) {
    var table = WC[grid];
    return words(grid, h, m).map(function (key) {
      var w = table.words[key];
      return Array.from(table.rows[w[0]]).slice(w[1], w[1] + w[2]).join('');
    });
  }

  root.VTF = Object.freeze({
    TH: Object.freeze(TH), LIGHT: Object.freeze(LIGHT), SWATCH: Object.freeze(SWATCH), swatchOf: swatchOf,
    pad2: pad2, flag: flag, zoneAccepted: zoneAccepted, readAddress: readAddress, localeFor: localeFor,
    cityOf: cityOf, offsetText: offsetText, timeTexts: timeTexts, dayPeriodOf: dayPeriodOf,
    handAngles: handAngles, ringDashes: ringDashes, skyAt: skyAt,
    SEGMENTS: SEGMENTS, segmentsOf: segmentsOf, dotText: dotText, dotMatrix: dotMatrix,
    WC: WC, gridOf: gridOf, words: words, litCells: litCells, spelled: spelled
  });
})(typeof window !== 'undefined' ? window : globalThis);
