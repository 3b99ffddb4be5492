// The page's side of the bridge: the frozen global VTN, present only in the program's own pages.
(function () {
  'use strict';
  if (window.VTN) return;

  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();

  window.addEventListener('vt-reply', function (e) {
    var r = JSON.parse(e.detail);
    var call = pending.get(r.id);
    if (!call) return;
    pending.delete(r.id);
    if (r.ok) call.resolve(r.value);
    else call.reject(typeof r.value === 'string' ? r.value : String(r.value));
  });

  window.addEventListener('vt-event', function (e) {
    var m = JSON.parse(e.detail);
    var set = listeners.get(m.event);
    if (!set) return;
    Array.from(set).forEach(function (handler) {
      try {
        handler({ event: m.event, payload: m.payload });
      } catch (err) {
        // One failing handler must not keep the event from the others.
        setTimeout(function () { throw err; });
      }
    });
  });

  function send(op, name, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var text;
      try {
        text = JSON.stringify({ id: id, op: op, name: String(name), args: args === undefined ? {} : args });
      } catch (err) {
        reject(String(err && err.message || err));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      window.dispatchEvent(new CustomEvent('vt-invoke', { detail: text }));
    });
  }

  function listen(event, handler) {
    var name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    var entry = function (e) { handler(e); };
    listeners.get(name).add(entry);
    return function unlisten() {
      var set = listeners.get(name);
      if (set) set.delete(entry);
    };
  }

  function windowOp(name) {
    return function () { return send('win', name, {}); };
  }

  var win = Object.freeze({
    listen: listen,
    minimize: windowOp('minimize'),
    toggleMaximize: windowOp('toggleMaximize'),
    close: windowOp('close'),
    startDragging: windowOp('startDragging')
  });

  var INTERACTIVE = 'a, button, input, select, textarea, label, summary, option, [contenteditable=""], ' +
    '[contenteditable="true"], [role="button"], [role="link"], [role="checkbox"], [role="slider"], [tabindex]';

  // Drag regions: a primary press on a non-interactive part moves the window; a double click maximizes.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    var region = e.target.closest('[data-drag-region]');
    if (!region) return;
    var interactive = e.target.closest(INTERACTIVE);
    if (interactive && interactive !== region && region.contains(interactive)) return;
    e.preventDefault();
    if (e.detail === 2) win.toggleMaximize();
    else if (e.detail === 1) win.startDragging();
  }, true);

  var VTN = Object.freeze({
    invoke: function (name, args) { return send('invoke', name, args); },
    listen: listen,
    win: win,
    openUrl: function (url) { return send('open', 'url', { url: String(url) }); }
  });
  Object.defineProperty(window, 'VTN', { value: VTN, writable: false, configurable: false, enumerable: false });
})();
