"""The design engine's model, codes, store and fonts in the WebKitGTK engine the program ships."""
import base64
import json
import os
import sys
import zlib

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out")

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>design engine</title>
<style>html,body{margin:0;height:100%;background:#222}#host{position:absolute;inset:0}</style></head>
<body><div id="host"></div><script src="frames.js"></script><script src="design.js"></script></body></html>"""


def raw_deflate(text):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(text.encode()) + packer.flush()


def z_code(text):
    return "z" + base64.urlsafe_b64encode(raw_deflate(text)).decode().rstrip("=")


@pytest.fixture(scope="module")
def page():
    p = engine().open_app_html(PAGE, size=(960, 540))  # the origin the program serves
    yield p
    p.close()


def test_loads_without_a_script_error(page):
    assert page.errors() == []
    names = page.eval("Object.keys(VTD)")
    for name in ["clean", "el", "blank", "uid", "TYPES", "TEXT", "BLEND", "ANIMS", "WKINDS", "WVARS", "encode",
                 "decode", "stripImages", "hasImages", "mapImages", "store", "FONTS", "STICKERS", "famOf",
                 "srcURL", "loadFont", "loadGoogle", "isData", "isFontData"]:
        assert name in names
    assert page.eval("Object.isFrozen(VTD) && VTD.FONTS.length") == 52


def test_codes_made_here_are_compressed_and_round_trip(page):
    result = page.eval_async("""
        const d = VTD.clean({name: '시계 😀', bg: {img: 'data:image/png;base64,iVBO', slides: ['vt:shiba']},
                             els: [VTD.el('time'), VTD.el('widget', {label: 'Home'})]});
        const code = await VTD.encode(d);
        const back = await VTD.decode(code);
        return {code, json: JSON.stringify(VTD.stripImages(d)),
                same: JSON.stringify(back) === JSON.stringify(VTD.stripImages(d))};
    """)
    assert result["code"].startswith("z")
    assert result["same"] is True
    # Any raw DEFLATE reader (no zlib or gzip wrapper) gets the compact JSON back.
    payload = base64.urlsafe_b64decode(result["code"][1:] + "=" * (-len(result["code"][1:]) % 4))
    assert zlib.decompress(payload, -15).decode("utf-8") == result["json"]


def test_foreign_raw_deflate_decodes_and_bombs_do_not(page):
    design = json.dumps({"name": "from zlib", "els": [{"type": "sec", "id": "s"}]})
    got = page.eval_async("return await VTD.decode(%s)" % json.dumps(z_code(design)))
    assert got["name"] == "from zlib" and got["els"][0]["id"] == "s"

    bomb = z_code('{"name":"' + " " * (256 << 20) + '"}')  # 256 MB of JSON in a code of about 350 kB
    assert len(bomb) < 400000
    assert page.eval_async("return await VTD.decode(%s)" % json.dumps(bomb)) is None
    for broken in ["z", "j", "zAAAA", "z" + base64.urlsafe_b64encode(raw_deflate("{}")[:1]).decode()]:
        assert page.eval_async("return await VTD.decode(%s)" % json.dumps(broken)) is None, broken
    assert page.errors() == []


def test_store_keeps_records_newest_first(page):
    result = page.eval_async("""
        const a = await VTD.store.put({id: 'a', name: 'A', design: VTD.blank(), created: 1});
        while (Date.now() <= a.updated) await new Promise((r) => setTimeout(r, 1));  // b is stamped later
        await VTD.store.put({id: 'b', name: 'B', design: VTD.blank(), created: 2});
        const listed = (await VTD.store.list()).map((r) => r.id);
        const got = await VTD.store.get('a');
        const missing = await VTD.store.get('never');
        await VTD.store.del('a');
        await VTD.store.del('b');
        return {listed, gotName: got && got.name, stamped: typeof a.updated,
                missing: missing === undefined ? 'undefined' : String(missing), after: (await VTD.store.list()).length};
    """)
    assert result == {"listed": ["b", "a"], "gotName": "A", "stamped": "number", "missing": "undefined",
                      "after": 0}


def test_fonts_link_once_and_broken_user_fonts_stay_quiet(page):
    page.eval_async("""
        const loads = [], load = FontFace.prototype.load;
        FontFace.prototype.load = function () { const p = load.call(this); loads.push(p); return p; };
        VTD.clean({fonts: [{id: 'broken', src: 'data:font/woff2;base64,AAAA'}]});
        VTD.loadFont('u:broken');
        await Promise.allSettled(loads);  // the face has failed, and the page's own handler has run
        await new Promise((r) => setTimeout(r, 0));
    """)
    assert page.errors() == []
    # A family the program serves comes from its own sheet, the others from the web; without a network that
    # sheet fails to load, and only the request matters here.
    hrefs = page.eval("""(VTD.loadFont('Inter Tight'), VTD.loadFont('Oswald'), VTD.loadFont('Bebas Neue'),
                         VTD.loadFont('Bebas Neue'), VTD.loadFont('Comic Sans'),
                         [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href))""")
    assert hrefs == ["vellumtide://app/fonts/fonts.css", "https://fonts.googleapis.com/css2?family=Bebas+Neue&display=swap"]
    page.wait_for("[...document.fonts].some((f) => f.family.replace(/\"/g, '') === 'Oswald')")
    assert page.eval_async("""await document.fonts.load('16px "Oswald"');
        return [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Oswald').map((f) => f.status)""") == ["loaded"]


def test_design_text_is_shown_as_text(page):
    markup = "<img src=x onerror=\"window.__hit=1\"><b>bold</b>"
    design = {"name": markup, "bg": {"color": "#1b2a4a"},
              "els": [{"type": "text", "id": "t", "text": markup, "s": 5, "y": 35},
                      {"type": "widget", "id": "w", "kind": "todo", "label": markup, "y": 70, "s": 40}]}
    result = page.eval_async("""
        const view = VTD.mount(document.getElementById('host'), %s, {});
        await new Promise((r) => setTimeout(r, 400));  // a window in which no handler is to run
        return {imgs: view.root.querySelectorAll('img[src="x"], b').length, hit: !!window.__hit,
                text: view.root.textContent};
    """ % json.dumps(design))
    page.snapshot(os.path.join(OUT, "design-core-text.png"))
    assert result["imgs"] == 0 and result["hit"] is False
    assert markup in result["text"]
