/* Vellumtide desktop layer, first part: runs before the clock page's script. It marks the window's role
   on the root element and keeps the page away from the product server's paths, which have no server
   behind them inside the program. */
(function (root) {
  'use strict';
  var ROLES = ['clock', 'wall', 'saver', 'mini'];
  var asked = new URLSearchParams(root.location.search).get('role');
  // Only a known role reaches the class list: a crafted one (spaces, markup) would stop this script.
  var role = ROLES.indexOf(asked) >= 0 ? asked : 'clock';
  var html = root.document.documentElement;
  html.dataset.role = role;
  html.classList.add('desk', 'desk-' + role);

  var pageFetch = root.fetch;
  if (typeof pageFetch !== 'function') return;
  root.fetch = function (input, init) {
    var address = input && typeof input === 'object' && 'url' in input ? input.url : String(input);
    if (address.indexOf('/api/') === 0) return Promise.reject(new Error('offline'));
    return pageFetch.call(root, input, init);
  };
})(window);
