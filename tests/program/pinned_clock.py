"""A page script that pins the page's clock to a chosen instant, from which it then runs on; it goes in
a script element before the page's own scripts."""


def pinned_clock(utc_ms):
    return r"""
(function () {
  var RealDate = Date, offset = %d - RealDate.now();
  window.Date = function (a, b, c, d, e, f, g) {
    switch (arguments.length) {
      case 0: return new RealDate(RealDate.now() + offset);
      case 1: return new RealDate(a);
      default: return new RealDate(a, b, c || 1, d || 0, e || 0, f || 0, g || 0);
    }
  };
  Date.prototype = RealDate.prototype;
  Date.UTC = RealDate.UTC;
  Date.parse = RealDate.parse;
  Date.now = function () { return RealDate.now() + offset; };
})();
""" % utc_ms
