"""Every catalogue design drawn by the renderer in the real engine, in landscape and in portrait cells,
saved as contact sheets under tests/out/ for a person to look at. The page's clock is pinned to a day
with long names, so that every text shows about as wide as it gets."""
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402
from pinned_clock import pinned_clock  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

SHEET = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;background:#111;font:11px sans-serif;color:#ddd}
#sheet{display:grid;grid-template-columns:repeat(%(cols)d,%(w)dpx);gap:2px;padding:2px}
.cell{position:relative;width:%(w)dpx;height:%(h)dpx}
.cap{position:absolute;left:0;bottom:0;z-index:5;padding:1px 4px;background:rgba(0,0,0,.6)}
</style></head><body><div id="sheet"></div>
<script>%(clock)s</script>
<script src="/frames.js"></script><script src="/design.js"></script><script src="/catalog.js"></script>
<script>
window.views = VTC.LIST.map(function (entry) {
  var cell = document.createElement('div');
  cell.className = 'cell';
  var cap = document.createElement('div');
  cap.className = 'cap';
  cap.textContent = entry.name;
  cell.appendChild(cap);
  document.getElementById('sheet').appendChild(cell);
  return VTD.mount(cell, entry.make(), { locale: 'en-US', h24: null });
});
</script></body></html>"""

# Per view: layer count, element nodes against the design, texts drawn, where each element with a
# portrait placement actually stands, against where it should, and the texts that run past the view's edges.
CHECK = """
  return views.map(function (v) {
    var d = v.design, r = v.root.getBoundingClientRect(), portrait = r.width <= r.height;
    var layers = Array.prototype.filter.call(v.root.children, function (n) { return n.classList.contains('l'); });
    var blankTexts = d.els.filter(function (el) {
      return !el.hide && ['time', 'sec', 'date', 'ampm'].indexOf(el.type) >= 0 && !v.node(el.id).textContent;
    }).length;
    var misplaced = d.els.filter(function (el) {
      var want = (portrait && d.pl[el.id]) || el;
      var left = parseFloat(getComputedStyle(v.node(el.id)).left);
      return Math.abs(left - want.x / 100 * r.width) > 0.5;
    }).map(function (el) { return el.id; });
    var outside = d.els.filter(function (el) {
      if (el.hide || ['time', 'sec', 'date', 'ampm', 'text'].indexOf(el.type) < 0) return false;
      var box = v.node(el.id).getBoundingClientRect();
      return box.left < r.left - 1 || box.right > r.right + 1 || box.top < r.top - 1 || box.bottom > r.bottom + 1;
    }).map(function (el) { return el.type + ' ' + v.node(el.id).textContent; });
    return { layers: layers.length, nodes: v.root.querySelectorAll('.dz-el').length, els: d.els.length,
             blankTexts: blankTexts, misplaced: misplaced, outside: outside,
             placements: Object.keys(d.pl).length };
  });
"""


# Frames of a wide monitor, of the picker's thumbnails and of a tall monitor.
@pytest.mark.parametrize("shape,cols,w,h", [("landscape", 10, 188, 106), ("thumbnail", 11, 168, 105),
                                            ("portrait", 16, 116, 200)])
def test_every_catalogue_design_draws(shape, cols, w, h):
    # Wednesday 24 September 2025, 23:58:58 UTC.
    sheet = SHEET % {"cols": cols, "w": w, "h": h, "clock": pinned_clock(1758758338000)}
    page = engine().open_app_html(sheet, size=(1920, 1060))
    assert page.eval("VTC.LIST.length") == 79
    page.wait_for("views.every(function (v) { var t = v.root.querySelector('.t-time .tx'); return !t || t.innerHTML; })",
                  timeout=10)
    page.settle()
    facts = page.eval_async(CHECK)
    names = page.eval("VTC.LIST.map(function (e) { return e.id; })")
    page.snapshot(os.path.join(OUT, "render-catalog-%s.png" % shape))  # also when a check below fails
    for name, f in zip(names, facts):
        assert f["layers"] == 6, name
        assert f["nodes"] == f["els"] > 0, name
        assert f["blankTexts"] == 0, name
        assert f["misplaced"] == [], name
    assert {name: f["outside"] for name, f in zip(names, facts) if f["outside"]} == {}
    if shape == "portrait":
        assert sum(1 for f in facts if f["placements"]) >= 8
    errors = [e for e in page.errors() if not e.startswith("error: error @ :0")]  # offline web-font requests
    assert errors == []
    page.close()
