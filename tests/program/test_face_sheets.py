"""Contact sheets of every built-in face at monitor, portrait and mini-clock size and of a design on the
face page, saved under tests/out/ for a person to look at; each face is checked to fit its window."""
import os
import shutil
import subprocess

from face_page import FACES, OUT, catalog_codes, face_address, open_face, page_errors

# Parts of the face section that lie outside the window: aurora's blobs and the sky's hills on purpose.
OVERFLOW = """(function () {
  var W = innerWidth, H = innerHeight, out = [];
  document.querySelectorAll('.th.on *').forEach(function (n) {
    if (n.closest('.au-b, .sky-hills') || !n.getClientRects().length) return;
    var r = n.getBoundingClientRect();
    if (!r.width || !r.height) return;
    if (r.left < -1 || r.top < -1 || r.right > W + 1 || r.bottom > H + 1) {
      out.push((n.id || n.className.baseVal || n.className || n.tagName) + ' ' + [r.left, r.top, r.right, r.bottom].map(Math.round));
    }
  });
  return out;
})()"""

SIZES = [("monitor", (1600, 900), "embed"), ("portrait", (540, 960), "embed"), ("mini", (340, 130), "mini")]


def montage(files, target, tile):
    convert = shutil.which("montage", path="/usr/bin") or "montage"
    subprocess.run([convert, "-geometry", "+6+6", "-tile", tile, "-background", "#3a3a40", *files, target], check=True)


def test_every_face_fits_its_window_and_the_sheets_are_saved():
    folder = os.path.join(OUT, "faces")
    os.makedirs(folder, exist_ok=True)
    problems = {}
    for name, size, kind in SIZES:
        shots = []
        for face in FACES:
            role = "mini" if kind == "mini" else "clock"
            page = open_face(face_address(face, role=role, h24=face != "swiss"), at=(2026, 0, 5, 10, 8, 42),
                             size=size, transparent=kind == "mini")
            overflow = page.eval(OVERFLOW)
            if overflow:
                problems["%s %s" % (face, name)] = overflow
            assert page_errors(page) == [], face
            shots.append(page.snapshot(os.path.join(folder, "%s-%s.png" % (name, face))))
            page.close()
        montage(shots, os.path.join(OUT, "faces-%s.png" % name), "5x" if name != "portrait" else "7x")
    assert problems == {}


def test_a_design_on_the_face_page_is_saved_at_monitor_and_mini_size():
    codes = catalog_codes(3)
    shots = []
    for i, code in enumerate(codes):
        for role, size in (("clock", (1600, 900)), ("mini", (340, 130))):
            tail = "&transparent=1" if role == "mini" else "&embed=1"
            page = open_face("face.html?role=%s&lang=en&h24=1&sec=1&date=1&d=%s%s" % (role, code, tail), size=size,
                             transparent=role == "mini")
            page.wait_for("document.querySelector('.th[data-t=design].on .dz')")
            page.settle()
            assert page_errors(page) == []
            shots.append(page.snapshot(os.path.join(OUT, "faces", "design-%d-%s.png" % (i, role))))
            page.close()
    montage(shots, os.path.join(OUT, "faces-designs.png"), "2x")


FRAME_HOST = """<!doctype html><html><body style="margin:0">
<iframe id="f" style="border:0;width:%dpx;height:%dpx" src="/%s"></iframe></body></html>"""


def test_every_face_fits_a_4k_monitor_in_landscape_and_portrait():
    # The window is smaller than 4K here, so the face is laid out in a frame of that size.
    from engine import engine
    problems = {}
    for width, height in ((3840, 2160), (2160, 3840)):
        for face in FACES:
            page = engine().open_app_html(FRAME_HOST % (width, height, face_address(face)), size=(800, 600))
            page.wait_for("document.getElementById('f').contentWindow.VT && document.getElementById('f').contentDocument.querySelector('.th.on .H, .th.on .fc, #ticks line, #wg span, #dm i')")
            page.settle("document.getElementById('f').contentWindow")
            overflow = page.eval("document.getElementById('f').contentWindow.eval(%r)" % OVERFLOW)
            if overflow:
                problems["%s %dx%d" % (face, width, height)] = overflow
            page.close()
    assert problems == {}


# The farthest corner of each line of the rings face's text from the rings' centre, and the inner edge of
# the seconds ring (radius 56, stroke 11, in a drawing 200 units across).
RING_TEXT = """(function () {
  var box = document.querySelector('.rg svg').getBoundingClientRect();
  var cx = box.left + box.width / 2, cy = box.top + box.height / 2;
  var lines = [];
  document.querySelectorAll('.rg-t span').forEach(function (span) {
    var range = document.createRange();
    range.selectNodeContents(span);
    Array.from(range.getClientRects()).forEach(function (r) {
      var far = Math.max(Math.hypot(r.left - cx, r.top - cy), Math.hypot(r.right - cx, r.top - cy),
                         Math.hypot(r.left - cx, r.bottom - cy), Math.hypot(r.right - cx, r.bottom - cy));
      lines.push([span.textContent, Math.round(far * 10) / 10]);
    });
  });
  return { inner: box.width * (56 - 5.5) / 200, lines: lines };
})()"""


def test_the_rings_text_stays_inside_the_inner_ring_of_the_mini_clock():
    shots = []
    for lang in ("en", "ko"):
        for h24 in (False, True):
            page = open_face(face_address("rings", role="mini", lang=lang, h24=h24), at=(2026, 0, 5, 10, 8, 42),
                             size=(340, 130), transparent=True)
            page.wait_for("document.querySelector('.rg-s .rg-d').textContent")
            got = page.eval(RING_TEXT)
            texts = [text for text, _ in got["lines"]]
            assert "10" in texts and "08" in texts, texts
            assert any(text in ("5 Mon", "5일 (월)") for text in texts), "a short date"
            assert (lang == "en" and "AM" in texts or lang == "ko" and "오전" in texts) != h24, texts
            outside = [line for line in got["lines"] if line[1] > got["inner"]]
            assert outside == [], (lang, h24, got["inner"])
            shots.append(page.snapshot(os.path.join(OUT, "faces", "rings-mini-%s-%s.png" % (lang, "24h" if h24 else "12h"))))
            page.close()
    montage(shots, os.path.join(OUT, "faces-rings-mini.png"), "2x")
