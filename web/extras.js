/* Vellumtide tools layer of the clock page: city chips and a plain or focus timer with a pill and a large
   view, set up from the page address (`cities`, `timer`, `pomo`, `big`) or through VTX. Nothing is read
   from or written to storage in overlay mode; with the address the program builds it stays empty. */
(function (root) {
  'use strict';
  var VT = root.VT;
  var doc = root.document;
  var stage = doc && doc.getElementById('stage');
  if (!VT || !stage || (VT.mode !== 'clock' && VT.mode !== 'overlay')) return;

  var I18N = root.I18N || {};
  var query = new URLSearchParams(root.location.search);

  function text(key) {
    var table = (I18N[VT.lang()] && I18N[VT.lang()].x) || (I18N.en && I18N.en.x) || {};
    return table[key] || key;
  }
  function pad2(n) {
    return (n < 10 ? '0' : '') + n;
  }
  function el(tag, className, id) {
    var node = doc.createElement(tag);
    if (className) node.className = className;
    if (id) node.id = id;
    return node;
  }

  /* ── state ───────────────────────────────────────────────────────── */

  var X = { cities: [], tm: { kind: 'pomo', work: 25, brk: 5, min: 10, big: false }, run: null };

  function readOverlay() {
    var big = query.get('big') === '1';
    var pomo = /^(\d{1,3})-(\d{1,3})$/.exec(query.get('pomo') || '');
    var minutes = parseFloat(query.get('timer') || '');
    if (pomo) {
      X.tm = { kind: 'pomo', work: Number(pomo[1]), brk: Number(pomo[2]), min: 10, big: big };
      start();
    } else if (isFinite(minutes) && minutes > 0) {
      X.tm = { kind: 'timer', work: 25, brk: 5, min: minutes, big: big };
      start();
    }
    X.cities = (query.get('cities') || '').split(',').filter(function (tz) {
      return tz && root.VTF && root.VTF.zoneAccepted(tz);
    }).slice(0, 4);
  }

  // A phase of 0 minutes or less lasts one, as in the program's own timer: a focus timer whose two phases
  // ended as they began would finish one phase after the other for ever.
  function phase(name, minutes, round) {
    var ms = (minutes > 0 ? minutes : 1) * 60000;
    return { phase: name, end: Date.now() + ms, total: ms, round: round, paused: null };
  }

  function start() {
    X.run = phase('work', X.tm.kind === 'pomo' ? X.tm.work : X.tm.min, 1);
  }

  /* ── markup ──────────────────────────────────────────────────────── */

  var layer = el('div', 'xl', 'xl');
  var top = layer.appendChild(el('div', 'xtop'));
  var chips = top.appendChild(el('div', 'xcities', 'xcities'));
  var pill = top.appendChild(el('div', 'xpill', 'xpill'));
  var pillDot = pill.appendChild(el('i', 'xdot'));
  var pillLabel = pill.appendChild(el('span', 'xpl'));
  var pillTime = pill.appendChild(el('b', 'xpt'));
  var big = layer.appendChild(el('div', 'xbig', 'xbig'));
  var bigLabel = big.appendChild(el('div', 'xbk', 'xbk'));
  var bigTime = big.appendChild(el('div', 'xbt', 'xbt'));
  var bigBar = big.appendChild(el('div', 'xbar')).appendChild(el('i', '', 'xbb'));
  var bigNow = big.appendChild(el('div', 'xbn', 'xbn'));
  var bottom = layer.appendChild(el('div', 'xbot', 'xbot'));
  var glow = layer.appendChild(el('div', 'xglow', 'xglow'));
  pill.hidden = true;
  big.hidden = true;
  stage.appendChild(layer);

  /* ── city chips ──────────────────────────────────────────────────── */

  function wallClock(tz, d) {
    var out = { h: 0, m: 0 };
    new Intl.DateTimeFormat('en-US', { timeZone: tz, hourCycle: 'h23', hour: 'numeric', minute: 'numeric' })
      .formatToParts(d).forEach(function (p) {
        if (p.type === 'hour') out.h = Number(p.value) % 24;
        if (p.type === 'minute') out.m = Number(p.value);
      });
    return out;
  }

  function offsetMinutes(tz, d) {
    var parts = {};
    new Intl.DateTimeFormat('en-US', {
      timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric',
      minute: 'numeric'
    }).formatToParts(d).forEach(function (p) { parts[p.type] = Number(p.value); });
    var asUTC = Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour % 24, parts.minute);
    return Math.round((asUTC - Math.floor(d.getTime() / 60000) * 60000) / 60000);
  }

  // The difference between two zones in hours, rounded to the half hour: "±0", "+9h", "-4h", "+5.5h".
  function difference(minutes) {
    var hours = Math.round(minutes / 30) / 2;
    return hours === 0 ? '±0' : (hours > 0 ? '+' : '') + hours + 'h';
  }

  function chipTime(c) {
    if (VT.h24()) return [pad2(c.h) + ':' + pad2(c.m), ''];
    return [(c.h % 12 || 12) + ':' + pad2(c.m), c.h < 12 ? 'AM' : 'PM'];
  }

  function drawCities() {
    chips.hidden = !X.cities.length;
    chips.textContent = '';
    var d = new Date();
    var shown = offsetMinutes(VT.tz(), d);
    X.cities.forEach(function (tz) {
      var chip = chips.appendChild(el('div', 'xchip'));
      var time = chipTime(wallClock(tz, d));
      chip.appendChild(el('span', 'xcn')).textContent = VT.city(tz);
      var t = chip.appendChild(el('b', 'xct'));
      t.textContent = time[0];
      if (time[1]) t.appendChild(el('small')).textContent = time[1];
      chip.appendChild(el('span', 'xcd')).textContent = difference(offsetMinutes(tz, d) - shown);
    });
  }

  // The bottom widget row shows only with widgets in it, and then the faces keep clear of it.
  function drawWidgets() {
    bottom.hidden = !bottom.childElementCount;
    stage.classList.toggle('xpad', !bottom.hidden);
  }

  /* ── timer ───────────────────────────────────────────────────────── */

  function remaining(run) {
    return run.paused !== null ? run.paused : run.end - Date.now();
  }

  function clockText(ms) {
    var s = Math.ceil(Math.max(0, ms) / 1000);
    var h = Math.floor(s / 3600);
    return (h ? h + ':' : '') + pad2(Math.floor(s / 60) % 60) + ':' + pad2(s % 60);
  }

  function timerLabel(run) {
    if (X.tm.kind !== 'pomo') return text('timer');
    return run.phase === 'work' ? text('focus') : text('brk');
  }

  function tickTimer() {
    var run = X.run;
    if (!run) {
      pill.hidden = true;
      big.hidden = true;
      layer.classList.remove('bigon');
      return;
    }
    var left = remaining(run);
    if (left <= 0 && run.paused === null) {
      finish();
      return;
    }
    var progress = Math.min(1, Math.max(0, 1 - left / run.total));
    var brk = X.tm.kind === 'pomo' && run.phase !== 'work';
    var label = timerLabel(run);
    pill.hidden = X.tm.big;
    pill.className = 'xpill' + (brk ? ' brk' : '') + (run.paused !== null ? ' ps' : '');
    pill.style.setProperty('--p', (progress * 100).toFixed(1) + '%');
    pillLabel.textContent = label + (X.tm.kind === 'pomo' ? ' ' + run.round : '');
    pillTime.textContent = clockText(left);
    big.hidden = !X.tm.big;
    layer.classList.toggle('bigon', X.tm.big);
    if (!X.tm.big) return;
    big.classList.toggle('brk', brk);
    bigLabel.textContent = label + (X.tm.kind === 'pomo' ? ' · ' + text('rounds') + ' ' + run.round : '');
    bigTime.textContent = clockText(left);
    bigBar.style.width = (progress * 100).toFixed(2) + '%';
    var now = wallClock(VT.tz(), new Date());
    bigNow.textContent = chipTime(now).join(' ').trim();
  }

  // A window sounds its timer's end only once a press there has woken its sound: a clock nobody touched, a
  // dragged mini clock's neighbours and a screen saver stay silent. The sound opens its audio only to play.
  var soundAwake = false;
  function wakeSound() { soundAwake = true; }

  function signal() {
    if (soundAwake && root.VTS) root.VTS.play([[784, 0, 0.5, 0.2], [784, 0.25, 0.5, 0.2], [1046, 0.5, 0.5, 0.2]]);
  }

  function glowOnce(kind) {
    glow.className = 'xglow';
    void glow.offsetWidth;  // restarts the glow
    glow.className = 'xglow ' + kind;
  }

  function finish() {
    var run = X.run;
    signal();
    glowOnce('done');
    VT.toast(text('timeUp'));
    if (X.tm.kind !== 'pomo') {
      X.run = null;
    } else if (run.phase === 'work') {
      X.run = phase('brk', X.tm.brk, run.round);
    } else {
      X.run = phase('work', X.tm.work, run.round + 1);
    }
    tickTimer();
  }

  /* ── loop and API ────────────────────────────────────────────────── */

  // Runs once a second, at the second's start, and not at all while the page is hidden.
  var lastSecond = null;
  function frame() {
    var second = Math.floor(Date.now() / 1000);
    if (second !== lastSecond) {
      lastSecond = second;
      tickTimer();
      if (second % 5 === 0) drawCities();
    }
    return (second + 1) * 1000;
  }

  root.VTX = Object.freeze({
    timer: function (kind, minutes) {
      if (kind === 'pomo') {
        X.tm.kind = 'pomo';
        if (minutes) X.tm.work = minutes;
      } else {
        X.tm.kind = 'timer';
        X.tm.min = minutes || 10;
      }
      start();
      tickTimer();
    },
    pause: function () {
      var run = X.run;
      if (!run) return;
      if (run.paused === null) run.paused = Math.max(0, run.end - Date.now());
      else {
        run.end = Date.now() + run.paused;
        run.paused = null;
      }
      tickTimer();
    },
    stop: function () {
      X.run = null;
      tickTimer();
    },
    state: function () {
      var run = X.run;
      return run ? { kind: X.tm.kind, phase: run.phase, end: run.end, paused: run.paused !== null } : null;
    }
  });

  doc.addEventListener('pointerdown', wakeSound, true);
  doc.addEventListener('keydown', wakeSound, true);
  root.addEventListener('vt:ui', function () {
    drawCities();
    drawWidgets();
    tickTimer();
  });
  readOverlay();
  drawCities();
  drawWidgets();
  tickTimer();
  root.VTL.loop(frame, { show: function () { lastSecond = null; } }).wake();
})(window);
