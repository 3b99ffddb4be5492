/* Vellumtide design engine: the design model, link codes, fonts, renderer, widgets and particles.
   A classic script that publishes one global, VTD; it touches no DOM while loading. */
(function (root) {
  'use strict';
  var api = {};

  /* ── model and validation ─────────────────────────────────────────── */

  /* ── link codes and local data ────────────────────────────────────── */

  /* ── fonts and images ─────────────────────────────────────────────── */

  /* ── renderer ─────────────────────────────────────────────────────── */

  /* ── widgets ──────────────────────────────────────────────────────── */

  /* ── particles ────────────────────────────────────────────────────── */

  root.VTD = Object.freeze(api);
})(typeof window !== 'undefined' ? window : globalThis);
