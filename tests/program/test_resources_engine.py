"""The shared page resources in the real WebKitGTK engine: the text and icon scripts load without a
script error, the icons draw inside their box, the pictures decode at their sizes with transparent
corners, and the light theme takes over only where it should. A showcase page is saved as
tests/out/resources-showcase-dark.png and -light.png for a person to look at."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

STICKERS = {
    "cat-orange": (296, 560), "cat-white": (560, 465), "cat-black": (560, 424), "kitten-grey": (560, 382),
    "shiba": (336, 560), "puppy": (419, 560), "rabbit": (410, 560), "car": (640, 316), "van": (640, 431),
    "sneaker": (640, 424), "camera": (560, 471), "latte": (560, 475), "astronaut": (448, 560),
    "monstera": (460, 560), "hanok": (560, 403), "lighthouse": (331, 560),
}

SCRIPTS_PAGE = """<!doctype html><html lang="en-US" data-lang="ko"><head><meta charset="utf-8">
<link rel="stylesheet" href="/studio.css"></head>
<body><div id="box" style="font-size:32px"></div>
<script src="/icons.js?v=1"></script><script src="/i18n.js?v=1"></script><script src="/i18n-studio.js?v=1"></script>
</body></html>"""


def test_texts_and_icons_load_and_work_in_the_engine():
    page = engine().open_app_html(SCRIPTS_PAGE)
    try:
        assert page.errors() == []
        assert page.eval("Object.keys(I18N).length") == 13
        assert page.eval("[I18N.ko.ui.word, I18N.en.ui.word, Object.keys(I18N.ja.st).length]") == ["단어 시계", "Words",
                                                                                                    200]
        assert page.eval("vtErr('fallback', 429)") == page.eval("I18N.ko.er.rl")
        assert page.eval("vtErr('fallback', 500)") == "fallback"

        # Every icon is well-formed SVG and draws inside its 24 x 24 box.
        outside = page.eval_async("""
          var box = document.getElementById('box'), bad = [];
          Object.keys(ICONS).forEach(function (name) {
            var doc = new DOMParser().parseFromString(
              '<svg xmlns="http://www.w3.org/2000/svg">' + ICONS[name] + '</svg>', 'image/svg+xml');
            if (doc.querySelector('parsererror') || !doc.documentElement.children.length) bad.push(name + ': parse');
            box.innerHTML = ico(name, 'probe');
            var svg = box.firstElementChild, b = svg.getBBox(), r = svg.getBoundingClientRect();
            if (b.x < -1 || b.y < -1 || b.x + b.width > 25 || b.y + b.height > 25 || b.width <= 0) bad.push(name);
            if (Math.round(r.width) !== 32 || Math.round(r.height) !== 32) bad.push(name + ': ' + r.width);
          });
          return bad;
        """)
        assert outside == []
        assert page.eval("document.querySelector('#box svg').getAttribute('class')") == "ico probe"
    finally:
        page.close()


def test_every_ready_built_bundle_loads_alone_and_reads_english_for_other_languages():
    codes = ["en", "ko", "ja", "zh", "zh-TW", "es", "fr", "de", "pt", "it", "ru", "vi", "id"]
    page = engine().open_app_html("""<!doctype html><html><head><meta charset="utf-8"></head><body>
      <script src="/icons.js"></script></body></html>""")
    try:
        # Each bundle replaces the table; what it holds is read right after its own load.
        found = page.eval_async("""
          var out = {};
          for (var code of %s) {
            await new Promise(function (done, fail) {
              var s = document.createElement('script');
              s.src = '/l/' + code.toLowerCase() + '.js';
              s.onload = done;
              s.onerror = function () { fail(new Error('no bundle for ' + code)); };
              document.head.appendChild(s);
            });
            var other = code === 'ja' ? 'ko' : 'ja';
            out[code] = [Object.keys(I18N).length, I18N[code].n, I18N[code].ui.word, I18N[other].ui.flip,
                         I18N[other].n, I18N[other].__s === undefined];
          }
          return out;
        """ % codes)
        assert page.errors() == []
        assert found["ko"] == [13, "한국어", "단어 시계", "Flip", "日本語", True]
        assert found["ja"][3:] == ["Flip", "한국어", True]
        for code in codes:
            assert found[code][0] == 13, code
            assert found[code][3] == "Flip", code + ": other languages read English"
        assert found["en"][1:3] == ["English", "Words"]
        assert found["de"][1] == "Deutsch" and found["de"][2] != "Words"
    finally:
        page.close()


def test_pictures_decode_at_their_sizes_with_transparent_corners():
    page = engine().open_app_html("<!doctype html><html><body></body></html>")
    try:
        found = page.eval_async("""
          async function probe(src) {
            var img = new Image();
            img.src = src;
            await img.decode();
            var c = document.createElement('canvas');
            c.width = img.naturalWidth; c.height = img.naturalHeight;
            var g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            var corner = g.getImageData(0, 0, 1, 1).data[3];
            var middle = g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data[3];
            return [img.naturalWidth, img.naturalHeight, corner, middle];
          }
          var out = {};
          for (var name of %s) out[name] = await probe('/ex/' + name + '.webp');
          for (var name of ['facebook', 'line', 'linkedin', 'reddit', 'threads', 'x'])
            out['sns/' + name] = await probe('/img/sns/' + name + '.webp');
          out.icon192 = await probe('/icon-192.png');
          out.icon512 = await probe('/icon-512.png');
          out.wordmark = (await probe('/wordmark.svg')).slice(2);
          out.wordmarkLight = (await probe('/wordmark-light.svg')).slice(2);
          out.favicon = (await probe('/favicon.svg')).slice(2);
          return out;
        """ % list(STICKERS))
        for name, (w, h) in STICKERS.items():
            assert found[name][:3] == [w, h, 0], name
            assert found[name][3] == 255, name + ": the middle of the picture is drawn"
        for name in ("facebook", "line", "linkedin", "reddit", "threads", "x"):
            assert found["sns/" + name][:3] == [96, 96, 0], name
        assert found["icon192"] == [192, 192, 0, 255]
        assert found["icon512"] == [512, 512, 0, 255]
        assert found["wordmark"][0] == 0 and found["wordmarkLight"][0] == 0
        assert found["favicon"] == [0, 255], "rounded corners, a filled middle"
        assert page.errors() == []
    finally:
        page.close()


THEME_PAGE = """<!doctype html><html%s><head><meta charset="utf-8">
<link rel="stylesheet" href="/studio.css"><link rel="stylesheet" href="/light.css"></head>
<body><nav class="bar"><button id="bname">Flip</button></nav></body></html>"""


def test_the_light_theme_applies_only_under_its_root_attribute_and_not_to_a_full_screen_clock():
    cases = [
        ("", "rgb(8, 8, 10)"),
        (' data-theme="light"', "rgb(245, 241, 232)"),
        (' data-theme="light" class="full"', "rgb(8, 8, 10)"),
    ]
    for attributes, background in cases:
        page = engine().open_app_html(THEME_PAGE % attributes)
        try:
            assert page.eval("getComputedStyle(document.body).backgroundColor") == background, attributes
            assert page.errors() == []
        finally:
            page.close()


def test_a_page_rule_overrides_the_shared_page_background():
    # A clock window's transparent overlay comes from the page's own style sheet, loaded first.
    page = engine().open_app_html("""<!doctype html><html class="ov"><head><meta charset="utf-8">
      <style>.ov, .ov body { background: transparent; }</style>
      <link rel="stylesheet" href="/studio.css"></head><body></body></html>""", transparent=True)
    try:
        assert page.eval("getComputedStyle(document.body).backgroundColor") == "rgba(0, 0, 0, 0)"
        assert page.eval("getComputedStyle(document.documentElement).backgroundColor") == "rgba(0, 0, 0, 0)"
    finally:
        page.close()


SHOWCASE = """<!doctype html><html lang="en-US" data-lang="en" data-theme="%(theme)s"><head><meta charset="utf-8">
<link rel="stylesheet" href="/studio.css"><link rel="stylesheet" href="/light.css">
<style>
  body { margin: 0; }
  main { display: grid; gap: 16px; padding: 20px; max-width: 760px; }
  .marks img { height: 40px; }
  .stickers { display: flex; flex-wrap: wrap; gap: 6px; align-items: end; }
  .stickers img { height: 84px; }
  .icons { display: flex; flex-wrap: wrap; gap: 10px; font-size: 20px; }
  .demo-bar { position: relative; height: 250px; }
  .demo-bar .bar { position: absolute; bottom: 0; }
</style></head>
<body class="site"><main></main>
<script src="/icons.js"></script><script src="/i18n.js"></script><script src="/i18n-studio.js"></script>
<script>
  var t = I18N.en, stickers = %(stickers)s;
  document.querySelector('main').innerHTML =
    '<div class="marks"><img src="%(mark)s" alt="Vellumtide"></div>' +
    '<div class="icons">' + Object.keys(ICONS).map(function (n) { return ico(n); }).join('') + '</div>' +
    '<div style="display:flex;gap:8px;flex-wrap:wrap"><button class="btn pri">' + t.st.use + '</button>' +
    '<button class="btn">' + ico('send') + t.ui.share + '</button><button class="btn ghost">' + t.st.undo +
    '</button><span class="chip on">' + t.g.tags.cute + '</span><span class="chip">' + t.g.tags.retro +
    '</span><input type="checkbox" class="switch" checked></div>' +
    '<div class="card"><div class="row"><div class="grow">' + t.x.chime + '<small>' + t.x.keepOpen +
    '</small></div><div class="seg"><button class="on">' + t.x.sound + '</button><button>' + t.x.light +
    '</button></div></div><div class="row"><input class="inp" placeholder="' + t.x.todoPh + '"></div></div>' +
    '<div class="stickers">' + stickers.map(function (n) { return '<img src="/ex/' + n + '.webp">'; }).join('') +
    '</div>' +
    '<div class="demo-bar"><nav class="bar"><button id="bprev">‹</button><button id="bname">' + t.ui.flip +
    '</button><button id="bnext">›</button><button id="bset">' + ico('clock') + '</button>' +
    '<div id="setmenu"><button class="on">24H</button><button>' + t.ui.sec + '</button><button>' + t.ui.date +
    '</button><button>' + t.ui.tz + '</button><button>' + t.ui.lang + '</button><button>' + t.ui.fs +
    '</button></div></nav></div>';
  var toast = document.createElement('div');
  toast.className = 'toast';
  toast.textContent = t.x.timeUp;
  document.body.appendChild(toast);
</script></body></html>"""


def test_showcase_of_the_shared_resources_is_saved_for_review():
    for theme, mark in (("dark", "/wordmark-light.svg"), ("light", "/wordmark.svg")):
        html = SHOWCASE % {"theme": theme, "stickers": list(STICKERS), "mark": mark}
        page = engine().open_app_html(html, size=(800, 900))
        try:
            page.settle()
            assert page.errors() == []
            assert page.eval("document.querySelectorAll('.icons svg').length") == 70
            page.snapshot(os.path.join(OUT, "resources-showcase-%s.png" % theme))
        finally:
            page.close()
