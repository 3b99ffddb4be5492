/* Vellumtide desktop layer: runs last, only in a top-level window of the program. It adds the timer pill,
   the widget box, the off and dim layer and the ring flash over the face, keeps them current from the
   core's "face" and "desk" events, and gives each window role its behaviour. */
(function (root) {
  'use strict';

  var CORNERS = ['tl', 'tr', 'bl', 'br'];
  var LABELS = {
    en: { brk: 'Break', focus: 'Focus ', timer: 'Timer' },
    ko: { brk: '휴식', focus: '집중 ', timer: '타이머' }
  };

  function pad2(n) {
    return (n < 10 ? '0' : '') + n;
  }

  // Remaining time as m:ss, or h:mm:ss from one hour; anything not a finite number reads as nothing left.
  function mmss(ms) {
    var s = Math.ceil(Math.max(0, Number.isFinite(ms) ? ms : 0) / 1000);
    var h = Math.floor(s / 3600);
    var m = Math.floor(s / 60) % 60;
    var x = s % 60;
    return h > 0 ? h + ':' + pad2(m) + ':' + pad2(x) : pad2(m) + ':' + pad2(x);
  }

  function bytes(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return '—';
    var units = ['B', 'KB', 'MB', 'GB', 'TB'];
    var u = 0;
    while (v >= 1024 && u < units.length - 1) {
      v /= 1024;
      u++;
    }
    return (v >= 100 || u === 0 ? String(Math.round(v)) : v.toFixed(1)) + units[u];
  }

  // What the pill shows for a timer at a moment: its class, time and label.
  function pill(timer, nowMs, lang) {
    var left = timer.paused ? timer.left : timer.end - nowMs;
    var brk = timer.kind === 'pomo' && timer.phase !== 'work';
    var texts = LABELS[lang === 'ko' ? 'ko' : 'en'];
    var label = timer.kind === 'pomo' ? (brk ? texts.brk : texts.focus + timer.round) : texts.timer;
    return { cls: 'on' + (brk ? ' brk' : '') + (timer.paused ? ' paused' : ''), time: mmss(left), label: label };
  }

  function isNumber(v) {
    return typeof v === 'number' && Number.isFinite(v);
  }

  // The items of the system row, each a label and its value, in the order the box shows them.
  function systemItems(w, sys) {
    var items = [];
    if (w.cpu) items.push(['CPU', Math.round(isNumber(sys.cpu) ? sys.cpu : 0) + '%']);
    if (w.mem) items.push(['RAM', bytes(sys.mem) + ' / ' + bytes(sys.memTotal)]);
    if (w.net) items.push(['NET', '↓' + bytes(sys.rx) + '/s ↑' + bytes(sys.tx) + '/s']);
    if (w.battery && isNumber(sys.bat)) items.push([sys.charging ? '⚡' : 'BAT', Math.round(sys.bat) + '%']);
    if (w.temp && isNumber(sys.temp)) items.push(['TEMP', Math.round(sys.temp) + '°C']);
    return items;
  }

  function cornerOf(w) {
    return CORNERS.indexOf(w.corner) >= 0 ? w.corner : 'bl';
  }

  if (root.__vtDeskHooks) {
    Object.assign(root.__vtDeskHooks, { mmss: mmss, bytes: bytes, pill: pill, systemItems: systemItems,
                                        cornerOf: cornerOf });
  }

  var VTN = root.VTN;
  var doc = root.document;
  if (!doc || !VTN || !VTN.win || root.top !== root.self) return;

  var html = doc.documentElement;
  var role = html.dataset.role || 'clock';
  var state = { widgets: null, shown: false, lang: 'en', timer: null, sys: null, media: null };

  function el(tag, className, text) {
    var node = doc.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  var layer = el('div');
  layer.id = 'dk';
  var timerPill = layer.appendChild(el('div'));
  timerPill.id = 'dk-timer';
  timerPill.appendChild(el('i', 'dot'));
  var timerTime = timerPill.appendChild(el('span', 't'));
  var timerLabel = timerPill.appendChild(el('small', 'l'));
  var box = layer.appendChild(el('div'));
  box.id = 'dk-w';
  layer.appendChild(el('div')).id = 'dk-off';
  var flashLayer = layer.appendChild(el('div'));
  flashLayer.id = 'dk-flash';
  doc.body.appendChild(layer);

  function drawTimer() {
    if (!state.timer || role === 'mini') {
      timerPill.className = '';
      return;
    }
    var shown = pill(state.timer, Date.now(), state.lang);
    timerPill.className = shown.cls;
    if (timerTime.textContent !== shown.time) timerTime.textContent = shown.time;
    if (timerLabel.textContent !== shown.label) timerLabel.textContent = shown.label;
  }

  // Titles and artists come from any player: they go in as text, never as markup.
  function mediaLine(now) {
    var line = el('div', 'dk-np');
    var eq = line.appendChild(el('span', 'dk-eq'));
    for (var i = 0; i < 3; i++) eq.appendChild(el('i'));
    var title = line.appendChild(el('span', 'dk-tt', String(now.title || '')));
    if (now.artist) {
      title.appendChild(doc.createTextNode(' '));
      title.appendChild(el('small', '', String(now.artist)));
    }
    return line;
  }

  function systemRow(items) {
    var row = el('div', 'dk-sys');
    items.forEach(function (item) {
      var cell = row.appendChild(el('span'));
      cell.appendChild(el('b', '', item[0]));
      cell.appendChild(doc.createTextNode(item[1]));
    });
    return row;
  }

  function drawW() {
    var w = state.widgets;
    if (!w || !state.shown || (!w.sys && !w.media)) {
      box.className = '';
      box.textContent = '';
      return;
    }
    var lines = [];
    if (w.media && state.media) lines.push(mediaLine(state.media));
    if (w.sys && state.sys) {
      var items = systemItems(w, state.sys);
      if (items.length) lines.push(systemRow(items));
    }
    box.textContent = '';
    lines.forEach(function (line) { box.appendChild(line); });
    box.className = lines.length ? 'on ' + cornerOf(w) : '';
  }

  function apply(p) {
    if (!p || typeof p !== 'object') return;
    if (typeof p.lang === 'string' && p.lang) state.lang = p.lang;
    html.classList.toggle('dk-off', p.off === true);
    html.classList.toggle('dk-dim', p.dim === true);
    if (p.widgets && typeof p.widgets === 'object') state.widgets = p.widgets;
    if (typeof p.showWidgets === 'boolean') state.shown = p.showWidgets;
    if (role === 'mini') doc.body.style.opacity = isNumber(p.opacity) ? String(p.opacity) : '';
    if ('timer' in p) state.timer = p.timer && typeof p.timer === 'object' ? p.timer : null;
    drawW();
    drawTimer();
    pillLoop.wake();
  }

  function flash() {
    flashLayer.classList.remove('on');
    void flashLayer.offsetWidth;  // restarts the animation when a ring arrives during a flash
    flashLayer.classList.add('on');
  }

  function onDesk(e) {
    var p = e && e.payload;
    if (!p || typeof p !== 'object') return;
    if (p.t === 'state') {
      state.timer = p.timer && typeof p.timer === 'object' ? p.timer : null;
      drawTimer();
      pillLoop.wake();
    } else if (p.t === 'sys') {
      state.sys = p;
      drawW();
    } else if (p.t === 'media') {
      state.media = p.now && typeof p.now === 'object' ? p.now : null;
      drawW();
    } else if (p.t === 'ring' && role !== 'mini') {
      flash();
    }
  }

  // The pill counts while a timer runs; with none, or while the page is hidden, nothing ticks.
  var pillLoop = root.VTL.loop(function () {
    drawTimer();
    return state.timer && role !== 'mini' ? Date.now() + 250 : null;
  });
  pillLoop.wake();
  VTN.listen('desk', onDesk);
  VTN.win.listen('face', function (e) { apply(e && e.payload); });
  // The mini clock stays clear until its opacity is known, rather than showing once opaque.
  if (role === 'mini') doc.body.style.opacity = '0';
  VTN.invoke('face_hello', {}).then(apply, function () { apply({}); });

  var idleTimer = 0;
  doc.addEventListener('mousemove', function () {
    html.classList.remove('dk-idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function () { html.classList.add('dk-idle'); }, 3000);
  });
  doc.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  function act(name) {
    VTN.invoke('act', { name: name }).catch(function () {});
  }

  if (role === 'mini') {
    doc.addEventListener('mousedown', function (e) {
      if (e.button === 0 && e.detail === 1) VTN.win.startDragging().catch(function () {});
    });
    doc.addEventListener('dblclick', function () { act('open'); });
  } else if (role === 'saver') {
    doc.addEventListener('keydown', function () { act('saver_off'); });
    doc.addEventListener('mousedown', function () { act('saver_off'); });
  }
})(typeof window !== 'undefined' ? window : globalThis);
