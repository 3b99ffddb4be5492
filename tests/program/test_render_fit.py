"""Widget cards in the real engine: every kind and variant, with its longest content, keeps that content
inside the card's padding at small, start and large element sizes, while content that fits keeps its
nominal size. Contact sheets go to tests/out/."""
import json
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402
from pinned_clock import pinned_clock  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

# Wednesday 24 September 2025, 23:58:58 UTC: long month and weekday names, and 11:58 AM in Auckland.
PINNED_CLOCK = pinned_clock(1758758338000)

SHEET = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;background:#1c1c20;font:11px sans-serif;color:#ddd}
#sheet{display:grid;grid-template-columns:repeat(%(cols)d,%(cell)dpx);gap:2px;padding:2px}
.cell{position:relative;width:%(cell)dpx;height:%(cell)dpx;background:#34343a}
.cap{position:absolute;left:0;top:0;z-index:5;padding:1px 4px;background:rgba(0,0,0,.6)}
</style></head><body><div id="sheet"></div>
<script>%(clock)s</script>
<script src="/frames.js"></script><script src="/design.js"></script>
<script>
// The weather services answer from here: Tokyo has a one-figure temperature, elsewhere the figures are
// the widest ones.
window.fetch = function (url) {
  var f = url.indexOf('fahrenheit') >= 0, tokyo = url.indexOf('Tokyo') >= 0 || url.indexOf('latitude=35.68') >= 0;
  var t = tokyo ? 8.4 : f ? 104.2 : -23.4;
  var body = url.indexOf('/v1/search') >= 0
    ? { results: [tokyo ? { latitude: 35.68, longitude: 139.69 } : { latitude: -34.6, longitude: -58.4 }] }
    : { current: { temperature_2m: t, weather_code: 0, is_day: 1 },
        daily: { temperature_2m_max: [f ? 108 : -18], temperature_2m_min: [f ? 99 : -29] } };
  return Promise.resolve({ ok: true, status: 200, json: function () { return Promise.resolve(body); } });
};
localStorage.setItem('vellumtide-x', JSON.stringify({
  todo: 'water the plants on the balcony\\npost the letter\\nstretch', done: ['post the letter'] }));
window.cases = %(cases)s;
window.views = cases.map(function (c) {
  var cell = document.createElement('div');
  cell.className = 'cell';
  var cap = document.createElement('div');
  cap.className = 'cap';
  cap.textContent = c.name;
  cell.appendChild(cap);
  document.getElementById('sheet').appendChild(cell);
  var el = Object.assign({ id: 'w', type: 'widget', x: 50, y: 55, s: %(size)s }, c.el);
  return VTD.mount(cell, { els: [el] },
                   { locale: c.locale || 'en-US', tz: c.tz || 'America/Argentina/Buenos_Aires', h24: c.h24 });
});
</script></body></html>"""

# How far, in pixels, anything in a card reaches past the card's padding box on any side. Text is measured
# by its own boxes, so text that runs out of a box that is too narrow counts as well; a box that clips its
# content is measured as a whole.
MEASURE = """
  return views.map(function (v) {
    var card = v.root.querySelector('.wgt'), cs = getComputedStyle(card), r = card.getBoundingClientRect();
    var inner = { left: r.left + parseFloat(cs.borderLeftWidth) + parseFloat(cs.paddingLeft),
                  right: r.right - parseFloat(cs.borderRightWidth) - parseFloat(cs.paddingRight),
                  top: r.top + parseFloat(cs.borderTopWidth) + parseFloat(cs.paddingTop),
                  bottom: r.bottom - parseFloat(cs.borderBottomWidth) - parseFloat(cs.paddingBottom) };
    var worst = 0, what = '';
    function check(rect, label) {
      if (!rect.width && !rect.height) return;
      var out = Math.max(inner.left - rect.left, rect.right - inner.right,
                         inner.top - rect.top, rect.bottom - inner.bottom);
      if (out > worst) { worst = out; what = label; }
    }
    function visit(node) {
      Array.prototype.forEach.call(node.childNodes, function (child) {
        if (child.nodeType === 3) {
          var range = document.createRange();
          range.selectNodeContents(child);
          // Across only: a line's text box may reach a little above and below a tight line height.
          Array.prototype.forEach.call(range.getClientRects(), function (rect) {
            check({ left: rect.left, right: rect.right, top: inner.top, bottom: inner.top, width: rect.width },
                  child.textContent);
          });
        } else if (child.nodeType === 1) {
          var html = child.namespaceURI === 'http://www.w3.org/1999/xhtml';
          check(child.getBoundingClientRect(), html ? child.className : 'svg');
          if (html && getComputedStyle(child).overflow === 'visible') visit(child);
        }
      });
    }
    visit(card);
    return { over: Math.round(worst * 10) / 10, what: what, width: Math.round(r.width), text: card.textContent };
  });
"""

# Each kind and variant with content that is as wide as it gets in use: long month and weekday names,
# three-figure and negative temperatures, four-figure countdowns, 12-hour city times, spaced capitals.
CASES = [
    {"name": "weather card", "el": {"kind": "weather", "v": "card", "unit": "c"}},
    {"name": "weather card °F", "el": {"kind": "weather", "v": "card", "unit": "f", "label": "Buenos Aires"}},
    {"name": "weather big", "el": {"kind": "weather", "v": "big", "unit": "c"}},
    {"name": "weather big °F", "el": {"kind": "weather", "v": "big", "unit": "f"}},
    {"name": "weather line", "el": {"kind": "weather", "v": "line", "unit": "c"}},
    {"name": "weather line °F", "el": {"kind": "weather", "v": "line", "unit": "f"}},
    {"name": "weather icon", "el": {"kind": "weather", "v": "icon"}},
    {"name": "weather icon, no data", "el": {"kind": "weather", "v": "icon"}, "tz": "Etc/GMT+5"},
    {"name": "weather big, no data", "el": {"kind": "weather", "v": "big"}, "tz": "Etc/GMT+5"},
    {"name": "calendar month", "el": {"kind": "cal", "v": "month"}},
    {"name": "calendar month de", "el": {"kind": "cal", "v": "month", "wk": "mon"}, "locale": "de-DE"},
    {"name": "calendar month, spaced", "el": {"kind": "cal", "v": "month", "ls": 0.3, "up": True}},
    {"name": "calendar week", "el": {"kind": "cal", "v": "week"}},
    {"name": "calendar week, spaced", "el": {"kind": "cal", "v": "week", "ls": 0.3, "up": True}},
    {"name": "calendar week ko", "el": {"kind": "cal", "v": "week", "wk": "mon"}, "locale": "ko-KR"},
    {"name": "calendar date", "el": {"kind": "cal", "v": "date"}},
    {"name": "calendar date fr", "el": {"kind": "cal", "v": "date"}, "locale": "fr-FR"},
    {"name": "to-do check", "el": {"kind": "todo", "v": "check", "label": "Today"}},
    {"name": "to-do list", "el": {"kind": "todo", "v": "list"}},
    {"name": "to-do one", "el": {"kind": "todo", "v": "one"}},
    {"name": "city card", "el": {"kind": "city", "v": "card", "tz": "Pacific/Auckland"}, "h24": False},
    {"name": "city card 24h", "el": {"kind": "city", "v": "card", "tz": "Pacific/Auckland"}, "h24": True},
    {"name": "city line", "el": {"kind": "city", "v": "line", "tz": "Pacific/Auckland"}, "h24": False},
    {"name": "city analog", "el": {"kind": "city", "v": "analog", "tz": "America/Argentina/Buenos_Aires"}},
    {"name": "countdown big", "el": {"kind": "dday", "v": "big", "date": "2031-05-01"}},
    {"name": "countdown big past", "el": {"kind": "dday", "v": "big", "date": "2019-01-01"}},
    {"name": "countdown line", "el": {"kind": "dday", "v": "line", "date": "2031-05-01", "label": "Launch"}},
    {"name": "countdown count", "el": {"kind": "dday", "v": "count", "date": "2031-05-01"}},
]

# The element sizes: small, the start size of a new widget, and large.
SIZES = [12, 26, 60]


def open_sheet(cases, size, cols=7, cell=250):
    html = SHEET % {"cols": cols, "cell": cell, "size": size, "clock": PINNED_CLOCK, "cases": json.dumps(cases)}
    rows = (len(cases) + cols - 1) // cols
    page = engine().open_app_html(html, size=(cols * (cell + 2) + 2, rows * (cell + 2) + 2))
    # Drawn, and every weather card that can have figures has them.
    page.wait_for("views.every(function (v, i) { var card = v.root.querySelector('.wgt'); return card.innerHTML"
                  " && (cases[i].tz === 'Etc/GMT+5' || card.textContent.indexOf('--°') < 0); })", timeout=10)
    return page


@pytest.mark.parametrize("size", SIZES)
def test_widget_content_stays_inside_its_card(size):
    page = open_sheet(CASES, size)
    facts = page.eval_async(MEASURE)
    page.snapshot(os.path.join(OUT, "render-fit-widgets-%d.png" % size))
    assert page.eval("new Date().getFullYear()") == 2025
    overflowing = [(c["name"], f["over"], f["what"], f["text"]) for c, f in zip(CASES, facts) if f["over"] > 1]
    assert overflowing == []
    page.close()


# Content that fits at the sizes of the widget style sheet keeps them: (case, selector, size in em of the card).
NOMINAL = [
    ({"name": "8° beside the icon", "el": {"kind": "weather", "v": "card"}, "tz": "Asia/Tokyo"}, ".wg-wt", 2.6),
    ({"name": "8° below a big icon", "el": {"kind": "weather", "v": "big"}, "tz": "Asia/Tokyo"}, ".wg-wt", 4.4),
    ({"name": "big icon", "el": {"kind": "weather", "v": "big"}, "tz": "Asia/Tokyo"}, ".wg-wi", 4.4),
    ({"name": "D-5", "el": {"kind": "dday", "v": "big", "date": "2025-09-29"}}, ".wg-dd", 3.4),
    ({"name": "D-5 in a line", "el": {"kind": "dday", "v": "line", "date": "2025-09-29"}}, ".wg-dd", 2.4),
    ({"name": "month grid", "el": {"kind": "cal", "v": "month"}}, ".wg-mg", 0.8),
    ({"name": "to-do row", "el": {"kind": "todo", "v": "one"}}, ".wg-td", 2.2),
]


def test_content_that_fits_keeps_its_nominal_size():
    page = open_sheet([case for case, _, _ in NOMINAL], 40, cols=4)
    sizes = page.eval_async("""
      var picks = %s;
      return views.map(function (v, i) {
        var card = v.root.querySelector('.wgt'), part = card.querySelector(picks[i]);
        var measure = part.tagName === 'svg' ? part.getBoundingClientRect().width
                                             : parseFloat(getComputedStyle(part).fontSize);
        return Math.round(measure / parseFloat(getComputedStyle(card).fontSize) * 100) / 100;
      });""" % json.dumps([pick for _, pick, _ in NOMINAL]))
    page.snapshot(os.path.join(OUT, "render-fit-widgets-nominal.png"))
    assert sizes == [want for _, _, want in NOMINAL]
    page.close()
