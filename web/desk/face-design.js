/* Vellumtide desktop layer: the design engine for a designed face only. A built-in face draws with the
   page loop alone (`/frames.js`); loading and running the engine (about 100 KB) held back every face's
   first paint. The core names a designed face in the address (`d`) and loads the page again when the
   face changes. */
(function (root) {
  'use strict';
  if (!new URLSearchParams(root.location.search).has('d')) return;
  // Written into the parser, so it runs in its place among the page's scripts, before the clock page's.
  root.document.write('<script src="/design.js"></script>');
})(window);
