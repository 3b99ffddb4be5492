"""Opens the clock-face page in the WebKitGTK engine the program ships, with the clock pinned to a
chosen local instant and, for the desktop layer, a stand-in for the program's bridge that records the
commands and lets a test send the core's events."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

# Date answers the pinned instant until a test moves it with __clock.set(ms) or __clock.local(...).
PINNED_CLOCK = r"""
(function () {
  var RealDate = Date;
  var at = %s;
  class PinnedDate extends RealDate {
    constructor(...args) { if (args.length === 0) super(at); else super(...args); }
    static now() { return at; }
  }
  window.Date = PinnedDate;
  window.__clock = {
    set: function (ms) { at = ms; },
    local: function (y, mo, d, h, mi, s) { at = new RealDate(y, mo, d, h, mi, s || 0).getTime(); return at; },
    now: function () { return at; }
  };
})();
"""

# The bridge as the desktop layer sees it: commands are recorded and `face_hello` answers __hello.
FAKE_BRIDGE = r"""
(function () {
  var calls = [];
  var handlers = {};
  function listen(event, fn) { (handlers[event] = handlers[event] || []).push(fn); return function () {}; }
  window.__hello = %s;
  window.__calls = calls;
  window.__emit = function (event, payload) {
    (handlers[event] || []).forEach(function (fn) { fn({ event: event, payload: payload }); });
  };
  window.VTN = Object.freeze({
    invoke: function (name, args) {
      calls.push([name, args]);
      if (name === 'face_hello') return window.__hello ? Promise.resolve(window.__hello) : Promise.reject('no window');
      return Promise.resolve(null);
    },
    listen: listen,
    win: Object.freeze({ listen: listen, startDragging: function () { calls.push(['drag', {}]); return Promise.resolve(); } })
  });
})();
"""

FACES = ["minimal", "flip", "analog", "aurora", "nixie", "word", "swiss", "alarm", "lcd", "dots", "sky", "rings",
         "serif"]


def face_address(face="flip", role="clock", lang="en", h24=True, sec=True, date=True, tz="", extra=""):
    flags = "&h24=%d&sec=%d&date=%d" % (h24, sec, date)
    tail = "&transparent=1" if role == "mini" else "&embed=1"
    return "face.html?role=%s&lang=%s%s&face=%s%s%s%s" % (
        role, lang, flags, face, "&tz=" + tz if tz else "", tail, extra)


# The system's reduced-motion setting as the page script reads it at load.
REDUCED_MOTION = r"""
(function () {
  var real = window.matchMedia.bind(window);
  window.matchMedia = function (query) {
    if (!/prefers-reduced-motion: *reduce/.test(query)) return real(query);
    return { matches: true, media: query, addEventListener: function () {}, removeEventListener: function () {} };
  };
})();
"""


def open_face(address, at=(2026, 0, 5, 9, 41, 27), size=(1280, 720), hello=None, transparent=False, script=""):
    """Opens `address` with the clock pinned at the local instant `at` (year, month from 0, day, hour,
    minute, second). With `hello` (a face_hello reply, or False for a failing one) the fake bridge is there;
    `script` runs before the page's own scripts too."""
    clock = PINNED_CLOCK % ("new RealDate(%d, %d, %d, %d, %d, %d).getTime()" % at)
    script = clock + script + (FAKE_BRIDGE % json.dumps(hello or None) if hello is not None else "")
    page = engine().open_app(address, size=size, transparent=transparent, start_script=script)
    page.wait_for("window.VT && document.querySelector('.th.on')")
    page.settle()
    return page


# The design engine and its catalogue, which a page of built-in faces does not load.
CATALOG_PAGE = """<!doctype html><meta charset="utf-8">
<script src="/frames.js"></script><script src="/design.js"></script><script src="/catalog.js"></script>"""


def catalog_codes(count):
    """The link codes of the first `count` catalogue designs, for a face page's address."""
    page = engine().open_app_html(CATALOG_PAGE)
    page.wait_for("window.VTC")
    codes = page.eval_async("var out = []; for (var e of VTC.LIST.slice(0, %d)) out.push(await VTD.encode(e.make()));"
                            " return out;" % count)
    page.close()
    return codes


def move_clock(page, expression):
    """Sets the pinned clock to `expression` (ms) and has the page draw at once, as it does when it is shown
    again (its loops otherwise notice a jump of the clock at their next wake, within a second)."""
    page.eval("(__clock.set(%s), document.dispatchEvent(new Event('visibilitychange')), 0)" % expression)
    page.settle()


def set_local(page, h, mi, s, y=2026, mo=0, d=5):
    """Moves the pinned clock and waits until the face has drawn that second."""
    move_clock(page, "__clock.local(%d, %d, %d, %d, %d, %d)" % (y, mo, d, h, mi, s))


def page_errors(page):
    # Requests to outside services fail offline; they surface as nameless resource errors.
    return [e for e in page.errors() if not e.startswith("error: error @ :0")]
