"""The design renderer in the WebKitGTK engine the program ships: layers, placements, the text pass,
in-place updates and rebuilds, the frame loop's end, the transparent and still modes, widgets as text."""
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from conftest import wait_until  # noqa: E402
from engine import engine  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%%;background:#202024}.host{position:absolute;inset:0}
</style></head><body class="%s"><div class="host" id="host"></div>
<script>
// Counts animation-frame requests, so a test can tell whether the engine's loop still runs.
window.frameRequests = 0;
var realRequest = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = function (cb) { window.frameRequests++; return realRequest(cb); };
</script>
<script src="/frames.js"></script><script src="/design.js"></script><script src="/catalog.js"></script></body></html>"""


def open_page(size=(1280, 720), body_class=""):
    return engine().open_app_html(PAGE % body_class, size=size)


def page_errors(page):
    # Requests to the web-font service fail offline; they surface as nameless resource errors.
    return [e for e in page.errors() if not e.startswith("error: error @ :0")]


# Every element type, with portrait placements for the time and the dial.
SAMPLE = r"""
var d = {
  name: 'sample',
  bg: { kind: 'linear', angle: 135, stops: [['#1d2b64', 0], ['#f8cdda', 100]], anim: 'stars', amount: 0.6,
        vignette: 0.4, grain: 0.2, dim: 0.1 },
  els: [
    { id: 'tm', type: 'time', x: 50, y: 40, s: 22, fmt: 'hms', blink: true, w: 200 },
    { id: 'dt', type: 'date', x: 50, y: 58, s: 3.4, df: 'iso' },
    { id: 'se', type: 'sec', x: 80, y: 40, s: 5 },
    { id: 'ap', type: 'ampm', x: 20, y: 40, s: 4 },
    { id: 'tx', type: 'text', x: 8, y: 8, s: 3, text: 'left\nedge', al: 'left' },
    { id: 'sh', type: 'shape', x: 50, y: 75, s: 20, k: 'pill', ar: 0.1, fill: '#ffcc00' },
    { id: 'dl', type: 'analog', x: 15, y: 75, s: 20, num: true },
    { id: 'br', type: 'bar', x: 50, y: 90, s: 40, unit: 'day' },
    { id: 'wg', type: 'widget', kind: 'dday', x: 85, y: 75, s: 20, date: '2099-01-01', bc: 'rgba(0,0,0,0)' },
    { id: 'im', type: 'image', x: 85, y: 15, s: 10, src: 'vt:cat-orange' }
  ],
  pl: { tm: { x: 50, y: 30, s: 30 }, dl: { x: 50, y: 70, s: 60 } }
};
"""


def test_mount_builds_layers_elements_and_runs_the_text_pass():
    page = open_page()
    page.eval_async(SAMPLE + "window.view = VTD.mount(document.getElementById('host'), d, { locale: 'en-US', h24: true });"
                    "window.afterMount = document.querySelector('[data-id=tm] .tx').innerHTML;")
    page.wait_for("document.querySelector('[data-id=dt]').textContent.length === 10")
    facts = page.eval_async("""
      var root = view.root;
      var kids = Array.prototype.slice.call(root.children);
      var el = function (id) { return view.node(id); };
      return {
        rootClass: root.className, inHost: root.parentNode.id,
        layers: kids.slice(0, 6).map(function (n) { return n.className; }),
        elements: kids.slice(6).map(function (n) { return n.getAttribute('data-id') + ' ' + n.className; }),
        afterMount: window.afterMount,
        time: el('tm').querySelector('.tx').innerHTML,
        date: el('dt').textContent, ampm: el('ap').textContent, text: el('tx').textContent,
        canvas: !!root.querySelector('.an canvas'), grain: getComputedStyle(root.querySelector('.gr')).mixBlendMode,
        dial: el('dl').querySelectorAll('line').length, numerals: el('dl').querySelectorAll('text').length,
        hand: el('dl').querySelector('.hs').getAttribute('transform'),
        bar: el('br').querySelector('.fl').style.width,
        widget: el('wg').querySelector('.wgt').className, widgetBorder: el('wg').querySelector('.wgt').style.borderStyle,
        widgetText: el('wg').textContent,
        image: el('im').querySelector('img').getAttribute('src'),
        missing: view.node('nope') === undefined,
        sheets: document.querySelectorAll('style').length
      };""")
    assert facts["rootClass"] == "dz" and facts["inHost"] == "host"
    assert facts["layers"] == ["l bg", "l im", "l an", "l dim", "l vig", "l gr"]
    assert facts["elements"] == [
        "tm dz-el t-time", "dt dz-el t-date", "se dz-el t-sec", "ap dz-el t-ampm", "tx dz-el t-text al-left",
        "sh dz-el t-shape box", "dl dz-el t-analog box", "br dz-el t-bar box", "wg dz-el t-widget box",
        "im dz-el t-image box"]
    assert facts["afterMount"] == "", "texts are first drawn at the next frame"
    assert len(facts["time"].replace('<span class="bl" style="--bo:.15">:</span>', ":")) == 8
    assert facts["date"][:2] == "20" and facts["date"][4] == "-"
    assert facts["ampm"] in ("AM", "PM") and facts["text"] == "left\nedge"
    assert facts["canvas"] and facts["grain"] == "overlay"
    assert facts["dial"] == 60 + 3 and facts["numerals"] == 12  # the ticks, then the three hands
    assert facts["hand"].startswith("rotate(")
    assert facts["bar"].endswith("%") and 0 <= float(facts["bar"][:-1]) <= 100
    assert facts["widget"] == "wgt v-big" and facts["widgetBorder"] == "none"
    assert "D-" in facts["widgetText"] and "2099-01-01" in facts["widgetText"]
    assert facts["image"] == "/ex/cat-orange.webp" and facts["missing"]
    assert facts["sheets"] == 2  # the page's own and the engine's, once
    page.snapshot(os.path.join(OUT, "render-sample-landscape.png"))
    assert page_errors(page) == []
    page.close()


def test_blinking_separator_starts_dimmed_and_alternates():
    page = open_page(size=(400, 300))
    page.eval_async("""window.seen = [];
      var v = VTD.mount(document.getElementById('host'), { els: [{ id: 'a', type: 'time', blink: true }] }, {});
      var holder = function () { return v.node('a').querySelector('.tx'); };
      new MutationObserver(function () { seen.push(!!holder().querySelector('.bl')); })
        .observe(v.root, { childList: true, subtree: true, characterData: true });""")
    page.wait_for("seen.length >= 3", timeout=15)
    seen = page.eval("seen")
    assert seen[0] is True
    assert all(a != b for a, b in zip(seen, seen[1:]))
    page.close()


CENTRES = """
  var r = view.root.getBoundingClientRect();
  var at = function (id) {
    var b = view.node(id).getBoundingClientRect();
    return [Math.round((b.left + b.width / 2 - r.left) / r.width * 1000) / 10,
            Math.round((b.top + b.height / 2 - r.top) / r.height * 1000) / 10,
            Math.round(b.width / Math.min(r.width, r.height) * 1000) / 10];
  };
  return { tm: at('tm'), dl: at('dl'), sh: at('sh') };
"""


@pytest.mark.parametrize("size,portrait", [((800, 500), False), ((500, 800), True), ((600, 600), True)])
def test_portrait_placements_follow_the_views_shape(size, portrait):
    page = open_page(size=size)
    page.eval_async(SAMPLE + "window.view = VTD.mount(document.getElementById('host'), d, {});")
    page.settle()
    got = page.eval_async(CENTRES)
    if portrait:
        assert got["tm"][:2] == pytest.approx([50, 30], abs=0.6)
        assert got["dl"] == pytest.approx([50, 70, 60], abs=0.6), "a box's width follows the placement's size"
    else:
        assert got["tm"][:2] == pytest.approx([50, 40], abs=0.6)
        assert got["dl"] == pytest.approx([15, 75, 20], abs=0.6)
    assert got["sh"][:3] == pytest.approx([50, 75, 20], abs=0.6), "no placement: its own values"
    page.snapshot(os.path.join(OUT, "render-sample-%dx%d.png" % size))
    page.close()


def test_an_element_named_like_an_object_member_keeps_its_own_place_in_portrait():
    page = open_page(size=(500, 800))
    page.eval_async("""
      window.view = VTD.mount(document.getElementById('host'), {
        els: [{ id: 'constructor', type: 'shape', x: 30, y: 60, s: 20, k: 'pill', fill: '#ffcc00' }], pl: {} }, {});""")
    page.settle()
    got = page.eval_async(CENTRES.replace("return { tm: at('tm'), dl: at('dl'), sh: at('sh') };",
                                          "return at('constructor');"))
    assert got[:2] == pytest.approx([30, 60], abs=0.6)
    assert page_errors(page) == []
    page.close()


def test_update_restyles_in_place_or_rebuilds():
    page = open_page(size=(640, 360))
    page.eval_async(SAMPLE + """d.bg.slides = ['vt:car', 'vt:van']; d.bg.every = 3;
      window.view = VTD.mount(document.getElementById('host'), d, {});
      window.firstCanvas = view.root.querySelector('canvas'); window.firstNode = view.node('sh');""")
    page.settle()
    result = page.eval_async(SAMPLE + """
      var out = {};
      var same = JSON.parse(JSON.stringify(view.design));
      same.els[5].fill = '#00ff00'; same.els[0].color = '#ff0000';
      view.update(same);
      out.colour = [view.root.querySelector('canvas') === firstCanvas, view.node('sh') === firstNode,
                    view.node('sh').firstChild.style.backgroundColor];
      var moved = JSON.parse(JSON.stringify(view.design)); moved.els.reverse();
      view.update(moved);
      out.moved = [view.root.querySelector('canvas') === firstCanvas, view.node('sh') === firstNode];
      var bg = JSON.parse(JSON.stringify(view.design)); bg.bg.amount = 0.9;
      window.secondCanvas = view.root.querySelector('canvas');
      view.update(bg);
      out.background = view.root.querySelector('canvas') === secondCanvas;
      var full = JSON.parse(JSON.stringify(view.design));
      window.thirdCanvas = view.root.querySelector('canvas');
      view.update(full, true);
      out.full = view.root.querySelector('canvas') === thirdCanvas;
      out.design = Object.isFrozen(view) && view.design.bg.amount === 0.9;
      return out;""")
    assert result["colour"] == [True, True, "rgb(0, 255, 0)"]
    assert result["moved"] == [False, False]
    assert result["background"] is False and result["full"] is False and result["design"] is True
    assert page_errors(page) == []
    page.close()


def frames_stopped(page):
    """The count of frames the page asked for, once it has asked for none over 1.1 s (its loop may sleep
    until the next second); None while it still asks."""
    before = page.eval("frameRequests")
    page.sleep(1.1)
    return before if page.eval("frameRequests") == before else None


def test_destroy_and_an_emptied_host_end_the_loop():
    page = open_page(size=(400, 300))
    page.eval_async("""window.a = VTD.mount(document.getElementById('host'), { els: [{ type: 'time' }] }, {});
      var other = document.createElement('div'); other.className = 'host'; other.id = 'other';
      document.body.appendChild(other);
      window.b = VTD.mount(other, { els: [{ type: 'analog' }] }, {});""")
    running = page.eval("frameRequests")
    page.wait_for("frameRequests > %d" % running)
    page.eval_async("a.destroy(); return null;")
    assert page.eval("document.querySelectorAll('.dz').length") == 1
    page.eval_async("document.getElementById('other').innerHTML = ''; return null;")
    stopped = wait_until(lambda: frames_stopped(page), timeout=15, what="no view left: no more frames")
    page.eval_async("window.c = VTD.mount(document.getElementById('host'), { els: [{ type: 'sec' }] }, {});")
    page.wait_for("c.node(c.design.els[0].id).textContent.length === 2")
    assert page.eval("frameRequests") > stopped, "the next mount starts the loop again"
    page.eval_async("a.update({ bg: { kind: 'radial' } }); return null;")
    assert page.eval("document.querySelectorAll('.dz').length") == 1, "a destroyed view stays gone"
    page.eval_async("""window.loose = document.createElement('div');
      window.d = VTD.mount(loose, { els: [{ id: 't', type: 'text', text: 'never' }] }, {}); return null;""")
    page.settle()
    assert page.eval("[loose.children.length, d.node('t').textContent]") == [0, ""], \
        "a view outside the document ends at its first frame without drawing"
    page.close()


def test_background_layers_follow_the_fill_kind_and_animation():
    page = open_page(size=(800, 400))
    facts = page.eval_async("""
      var stops = [['#ff0000', 0], ['#00ff00', 50], ['#0000ff', 100], ['#ffffff', 100]];
      var cases = {
        solidFlow: { kind: 'solid', color: '#336699', anim: 'flow' },
        linearFlow: { kind: 'linear', angle: 90, stops: stops, anim: 'flow', speed: 2 },
        radialPulse: { kind: 'radial', stops: stops, anim: 'pulse', speed: 0.5 },
        conic: { kind: 'conic', angle: 45, stops: stops, dim: 0.4, vignette: 0.5, grain: 1 },
        solidAurora: { kind: 'solid', stops: stops, anim: 'aurora', speed: 2 }
      };
      var out = {};
      Object.keys(cases).forEach(function (name) {
        var host = document.createElement('div'); host.className = 'host';
        document.body.appendChild(host);
        var root = VTD.mount(host, { bg: cases[name] }, {}).root;
        var css = function (layer) { return getComputedStyle(root.querySelector('.' + layer)); };
        out[name] = {
          image: css('bg').backgroundImage, colour: css('bg').backgroundColor, size: css('bg').backgroundSize,
          animation: css('bg').animationName + ' ' + css('bg').animationDuration,
          dim: [css('dim').backgroundColor, css('dim').opacity], vig: css('vig').backgroundImage,
          grain: [css('gr').opacity, css('gr').animationName],
          sp: root.querySelector('.an').style.getPropertyValue('--sp'),
          blobs: Array.prototype.map.call(root.querySelectorAll('.an.au > i'), function (b) {
            var s = getComputedStyle(b);
            return [s.backgroundColor, b.style.left, b.style.top, s.animationName, s.animationDelay];
          })
        };
      });
      return out;""")
    solid = facts["solidFlow"]
    assert solid["colour"] == "rgb(51, 102, 153)" and solid["image"] == "none"
    assert solid["animation"].startswith("none"), "flow moves nothing on a solid fill"
    linear = facts["linearFlow"]
    assert linear["image"].startswith("linear-gradient(90deg, rgb(255, 0, 0) 0%, rgb(0, 255, 0) 50%")
    assert linear["size"] == "300% 300%" and linear["animation"] == "dzflow 12s"
    radial = facts["radialPulse"]
    assert radial["image"].startswith("radial-gradient(circle at 50% 45%") or \
        radial["image"].startswith("radial-gradient(circle farthest-corner at 50% 45%")
    assert radial["animation"] == "dzpulse 20s"
    conic = facts["conic"]
    assert conic["image"].startswith("conic-gradient(from 45deg")
    assert conic["dim"] == ["rgb(0, 0, 0)", "0.4"]
    assert "transparent 40%" in conic["vig"] or "rgba(0, 0, 0, 0) 40%" in conic["vig"]
    assert "rgba(0, 0, 0, 0.62" in conic["vig"] and conic["vig"].endswith(" 100%)")  # alpha kept to 8 bits
    assert conic["grain"] == ["0.35", "dzgrain"]
    assert solid["dim"][1] == "1" and solid["vig"] == "none" and solid["grain"][1] == "none", "unset veils stay empty"
    aurora = facts["solidAurora"]
    assert aurora["sp"] == "2"
    assert aurora["blobs"] == [
        ["rgb(255, 0, 0)", "-15%", "-25%", "dzau", "0s"],
        ["rgb(0, 255, 0)", "45%", "5%", "dzau", "-8s"],
        ["rgb(0, 0, 255)", "15%", "45%", "dzau", "-16s"]], "one blob for each of the first three stops"
    assert page_errors(page) == []
    page.close()


def test_transparent_and_still_views():
    page = open_page(size=(800, 300))
    page.eval_async("""
      var left = document.getElementById('host'); left.style.right = '50%';
      var right = document.createElement('div'); right.className = 'host'; right.style.left = '50%';
      document.body.appendChild(right);
      var d = { bg: { kind: 'conic', anim: 'snow', amount: 1, vignette: 1, grain: 1, dim: 0.5, img: 'vt:car',
                      slides: ['vt:van'], every: 3 },
                els: [{ id: 'a', type: 'time' }] };
      window.clear = VTD.mount(left, d, { transparent: true });
      window.still = VTD.mount(right, d, { live: false });""")
    page.sleep(3.6)  # a window past the first change of slides, in which the still view is not to change
    facts = page.eval_async("""
      var layers = Array.prototype.slice.call(clear.root.children, 0, 6);
      var canvas = still.root.querySelector('canvas');
      var pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      var lit = 0; for (var i = 3; i < pixels.length; i += 4) lit += pixels[i] > 0;
      var pics = still.root.querySelectorAll('.im > i');
      return {
        layers: layers.length, empty: layers.every(function (l) { return !l.firstChild && !l.getAttribute('style'); }),
        time: clear.node('a').textContent.length,
        canvasSize: [canvas.width, canvas.height], lit: lit,
        slides: Array.prototype.map.call(pics, function (p) { return p.style.opacity; })
      };""")
    assert facts["layers"] == 6 and facts["empty"] is True and facts["time"] == 5
    assert facts["canvasSize"][0] > 1 and facts["lit"] == 0, "a still view leaves its particle canvas blank"
    assert facts["slides"] == ["1", "0"], "and never changes slides"
    page.eval_async("still.set({ live: true }); return null;")
    page.wait_for("""(function () { var c = still.root.querySelector('canvas');
      var p = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (var i = 3; i < p.length; i += 4) if (p[i] > 0) return true; return false; })()""")
    page.snapshot(os.path.join(OUT, "render-transparent-and-still.png"))
    page.close()


def test_slides_change_in_turn():
    page = open_page(size=(400, 300))
    page.eval_async("""window.v = VTD.mount(document.getElementById('host'),
      { bg: { slides: ['vt:car', 'vt:van'], every: 3 } }, {});""")
    assert page.eval("Array.prototype.map.call(v.root.querySelectorAll('.im > i'), function (p) { return p.style.opacity; })") == ["1", "0"]
    page.wait_for("v.root.querySelectorAll('.im > i')[1].style.opacity === '1'", timeout=15)
    page.close()


MARKUP = "<img src=x onerror=ran=1>"


def test_text_from_designs_and_storage_never_becomes_markup():
    page = open_page()
    page.eval_async("""
      var evil = %r;
      localStorage.setItem('vellumtide-x', JSON.stringify({ todo: evil + '\\nsay "hi"' }));
      window.v = VTD.mount(document.getElementById('host'), {
        name: evil,
        els: [
          { type: 'text', text: evil, y: 10, s: 3 },
          { type: 'widget', kind: 'todo', v: 'check', label: evil, x: 20, y: 50, s: 30 },
          { type: 'widget', kind: 'city', label: evil, x: 50, y: 50, s: 25 },
          { type: 'widget', kind: 'dday', label: evil, x: 80, y: 50, s: 25 },
          { type: 'widget', kind: 'weather', label: evil, x: 50, y: 85, s: 25 }
        ] }, { tz: 'UTC' });""" % MARKUP)
    page.wait_for("v.root.textContent.indexOf('say \"hi\"') >= 0")
    page.sleep(0.3)  # a window in which no handler is to run
    assert page.eval("v.root.querySelectorAll('img').length") == 0
    assert page.eval("window.ran || 0") == 0
    assert page.eval("v.root.textContent.split(%r).length - 1" % MARKUP) == 5
    page.snapshot(os.path.join(OUT, "render-markup-as-text.png"))
    page.close()


def test_todo_clicks_mark_and_unmark_items():
    for body_class, toggles in (("", True), ("s-body", False)):
        page = open_page(size=(600, 400), body_class=body_class)
        page.eval_async("""
          localStorage.setItem('vellumtide-x', JSON.stringify({ todo: 'buy "good" milk\\ncall mum', keep: 7 }));
          window.v = VTD.mount(document.getElementById('host'),
            { els: [{ id: 'w', type: 'widget', kind: 'todo', s: 60 }] }, {});""")
        page.wait_for("v.root.querySelectorAll('.wg-td').length === 2")
        page.eval_async("v.root.querySelector('.wg-td i').click(); return null;")
        page.settle()
        stored = page.eval("JSON.parse(localStorage.getItem('vellumtide-x'))")
        done = page.eval("v.root.querySelectorAll('.wg-td.wg-dn').length")
        if toggles:
            assert stored == {"todo": 'buy "good" milk\ncall mum', "keep": 7, "done": ['buy "good" milk']}
            assert done == 1
            page.snapshot(os.path.join(OUT, "render-todo-done.png"))
            page.eval_async("v.root.querySelector('.wg-td').click(); return null;")
            page.settle()
            assert page.eval("JSON.parse(localStorage.getItem('vellumtide-x')).done") == []
            assert page.eval("v.root.querySelectorAll('.wg-td.wg-dn').length") == 0
        else:
            assert "done" not in stored and done == 0
        page.close()


def test_snapshot_draws_a_still_picture_of_the_design():
    page = open_page(size=(700, 400))
    result = page.eval_async(SAMPLE + """
      d.els.push({ type: 'widget', kind: 'city', tz: 'Asia/Tokyo', x: 85, y: 45, s: 20 });
      d.els.push({ type: 'text', text: 'plate', x: 15, y: 25, s: 4, plate: { c: '#000' }, glow: { c: '#f0f' } });
      var jpeg = await VTD.snapshot(d, { w: 600, h: 315 });
      var png = await VTD.snapshot(VTC.get('p:dashboard').make(), { w: 640, h: 360, type: 'image/png' });
      var sizes = [];
      for (var blob of [jpeg, png]) {
        var bitmap = await createImageBitmap(blob);
        sizes.push([blob.type, bitmap.width, bitmap.height]);
      }
      var url = await new Promise(function (resolve) {
        var reader = new FileReader(); reader.onload = function () { resolve(reader.result); }; reader.readAsDataURL(jpeg);
      });
      var url2 = await new Promise(function (resolve) {
        var reader = new FileReader(); reader.onload = function () { resolve(reader.result); }; reader.readAsDataURL(png);
      });
      return { sizes: sizes, jpeg: url, png: url2 };""")
    assert result["sizes"] == [["image/jpeg", 600, 315], ["image/png", 640, 360]]
    import base64
    for key, name in (("jpeg", "render-snapshot.jpg"), ("png", "render-snapshot-dashboard.png")):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(base64.b64decode(result[key].split(",", 1)[1]))
    assert page_errors(page) == []
    page.close()


def test_every_widget_kind_and_variant_draws():
    page = open_page(size=(1280, 720))
    page.eval_async("""
      // The weather service answers from here: Celsius for a clear night, Fahrenheit without figures.
      window.fetch = function (url) {
        var body = url.indexOf('/v1/search') >= 0 ? { results: [{ latitude: 35.68, longitude: 139.69 }] }
          : url.indexOf('fahrenheit') < 0
            ? { current: { temperature_2m: 8.4, weather_code: 0, is_day: 0 },
                daily: { temperature_2m_max: [12.2], temperature_2m_min: [3.9] } }
            : { current: { temperature_2m: null, weather_code: 3, is_day: 1 }, daily: {} };
        return Promise.resolve({ ok: true, status: 200, json: function () { return Promise.resolve(body); } });
      };
      localStorage.setItem('vellumtide-x', JSON.stringify({ todo: 'water plants\\npost letter\\nstretch', done: ['post letter'] }));
      var els = [];
      Object.keys(VTD.WVARS).forEach(function (kind, row) {
        VTD.WVARS[kind].forEach(function (v, col) {
          els.push({ id: kind + v, type: 'widget', kind: kind, v: v, x: 12 + col * 25, y: 10 + row * 20, s: 19,
                     tz: 'Asia/Kolkata', date: '2031-05-01', label: kind === 'dday' ? 'Launch' : '' });
        });
      });
      els.push({ id: 'nanweather', type: 'widget', kind: 'weather', unit: 'f', x: 87, y: 32, s: 19 });
      window.v = VTD.mount(document.getElementById('host'), { els: els }, { tz: 'Asia/Tokyo', locale: 'en-GB' });
      window.other = VTD.mount(document.createElement('div'), { els: [] }, {});""")
    page.wait_for("v.node('weathercard').textContent.indexOf('8°') >= 0")
    cards = page.eval("""v.design.els.map(function (el) {
      var card = v.node(el.id).querySelector('.wgt');
      return [el.id, card.className, card.textContent, card.innerHTML.length]; })""")
    assert len(cards) == 17
    for ident, cls, text, size in cards:
        assert size > 0, ident
        assert "NaN" not in text and "undefined" not in text, ident
    by_id = {c[0]: c for c in cards}
    assert by_id["weathercard"][2] == "8°Tokyo · 12° / 4°"
    assert by_id["weatherline"][2] == "8°Tokyo"
    assert by_id["citycard"][2].endswith("-3.5h")
    assert by_id["todocheck"][2] == "water plantspost letterstretch"
    page.wait_for("v.node('nanweather').textContent.startsWith('--°')")
    page.snapshot(os.path.join(OUT, "render-widgets.png"))
    assert page_errors(page) == []
    page.close()
