/* Vellumtide short sounds: sine tones synthesised with Web Audio, for the clock page's timer and the main
   window's chime and ring. The engine lists every page holding an audio context on the session bus as a
   media player (MPRIS) and offers no way to turn that off, so a context lives only while tones play and is
   closed soon after: a quiet clock is no media player. */
(function (root) {
  'use strict';
  var Context = root.AudioContext || root.webkitAudioContext;
  // Longer than the gap between a repeating ring's beeps (one every 1.4 s): a ring keeps one context.
  var LINGER_MS = 1000;
  var ctx = null;
  var closeTimer = 0;
  var quietAt = 0;  // performance.now() once the last tone started has ended

  function close() {
    clearTimeout(closeTimer);
    var done = ctx;
    ctx = null;
    quietAt = 0;
    if (done) done.close().catch(function () { /* closed already */ });
  }

  // One tone, fading in and out; its end in seconds from `now`.
  function tone(now, freq, at, length, volume) {
    var start = now + at, end = start + length;
    var osc = ctx.createOscillator(), gain = ctx.createGain();
    osc.type = 'sine';
    osc.frequency.value = freq;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(volume, start + 0.02);
    gain.gain.exponentialRampToValueAtTime(0.0001, end);
    osc.connect(gain).connect(ctx.destination);
    osc.start(start);
    osc.stop(end + 0.05);
    return at + length + 0.05;
  }

  // tones: [frequency in Hz, start in s from now, length in s, volume 0–1] each. A page without sound stays
  // silent.
  function play(tones) {
    if (!Context) return;
    try {
      if (!ctx) ctx = new Context();
      var now = ctx.currentTime;
      var last = tones.reduce(function (end, t) { return Math.max(end, tone(now, t[0], t[1], t[2], t[3])); }, 0);
      quietAt = Math.max(quietAt, performance.now() + last * 1000);
      clearTimeout(closeTimer);
      closeTimer = setTimeout(close, quietAt - performance.now() + LINGER_MS);
    } catch (e) {
      close();
    }
  }

  root.VTS = Object.freeze({ play: play });
})(window);
