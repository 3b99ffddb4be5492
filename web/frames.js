/* Vellumtide page loop: the frame rules every loop of a page follows, for the built-in faces, the design
   engine's views and the desktop layer alike. A classic script that publishes one global, VTL, and
   touches no DOM while loading; a page that shows no design needs this and not the design engine. */
(function (root) {
  'use strict';

  /* Every loop of a page sleeps until its next visible change: a value that moves (an angle, a fraction)
     is written when its drawing has moved by half a device pixel, and the loop wakes then, or at the next
     second, on a timer rather than on every animation frame. While the page is hidden nothing is pending
     at all; when it shows again the loop runs at once. */

  const HALF_PIXEL = 0.5;
  const FRAME_WAIT_MS = 20;   // a change due sooner than this waits for the next animation frame
  const MS_PER_SECOND = 1000;

  // The change of a value that moves its drawing by half a device pixel, given the pixels one unit spans.
  function halfPixelStep(pixelsPerUnit) {
    return pixelsPerUnit > 0 ? HALF_PIXEL / pixelsPerUnit : Infinity;
  }

  // Whether `value` is to be written over `last` (null: never written) for a step, and the instant
  // (Date.now() time) at which a value rising by `rate` per millisecond is next due to be written.
  function sweep(last, value, step, rate, wall) {
    const write = last === null || last === undefined || Math.abs(value - last) >= step;
    const from = write ? value : last;
    const wait = rate > 0 && step < Infinity ? Math.max(0, (from + step - value) / rate) : Infinity;
    return { write: write, due: wall + wait };
  }

  function nextSecond(wall) {
    return (Math.floor(wall / MS_PER_SECOND) + 1) * MS_PER_SECOND;
  }

  function pageHidden() {
    return typeof document !== 'undefined' && document.visibilityState === 'hidden';
  }

  // Runs work(time) and again at the instant it returns (a Date.now() time; null: not until woken). The
  // time passed is the animation-frame or performance clock. `on.hide` runs when the page is hidden (to
  // stop timers of its own), `on.show` before the first work once it shows again, so that a loop can draw
  // everything anew with the current time.
  function pageLoop(work, on) {
    const hooks = on || {};
    let frame = 0;
    let timer = 0;
    let due = null;

    function cancel() {
      if (frame) root.cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
      frame = 0;
      timer = 0;
    }
    function run(time) {
      frame = 0;
      timer = 0;
      schedule(work(time));
    }
    function schedule(at) {
      cancel();
      due = at;
      if (at === null || pageHidden()) return;
      const wait = at - Date.now();
      if (wait <= FRAME_WAIT_MS) frame = root.requestAnimationFrame(run);
      else timer = setTimeout(function () { run(root.performance.now()); }, Math.min(wait, MS_PER_SECOND));
    }
    if (typeof document !== 'undefined' && document.addEventListener) {
      document.addEventListener('visibilitychange', function () {
        cancel();
        if (pageHidden()) {
          if (hooks.hide) hooks.hide();
          return;
        }
        if (hooks.show) hooks.show();
        if (due !== null) run(root.performance.now());
      });
    }
    return {
      wake: function () { schedule(0); },
      stop: function () { schedule(null); }
    };
  }

  root.VTL = Object.freeze({ loop: pageLoop, step: halfPixelStep, sweep: sweep, nextSecond: nextSecond,
                             hidden: pageHidden });
})(typeof window !== 'undefined' ? window : globalThis);
