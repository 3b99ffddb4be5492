/* Vellumtide clock page: reads the address, keeps the page settings S, draws the active built-in face
   (or mounts a design) from one animation-frame loop, and publishes VT for the tools layer.
   The page stores nothing and asks the core for nothing; the desktop layer adds that. */
(function (root) {
  'use strict';
  var VTF = root.VTF;
  var doc = root.document;
  if (!VTF || !doc) return;

  var html = doc.documentElement;
  var I18N = root.I18N || { en: { loc: 'en-US', ui: {} } };
  var MODE = html.dataset.mode || 'clock';
  var stage = doc.getElementById('stage');
  var reducedMotion = root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches;

  function $(selector, scope) {
    return (scope || doc).querySelector(selector);
  }
  function $$(selector, scope) {
    return Array.prototype.slice.call((scope || doc).querySelectorAll(selector));
  }
  function el(tag, className) {
    var node = doc.createElement(tag);
    if (className) node.className = className;
    return node;
  }
  var SVG_NS = 'http://www.w3.org/2000/svg';
  function svg(tag, attrs) {
    var node = doc.createElementNS(SVG_NS, tag);
    Object.keys(attrs || {}).forEach(function (k) { node.setAttribute(k, attrs[k]); });
    return node;
  }
  function setText(node, text) {
    if (node && node.textContent !== text) node.textContent = text;
  }

  /* ── settings from the address ───────────────────────────────────── */

  var address = VTF.readAddress(new URLSearchParams(root.location.search), Object.keys(I18N),
                                html.dataset.lang || 'en');
  var S = {
    t: address.t, h24: address.h24, sec: address.sec, date: address.date, lang: address.lang, tz: address.tz,
    cbg: 'ink', cfg: '#ffffff', cfont: 'thin'
  };
  var overlayDesign = null;

  function tableOf(lang) {
    return I18N[lang] || I18N.en || { loc: 'en-US', ui: {} };
  }
  function localeOf(lang) {
    return VTF.localeFor(lang, root.navigator && root.navigator.language, tableOf(lang).loc || 'en-US');
  }
  var loc = localeOf(S.lang);

  html.classList.add('ov');
  if (address.emb) html.classList.add('emb');

  /* ── time ─────────────────────────────────────────────────────────── */

  var zoneFormatters = {};
  function zoneFormatter(tz) {
    if (!zoneFormatters[tz]) {
      zoneFormatters[tz] = new Intl.DateTimeFormat('en-US', {
        timeZone: tz, hourCycle: 'h23', hour: 'numeric', minute: 'numeric', second: 'numeric'
      });
    }
    return zoneFormatters[tz];
  }

  // Hours, minutes and seconds of the shown zone; milliseconds always from the local clock.
  function clockAt(d) {
    if (!S.tz) return { d: d, h: d.getHours(), m: d.getMinutes(), s: d.getSeconds(), ms: d.getMilliseconds() };
    var c = { d: d, h: 0, m: 0, s: 0, ms: d.getMilliseconds() };
    zoneFormatter(S.tz).formatToParts(d).forEach(function (p) {
      if (p.type === 'hour') c.h = Number(p.value) % 24;
      else if (p.type === 'minute') c.m = Number(p.value);
      else if (p.type === 'second') c.s = Number(p.value);
    });
    return c;
  }

  var dateFormatters = {};
  // A date formatter for the locale and zone; null when the engine refuses the options.
  function fmt(options) {
    var key = loc + '|' + S.tz + '|' + JSON.stringify(options);
    if (!(key in dateFormatters)) {
      try {
        dateFormatters[key] = new Intl.DateTimeFormat(loc, Object.assign(S.tz ? { timeZone: S.tz } : {}, options));
      } catch (e) {
        dateFormatters[key] = null;
      }
    }
    return dateFormatters[key];
  }
  function formatted(d, options) {
    var f = fmt(options);
    try {
      return f ? f.format(d) : '';
    } catch (e) {
      return '';
    }
  }
  function dayPeriod(c) {
    var parts = null;
    try {
      var f = fmt({ hour: 'numeric', hour12: true });
      parts = f && f.formatToParts(c.d);
    } catch (e) {
      parts = null;
    }
    return VTF.dayPeriodOf(parts, c.h);
  }

  /* ── generated markup ────────────────────────────────────────────── */

  var flipCards = [];
  function buildFlip() {
    var row = $('#fl');
    var groups = [['fg'], ['fcol'], ['fg'], ['fcol', 'sg'], ['fg', 'sg']];
    groups.forEach(function (kind) {
      var node = el('div', kind.join(' '));
      if (kind[0] === 'fcol') {
        node.appendChild(el('i'));
        node.appendChild(el('i'));
      } else {
        for (var i = 0; i < 2; i++) node.appendChild(buildCard());
      }
      row.appendChild(node);
    });
  }
  function buildCard() {
    var card = el('div', 'fc');
    var halves = ['h u', 'h d', 'h u f', 'h d f'].map(function (cls) {
      var half = el('div', cls);
      half.appendChild(el('b'));
      card.appendChild(half);
      return half.firstChild;
    });
    var entry = { node: card, halves: halves, value: null };
    // The card is put back at rest as its lower flap lands, in the frame that draws the landing.
    card.addEventListener('animationend', function (event) {
      if (event.animationName === 'flip-bottom') settleCard(entry);
    });
    flipCards.push(entry);
    return card;
  }

  var nixieDigits = [];
  function buildNixie() {
    var row = $('#nx');
    ['tb', 'tb', 'nd', 'tb', 'tb', 'nd sg', 'tb sg', 'tb sg'].forEach(function (cls) {
      var node = el('div', cls);
      if (cls.indexOf('nd') === 0) {
        node.appendChild(el('i'));
        node.appendChild(el('i'));
      } else {
        var digit = el('span', 'nx-d');
        node.appendChild(digit);
        nixieDigits.push(digit);
      }
      row.appendChild(node);
    });
  }

  function segmentDigit() {
    var drawing = svg('svg', { viewBox: '0 0 64 100', class: 's7' });
    var group = svg('g', { transform: 'translate(9 0) skewX(-6)' });
    VTF.SEGMENTS.forEach(function (r) {
      group.appendChild(svg('rect', { x: r[0], y: r[1], width: r[2], height: r[3], rx: 4 }));
    });
    drawing.appendChild(group);
    return drawing;
  }
  function segmentColon() {
    var drawing = svg('svg', { viewBox: '0 0 20 100', class: 's7c' });
    drawing.appendChild(svg('circle', { cx: 12, cy: 32, r: 5 }));
    drawing.appendChild(svg('circle', { cx: 8, cy: 68, r: 5 }));
    return drawing;
  }
  // Digit, digit, colon, digit, digit and the two seconds digits; returns the six digits' segments.
  function buildSegments(row) {
    var digits = [];
    var add = function (parent) {
      var d = segmentDigit();
      parent.appendChild(d);
      digits.push($$('rect', d));
    };
    add(row);
    add(row);
    row.appendChild(segmentColon());
    add(row);
    add(row);
    var seconds = el('span', 'sg');
    row.appendChild(seconds);
    add(seconds);
    add(seconds);
    return digits;
  }

  function buildTicks() {
    var group = $('#ticks');
    for (var i = 0; i < 60; i++) {
      var a = (6 * i * Math.PI) / 180;
      var major = i % 5 === 0;
      var inner = major ? 77 : 85;
      group.appendChild(svg('line', {
        x1: (90 * Math.sin(a)).toFixed(2), y1: (-90 * Math.cos(a)).toFixed(2),
        x2: (inner * Math.sin(a)).toFixed(2), y2: (-inner * Math.cos(a)).toFixed(2),
        stroke: major ? '#e8e8e8' : '#6a6a72', 'stroke-width': major ? 2.6 : 1
      }));
    }
  }

  /* A ring's arc is drawn as sixty fixed pieces, each shown once the arc has passed it, and a tip from the
     last whole piece to the arc's end. A write then repaints the tip's small box and, once a piece, that
     piece's box; a dash array rewritten on the ring's circle would repaint the whole ring every time. The
     ring's circle keeps its dash array as the arc's value, undrawn. */
  var RING_PIECES = 60;
  var ringArcs = {};
  function ringPoint(r, turn) {
    var a = 2 * Math.PI * turn;
    return (r * Math.cos(a)).toFixed(3) + ' ' + (r * Math.sin(a)).toFixed(3);
  }
  // An arc of radius r from `from` to `to` turns, clockwise; a dot (a zero-length line) when they meet.
  function ringPath(r, from, to) {
    var start = 'M' + ringPoint(r, from);
    return start + (to > from ? 'A' + r + ' ' + r + ' 0 0 1 ' + ringPoint(r, to) : 'L' + ringPoint(r, from));
  }
  function buildRings() {
    ['rh', 'rm', 'rs'].forEach(function (id) {
      var circle = doc.getElementById(id);
      var r = Number(circle.getAttribute('r'));
      // Round joins: the engine pads the repaint box of a mitred stroke by the miter limit (4 widths).
      var arc = svg('g', { class: 'rg-arc', stroke: circle.getAttribute('stroke'), 'stroke-linejoin': 'round' });
      var pieces = [];
      for (var i = 0; i < RING_PIECES; i++) {
        pieces.push(arc.appendChild(svg('path', { d: ringPath(r, i / RING_PIECES, (i + 1) / RING_PIECES),
                                                  visibility: 'hidden' })));
      }
      var tip = arc.appendChild(svg('path', { d: ringPath(r, 0, 0) }));
      circle.parentNode.insertBefore(arc, circle.nextSibling);
      ringArcs[id] = { r: r, pieces: pieces, tip: tip, whole: 0 };
    });
  }
  // Draws ring `id`'s arc over `fraction` (0 to 1) of its turn, touching only the pieces that change.
  function drawRing(id, fraction) {
    var ring = ringArcs[id];
    var whole = Math.max(0, Math.min(RING_PIECES, Math.floor(fraction * RING_PIECES)));
    for (var i = Math.min(whole, ring.whole); i < Math.max(whole, ring.whole); i++) {
      ring.pieces[i].setAttribute('visibility', i < whole ? 'visible' : 'hidden');
    }
    ring.whole = whole;
    ring.tip.setAttribute('d', ringPath(ring.r, whole / RING_PIECES, Math.max(whole / RING_PIECES, fraction)));
  }

  /* ── faces: per-second and per-frame updates ─────────────────────── */

  function settleCard(card) {
    card.halves[1].textContent = card.value;
    card.node.classList.remove('go');
  }
  function flip(card, v) {
    if (card.value === v) return;
    var old = card.value === null ? v : card.value;
    card.value = v;
    var h = card.halves;
    if (old === v || reducedMotion || S.t !== 'flip') {
      h.forEach(function (b) { b.textContent = v; });
      card.node.classList.remove('go');
      return;
    }
    h[0].textContent = v;
    h[1].textContent = old;
    h[2].textContent = old;
    h[3].textContent = v;
    card.node.classList.remove('go');
    void card.node.offsetWidth;  // restarts the flap animation
    card.node.classList.add('go');
  }

  var alarmDigits = [];
  var lcdDigits = [];
  function set7(segments, ch) {
    VTF.segmentsOf(ch).forEach(function (lit, i) { segments[i].classList.toggle('on', lit); });
  }

  var wordGrid = { lang: null, cells: [], lit: [] };
  function buildWord() {
    var grid = VTF.gridOf(S.lang);
    var node = $('#wg');
    var rows = VTF.WC[grid].rows;
    node.className = 'wg' + (grid === 'ko' ? ' ko' : '');
    node.textContent = '';
    wordGrid = { lang: S.lang, cells: [], lit: [] };
    rows.forEach(function (row) {
      Array.from(row).forEach(function (ch) {
        var cell = el('span');
        cell.textContent = ch;
        node.appendChild(cell);
        wordGrid.cells.push(cell);
      });
    });
    node.style.gridTemplateColumns = 'repeat(' + Array.from(rows[0]).length + ',1fr)';
  }
  function renderWord(c) {
    if (wordGrid.lang !== S.lang) buildWord();
    // Only cells whose state changes are touched, so a steady minute restyles nothing.
    var lit = VTF.litCells(VTF.gridOf(S.lang), c.h, c.m);
    wordGrid.lit.forEach(function (i) { if (lit.indexOf(i) < 0) wordGrid.cells[i].classList.remove('lit'); });
    lit.forEach(function (i) { wordGrid.cells[i].classList.add('lit'); });
    wordGrid.lit = lit;
    $$('#wd > i').forEach(function (dot, i) { dot.classList.toggle('lit', i < c.m % 5); });
  }

  var dotGrid = { cols: 0, cells: [] };
  function sizeDots() {
    if (!dotGrid.cols || !stage) return;
    var d = Math.min((stage.clientWidth * 0.86) / (dotGrid.cols * 1.3), (stage.clientHeight * 0.34) / (7 * 1.3));
    $('#dm').style.setProperty('--d', d.toFixed(1) + 'px');
  }
  function renderDots(t) {
    var matrix = VTF.dotMatrix(VTF.dotText(t.sd, S.sec));
    var node = $('#dm');
    if (matrix.cols !== dotGrid.cols) {
      dotGrid = { cols: matrix.cols, cells: [] };
      node.textContent = '';
      node.style.gridTemplateColumns = 'repeat(' + matrix.cols + ',var(--d))';
      for (var i = 0; i < matrix.cells.length; i++) dotGrid.cells.push(node.appendChild(el('i')));
      sizeDots();
    }
    matrix.cells.forEach(function (lit, i) { dotGrid.cells[i].classList.toggle('on', lit); });
  }

  // The sky moves by the minute: its fill and the sun are written only when their values change.
  var skyShown = {};
  function renderSky(c) {
    var sky = VTF.skyAt(c.h + c.m / 60);
    var shown = { fill: 'linear-gradient(' + sky.top + ',' + sky.bottom + ')', moon: sky.moon, left: sky.left + '%', top: sky.y + '%' };
    var was = skyShown;
    skyShown = shown;
    if (shown.fill !== was.fill) $('.th[data-t="sky"]').style.background = shown.fill;
    var sun = $('#sun');
    if (shown.moon !== was.moon) sun.classList.toggle('moon', sky.moon);
    if (shown.left !== was.left) sun.style.left = shown.left;
    if (shown.top !== was.top) sun.style.top = shown.top;
  }

  var PER_SECOND = {
    flip: function (c, t) {
      flipCards.forEach(function (card, i) { flip(card, t.dg[i]); });
    },
    analog: function (c) {
      setText($('#awin'), S.date ? formatted(c.d, { weekday: 'short', day: 'numeric' }).toUpperCase() : '');
    },
    nixie: function (c, t) {
      nixieDigits.forEach(function (digit, i) { setText(digit, t.dg[i]); });
    },
    word: renderWord,
    swiss: function (c) {
      setText($('.sw-day'), formatted(c.d, { weekday: 'long' }));
      setText($('.sw-date'), formatted(c.d, { month: 'long', day: 'numeric' }));
      $('#swb').style.transform = 'scaleX(' + (c.s / 59).toFixed(4) + ')';
    },
    alarm: function (c, t) {
      alarmDigits.forEach(function (segments, i) { set7(segments, t.sd[i]); });
      var indicator = $('#alind');
      indicator.hidden = S.h24;
      indicator.classList.toggle('on', c.h >= 12);
    },
    lcd: function (c, t) {
      lcdDigits.forEach(function (segments, i) { set7(segments, t.sd[i]); });
      setText($('#lw'), formatted(c.d, { weekday: 'short' }).toUpperCase());
      setText($('#ld'), formatted(c.d, { month: 'numeric', day: 'numeric' }));
    },
    dots: function (c, t) { renderDots(t); },
    sky: renderSky,
    rings: function (c) {
      setText($('.rg-d'), formatted(c.d, { weekday: 'short', day: 'numeric' }));
    }
  };

  // Sweeping parts: each is written when its drawing has moved by half a device pixel, which follows from
  // the size of its dial (device pixels across the 200 units of the face's drawing) and its rate.
  var lastHands = {};
  var sweptValues = {};
  var drawingPixels = null;
  function setAttr(id, name, value) {
    if (lastHands[id] === value) return;
    lastHands[id] = value;
    var node = doc.getElementById(id);
    if (node) node.setAttribute(name, value);
  }
  function pixelsAcross(id) {
    if (drawingPixels === null) {
      var node = doc.getElementById(id);
      var svg = node && node.ownerSVGElement;
      drawingPixels = svg ? svg.getBoundingClientRect().width * (root.devicePixelRatio || 1) : 0;
    }
    return drawingPixels;
  }
  // Writes `text` into `name` of part `id` when `value` moved by a step, and then calls `drawn` (if given)
  // with the value; returns when the next step is due.
  function sweepPart(id, name, value, text, pixelsPerUnit, rate, wall, drawn) {
    var frames = root.VTL;
    var move = frames.sweep(sweptValues[id], value, frames.step(pixelsPerUnit), rate, wall);
    if (move.write) {
      sweptValues[id] = value;
      setAttr(id, name, text);
      if (drawn) drawn(value);
    }
    return move.due;
  }
  // Aurora's blobs drift a few pixels a second under a 70 px blur, where a step of that size changes no
  // colour visibly, while every step repaints the whole stage. Their style animations are therefore paused
  // and moved on to the document's time by this loop once a second, in the frame that draws the new time,
  // rather than painted at every frame (a step is at most about 27 px of a 70 px blur).
  var AURORA_STEP_MS = 1000;
  var driftOrigins = new WeakMap();
  function stepAurora(wall) {
    var now = doc.timeline.currentTime;
    $$('.au-b', stage).forEach(function (blob) {
      blob.getAnimations().forEach(function (drift) {
        if (!driftOrigins.has(drift)) {
          driftOrigins.set(drift, now - drift.currentTime);
          drift.pause();
        }
        drift.currentTime = now - driftOrigins.get(drift);
      });
    });
    return (Math.floor(wall / AURORA_STEP_MS) + 1) * AURORA_STEP_MS;
  }

  var DEGREE = Math.PI / 180;
  var PER_FRAME = {
    aurora: function (c, wall) {
      return reducedMotion ? Infinity : stepAurora(wall);
    },
    analog: function (c, wall) {
      var a = VTF.handAngles(c, reducedMotion);
      var across = pixelsAcross('hh') / 200;  // pixels per unit of the 200-unit dial
      // each hand turns with its shadow copy
      var hand = function (id, angle, digits, length, rate) {
        var text = 'rotate(' + angle.toFixed(digits) + ')';
        return sweepPart(id, 'transform', angle, text, length * across * DEGREE, rate, wall,
                         function () { setAttr(id + 's', 'transform', text); });
      };
      var due = Math.min(hand('hh', a.h, 1, 46, 30 / 3600000), hand('mh', a.m, 1, 74, 6 / 60000));
      if (!S.sec) return due;
      return Math.min(due, hand('sh', a.s, 2, 82, reducedMotion ? 0 : 6 / 1000));
    },
    rings: function (c, wall) {
      var d = VTF.ringDashes(c, S.h24, reducedMotion);
      // a dash of 100 runs once round a ring of radius r
      var perDash = function (r) { return 2 * Math.PI * r * pixelsAcross('rh') / 200 / 100; };
      var ring = function (id, dash, r, rate) {
        return sweepPart(id, 'stroke-dasharray', parseFloat(dash), dash, perDash(r), rate, wall,
                         function (value) { drawRing(id, value / 100); });
      };
      var due = Math.min(ring('rh', d.h, 88, 100 / (S.h24 ? 86400000 : 43200000)), ring('rm', d.m, 72, 100 / 3600000));
      if (!S.sec) return due;
      return Math.min(due, ring('rs', d.s, 56, reducedMotion ? 0 : 100 / 60000));
    }
  };

  /* ── render, ui and the loop ─────────────────────────────────────── */

  var view = null;
  var shownDesign = null;
  var active = null;  // the active face section with its text nodes by class

  function isDesign() {
    return /^[dp]:/.test(S.t);
  }

  function collect(section) {
    var lists = {};
    ['H', 'M', 'S', 'AP', 'D'].forEach(function (cls) { lists[cls] = $$('.' + cls, section); });
    return { section: section, lists: lists };
  }

  function render(c) {
    var t = VTF.timeTexts(c.h, c.m, c.s, S.h24);
    if (isDesign()) {
      if (view) view.set({ h24: S.h24, tz: S.tz, locale: loc });
      return;
    }
    if (!active) return;
    var texts = {
      H: S.t === 'swiss' ? t.H2 : t.H, M: t.M, S: t.S,
      AP: S.h24 ? '' : dayPeriod(c),
      D: formatted(c.d, { weekday: 'long', month: 'long', day: 'numeric' })
    };
    Object.keys(texts).forEach(function (cls) {
      active.lists[cls].forEach(function (node) { setText(node, texts[cls]); });
    });
    if (PER_SECOND[S.t]) PER_SECOND[S.t](c, t);
  }

  // Draws what changed; returns when the face next changes: the next second, or sooner for a sweeping part.
  var lastSecond = null;
  function tick() {
    var d = new Date();
    var wall = d.getTime();
    var second = Math.floor(wall / 1000);
    var due = (second + 1) * 1000;
    var moving = !!PER_FRAME[S.t];
    if (moving || second !== lastSecond) {
      var c = clockAt(d);
      if (moving) due = Math.min(due, PER_FRAME[S.t](c, wall));
      if (second !== lastSecond) {
        lastSecond = second;
        render(c);
      }
    }
    return due;
  }
  var loop = root.VTL.loop(tick, { show: function () { lastSecond = null; } });

  function writeBarLabels() {
    var ui = tableOf(S.lang).ui || {};
    setText($('#bname'), isDesign() ? (view && view.design && view.design.name) || '' : ui[S.t] || S.t);
    setText($('#b24'), S.h24 ? '24H' : '12H');
    setText($('#bsec'), ui.sec || 'Seconds');
    setText($('#bdate'), ui.date || 'Date');
    setText($('#btz'), S.tz ? VTF.cityOf(S.tz) : ui.tz || 'Time zone');
    setText($('#blang'), tableOf(S.lang).n || S.lang);
    setText($('#bshare'), ui.share || 'Share');
    setText($('#bset'), ui.more || '…');
    setText($('#bfs'), ui.fs || 'Full screen');
    setText($('#zone'), S.tz ? VTF.cityOf(S.tz) + ' · ' + zoneOffset(S.tz) : '');
  }

  function ui() {
    html.lang = tableOf(S.lang).loc || 'en-US';
    writeBarLabels();
    html.classList.toggle('nosec', !S.sec);
    html.classList.toggle('nodate', !S.date);
    html.classList.toggle('light', VTF.LIGHT.indexOf(S.t) >= 0);
    var wanted = isDesign() ? 'design' : S.t;
    active = null;
    $$('.th', stage).forEach(function (section) {
      var on = section.dataset.t === wanted;
      section.classList.toggle('on', on);
      if (on && !isDesign()) active = collect(section);
    });
    if (isDesign()) showDesign(S.t.slice(2));
    else hideDesign();
    lastSecond = null;
    lastHands = {};
    sweptValues = {};
    skyShown = {};
    drawingPixels = null;
    loop.wake();
    root.dispatchEvent(new Event('vt:ui'));
  }

  /* ── designs ─────────────────────────────────────────────────────── */

  function designOf(id) {
    return id === '__ov' ? overlayDesign : null;
  }

  function showDesign(id) {
    var VTD = root.VTD;
    var host = $('.dhost', stage);
    if (!VTD || !host) return;
    var options = { tz: S.tz, locale: loc, h24: S.h24 };
    if (shownDesign === id && view) {
      view.set(options);
      return;
    }
    shownDesign = id;
    var design = designOf(id);
    if (shownDesign !== id) return;
    if (!design) {
      S.t = 'minimal';
      ui();
      return;
    }
    if (view) view.destroy();
    options.transparent = MODE === 'overlay' && !html.classList.contains('emb');
    view = VTD.mount(host, design, options);
  }

  function hideDesign() {
    if (view) view.destroy();
    view = null;
    shownDesign = null;
  }

  /* ── VT ───────────────────────────────────────────────────────────── */

  function computerZone() {
    try {
      return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
    } catch (e) {
      return 'UTC';
    }
  }

  var offsets = {};
  function zoneOffset(tz) {
    if (!(tz in offsets)) {
      var raw = '';
      try {
        var parts = new Intl.DateTimeFormat('en-US', { timeZone: tz, timeZoneName: 'shortOffset' }).formatToParts(new Date());
        raw = (parts.filter(function (p) { return p.type === 'timeZoneName'; })[0] || {}).value || '';
      } catch (e) {
        raw = '';
      }
      offsets[tz] = VTF.offsetText(raw);
    }
    return offsets[tz];
  }

  var toastTimer = 0;
  function toast(text) {
    var node = $('.vt-toast') || doc.body.appendChild(el('div', 'vt-toast'));
    node.textContent = String(text);
    node.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { node.hidden = true; }, 2200);
  }

  // Web controls that no desktop page calls; kept so the tools layer finds the API it expects.
  function setFace(id) {
    if (VTF.TH.indexOf(id) < 0) return;
    S.t = id;
    ui();
  }
  function stepFace(n) {
    var i = VTF.TH.indexOf(S.t);
    setFace(VTF.TH[(i + n + VTF.TH.length * 2) % VTF.TH.length]);
  }

  root.VT = Object.freeze({
    mode: MODE,
    tz: function () { return S.tz || computerZone(); },
    h24: function () { return S.h24; },
    lang: function () { return S.lang; },
    loc: function () { return loc; },
    city: VTF.cityOf,
    off: zoneOffset,
    toast: toast,
    wake: function () {},
    pickZone: function () {},
    get: function (key) { return S[key]; },
    set: function (key, value) {
      if (!(key in S) || key === 't') return;
      S[key] = value;
      ui();
    },
    face: setFace,
    step: stepFace
  });

  /* ── start ───────────────────────────────────────────────────────── */

  buildFlip();
  buildNixie();
  alarmDigits = buildSegments($('#al'));
  lcdDigits = buildSegments($('#lc'));
  buildTicks();
  buildRings();

  if (address.d !== null && root.VTD) {
    root.VTD.decode(address.d).then(function (design) {
      if (!design) return;
      overlayDesign = design;
      S.t = 'd:__ov';
      ui();
    });
  }

  if (root.ResizeObserver && stage) new root.ResizeObserver(sizeDots).observe(stage);
  root.addEventListener('resize', sizeDots);
  root.addEventListener('resize', function () { drawingPixels = null; });
  ui();
  if (doc.fonts && doc.fonts.ready) {
    doc.fonts.ready.then(function () { root.dispatchEvent(new Event('resize')); });
  }
})(window);
