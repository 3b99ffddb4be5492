// Runs in the isolated world "vtbridge" of the program's own pages, the only world that can reach the
// native message handler. It relays calls from the page's VTN object to the core and answers back, and
// hands events from the core to the page. Only strings cross between the worlds.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.vt;

  function answer(id, ok, value) {
    var text = JSON.stringify({ id: id, ok: ok, value: value === undefined ? null : value });
    window.dispatchEvent(new CustomEvent('vt-reply', { detail: text }));
  }

  window.addEventListener('vt-invoke', function (e) {
    if (typeof e.detail !== 'string') return;
    var call;
    try {
      call = JSON.parse(e.detail);
    } catch (err) {
      return;
    }
    handler.postMessage(call).then(
      function (text) {
        // The core answers with JSON text so that objects keep their member order.
        var r = JSON.parse(text);
        answer(call.id, !!r.ok, r.ok ? r.value : String(r.error));
      },
      function (err) {
        answer(call.id, false, String((err && err.message) || err));
      }
    );
  });

  window.__vtRelay = Object.freeze({
    emit: function (text) {
      window.dispatchEvent(new CustomEvent('vt-event', { detail: text }));
    }
  });
})();
