/* Vellumtide desktop layer: the page texts for the language the address names, from its ready-built table
   (English and that language, the others reading English) in place of every language's tables, which take
   several times as long to load and run before the face can first be drawn. The core gives each face
   window its language in the address and loads the page again when it changes. */
(function (root) {
  'use strict';
  // The files under /l/, as tools/i18n/build-i18n.js writes them.
  var BUNDLES = ['en', 'ko', 'ja', 'zh', 'zh-tw', 'es', 'fr', 'de', 'pt', 'it', 'ru', 'vi', 'id'];
  var asked = String(new URLSearchParams(root.location.search).get('lang') || '').toLowerCase();
  var file = BUNDLES.indexOf(asked) >= 0 ? asked : 'en';
  // Written into the parser, so it runs in its place among the page's scripts, before those that read it.
  root.document.write('<script src="/l/' + file + '.js"></script>');
})(window);
