"""The main window's design pane, picker, previews and monitor column in the real program: choosing faces and
designs, the arrows and switches of the preview bar, the monitor map and its controls, the picker, the user's
own designs against the stand-in server, thumbnails that live only near the view, and pictures of it all."""
import time

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support.select import Select

from conftest import WebDriver, wait_until
from main_page import DEFAULT_SIZE, MIN_SIZE, PAGE, MainPage
from stand_in_server import StandInServer
from xorg_desktop import two_monitors  # noqa: F401 (a fixture)

HOSTILE = '<img src=x onerror="window.__ran=1">'


@pytest.fixture
def main_page(desktop, webdriver):
    return lambda settings=None: MainPage(desktop, webdriver, settings)


def look(face="flip", name="", **options):
    value = {"face": face, "name": name, "h24": False, "sec": True, "date": True, "tz": ""}
    value.update(options)
    return value


def core_settings(page):
    return page.settings()


def wait_for_core(page, check, what):
    """Waits until the core's settings (after the page's 200 ms save) pass the check; returns them."""
    return wait_until(lambda: (s := core_settings(page)) and check(s) and s, what=what)


def texts(page, css):
    return page.js("return [...document.querySelectorAll(arguments[0])].map(e => e.textContent)", css)


def preview_src(page):
    return page.js("return document.querySelector('#left .pv iframe').getAttribute('src') || ''")


def category_chips(page):
    return page.js("return [...document.querySelectorAll('#pane [data-fn=dcat]')].map(e => e.dataset.cat)")


def live_thumbs(page, root):
    return page.js(f"return document.querySelectorAll('{root} .th .dz').length")


def test_designs_faces_and_the_arrows_set_the_default_look_and_its_preview(main_page):
    page = main_page({"general": {"lang": "en"}, "look": look("flip")})
    page.go("design")
    page.wait("document.querySelector('#left .pv iframe').getAttribute('src')", "the preview's address")
    assert preview_src(page).startswith("/face.html?role=clock&lang=en&h24=0&sec=1&date=1&face=flip")

    # The categories: built-in first, then the catalogue's that have entries, then the user's own.
    cats = category_chips(page)
    assert cats[0] == "builtin" and cats[-1] == "mine" and len(cats) > 3
    page.click(f"#pane [data-cat='{cats[1]}']")
    first = page.js("return {key: document.querySelector('#pane .dit').dataset.entry, "
                    "name: document.querySelector('#pane .dit .nm').textContent}")
    page.click("#pane .dit")
    saved = wait_for_core(page, lambda s: s["look"]["face"].startswith("d:"), "the chosen design")["look"]
    assert saved["face"].startswith("d:z") and saved["name"] == first["name"]
    assert texts(page, "#pane .dit.on .nm") == [first["name"]]
    assert texts(page, "#left .lname") == [first["name"]]
    page.wait("(document.querySelector('#left .pv iframe').getAttribute('src') || '').includes('&d=z')",
              "the design in the preview")

    # From a design "›" gives flip and "‹" gives serif; "›" on serif comes round to minimal.
    for start, arrow, face in [(None, "next", "flip"), ("design", "prev", "serif"), (None, "next", "minimal")]:
        if start == "design":
            page.click("#pane .dit")
            wait_for_core(page, lambda s: s["look"]["face"].startswith("d:"), "the design again")
        page.click(f"#left [aria-label='{arrow}']")
        saved = wait_for_core(page, lambda s, f=face: s["look"]["face"] == f, f"the face {face}")["look"]
        assert saved["name"] == ""
        page.wait(f"document.querySelector('#left .pv iframe').getAttribute('src').includes('face={face}')",
                  f"{face} in the preview")

    # A built-in face from the grid, lit with its name.
    page.click("#pane [data-cat='builtin']")
    assert len(texts(page, "#pane .dit")) == 13
    page.click("#pane [data-face='nixie']")
    wait_for_core(page, lambda s: s["look"]["face"] == "nixie", "the face nixie")
    assert texts(page, "#pane .dit.on .nm") == ["Nixie"]

    # Choosing a monitor's mode redraws the column but leaves the preview's page running.
    frame = "document.querySelector('#left .pv iframe').contentWindow"
    page.wait(f"{frame}.location.href.includes('face=nixie') && {frame}.document.readyState === 'complete'",
              "nixie in the preview")
    page.js(f"{frame}.__kept = 1")
    page.click("#left [data-mon-opt='mode'][data-val='clock']")
    wait_for_core(page, lambda s: any(m["mode"] == "clock" for m in s["layout"]["monitors"].values()), "the mode")
    time.sleep(0.5)  # a window in which the preview is not to load again
    assert page.js(f"return {frame}.__kept") == 1


def test_the_display_switches_and_the_time_zone_reach_every_look(main_page):
    own = look("analog", sec=True, h24=False)
    page = main_page({"general": {"lang": "en"}, "look": look("flip", sec=True, h24=False),
                      "mini": {"same": False, "look": own}, "saver": {"same": False, "look": own},
                      "layout": {"monitors": {"elsewhere": {"mode": "clock", "same": False, "look": own}}}})
    page.go("design")

    def looks(s):
        return [s["look"], s["mini"]["look"], s["saver"]["look"], s["layout"]["monitors"]["elsewhere"]["look"]]

    page.click("#left [data-flag='sec']")
    saved = wait_for_core(page, lambda s: all(not x["sec"] for x in looks(s)), "seconds off everywhere")
    assert [x["face"] for x in looks(saved)] == ["flip", "analog", "analog", "analog"]
    assert page.js("return document.querySelector('#left [data-flag=sec]').classList.contains('on')") is False
    page.click("#left [data-flag='h24']")
    wait_for_core(page, lambda s: all(x["h24"] for x in looks(s)), "24-hour time everywhere")
    page.wait("document.querySelector('#left .pv iframe').getAttribute('src').includes('h24=1&sec=0')",
              "the preview with the switches")

    zones = page.js("return [...document.querySelectorAll('#pane select[data-path=\"look/tz\"] option')]"
                    ".map(o => o.value)")
    assert zones[0] == "" and "Asia/Seoul" in zones
    page.js("const s = document.querySelector('#pane select[data-path=\"look/tz\"]'); s.value = 'Asia/Seoul';"
            "s.dispatchEvent(new Event('change', {bubbles: true}))")
    wait_for_core(page, lambda s: all(x["tz"] == "Asia/Seoul" for x in looks(s)), "the zone everywhere")
    page.wait("document.querySelector('#left .pv iframe').getAttribute('src').includes('tz=Asia%2FSeoul')",
              "the zone in the preview")


def test_the_preview_follows_the_language(main_page):
    page = main_page({"general": {"lang": "en"}, "look": look("flip", date=True)})
    text = "(document.querySelector('#left .pv iframe').contentDocument?.body?.textContent || '')"
    page.wait(f"/(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day/.test({text})", "an English date in the preview")

    page.go("settings")
    Select(page.session.find_element(By.CSS_SELECTOR, "#pane select[data-path='general/lang']")).select_by_value("ko")
    page.wait("document.querySelector('.tab.on').textContent === '설정'", "the page in Korean")
    page.wait(f"/[월화수목금토일]요일/.test({text})", "a Korean date in the preview")
    assert "lang=ko" in preview_src(page)


def test_a_monitor_without_clocks_on(main_page):
    page = main_page({"general": {"lang": "en"}, "layout": {"on_start": False}})
    assert page.js("return (await VTN.invoke('get_all')).rt.clocks") is False
    key = page.js("return (await VTN.invoke('get_all')).monitors[0].key")
    # No saved entry: the monitor shows "Off", and there is nothing to explain.
    assert texts(page, "#left .mtile b") == ["Off"]
    assert texts(page, "#left .hint") == []

    # "Clock" creates the entry with the default look; with the clocks off only the mode is stored.
    page.click("#left [data-mon-opt='mode'][data-val='clock']")
    saved = wait_for_core(page, lambda s: key in s["layout"]["monitors"], "the monitor's entry")
    entry = saved["layout"]["monitors"][key]
    assert entry["mode"] == "clock" and entry["same"] is True and entry["look"] == saved["look"]
    assert texts(page, "#left .hint") == ["Monitor clocks are off. Turn on the switch above to show them."]
    assert texts(page, "#left .mtile b") == ["12:34"]
    assert page.js("return (await VTN.invoke('get_all')).rt.clocks") is False

    # "Choose separately" gives the monitor its own look chip, which opens the picker on that look.
    page.click("#left [data-mon-opt='same'][data-val='false']")
    wait_for_core(page, lambda s: s["layout"]["monitors"][key]["same"] is False, "its own look")
    page.click("#left .chip.look")
    assert page.js("return !document.getElementById('modal').hidden")
    page.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
    assert page.js("return document.getElementById('modal').hidden")

    # A wallpaper tile of the screen-saver pane switches the clocks on; a second click turns the wallpaper off.
    page.click("#left [data-mon-opt='mode'][data-val='off']")
    page.go("saver")
    page.click(f"#pane [data-fn='wall'][data-mon='{key}']")
    wait_until(lambda: page.js("return (await VTN.invoke('get_all')).rt.clocks"), what="the clocks on")
    wait_for_core(page, lambda s: s["layout"]["monitors"][key]["mode"] == "wallpaper", "the wallpaper")
    assert texts(page, "#left .mtile b") == ["Wallpaper"]
    assert page.js(f"return document.querySelector(\"#pane [data-mon='{key}']\").classList.contains('on')")
    page.click(f"#pane [data-fn='wall'][data-mon='{key}']")
    wait_for_core(page, lambda s: s["layout"]["monitors"][key]["mode"] == "off", "the wallpaper off")
    assert texts(page, "#left .mtile b") == ["Off"]


def test_the_picker_starts_on_the_looks_tab_and_copies_the_clock_options(main_page):
    page = main_page({"general": {"lang": "en"}, "look": look("flip", h24=True, sec=False, date=False, tz="Asia/Seoul"),
                      "mini": {"same": False, "look": look("swiss", "stale name")}})
    page.go("mini")

    def open_picker():
        page.click("#pane .chip.look")
        return page.js("return {tab: document.querySelector('#modal [data-fn=pick-tab].on').dataset.tab, "
                       "lit: [...document.querySelectorAll('#modal .dit.on .nm')].map(e => e.textContent)}")

    # A built-in face opens on the built-in tab with its face lit; "×", "Cancel" and Escape change nothing.
    assert open_picker() == {"tab": "builtin", "lit": ["Swiss"]}
    for close in ("[aria-label='close']", "[data-fn='modal-close'].btn"):
        page.click("#modal [data-face='nixie']")
        page.click(f"#modal {close}")
        assert page.js("return document.getElementById('modal').hidden")
        open_picker()
    page.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
    time.sleep(0.4)  # a window in which nothing is to be saved
    assert core_settings(page)["mini"]["look"]["face"] == "swiss"

    # A catalogue design: "d:" and a code, its name, and the default look's clock options.
    open_picker()
    page.click("#modal [data-tab='designs']")
    entry = page.js("const e = document.querySelectorAll('#modal [data-fn=pick-key]')[2]; e.click();"
                    "return {key: e.dataset.entry, name: e.querySelector('.nm').textContent}")
    assert texts(page, "#modal .dit.on .nm") == [entry["name"]]
    page.click("#modal [data-fn='pick-ok']")
    mini = wait_for_core(page, lambda s: s["mini"]["look"]["face"].startswith("d:"), "the design")["mini"]["look"]
    assert mini["face"].startswith("d:z") and mini["name"] == entry["name"]
    assert (mini["h24"], mini["sec"], mini["date"], mini["tz"]) == (True, False, False, "Asia/Seoul")
    assert page.js("return document.getElementById('modal').hidden")
    assert entry["name"] in texts(page, "#pane .chip.look")[0]

    # On a design it opens on the designs tab with nothing lit; "Choose" at once keeps the look.
    assert open_picker() == {"tab": "designs", "lit": []}
    page.click("#modal [data-fn='pick-ok']")
    time.sleep(0.4)  # a window in which nothing is to be saved
    assert core_settings(page)["mini"]["look"] == mini

    # A built-in face clears the name.
    open_picker()
    page.click("#modal [data-tab='builtin']")
    page.click("#modal [data-face='lcd']")
    page.click("#modal [data-fn='pick-ok']")
    mini = wait_for_core(page, lambda s: s["mini"]["look"]["face"] == "lcd", "the face lcd")["mini"]["look"]
    assert mini["name"] == "" and core_settings(page)["look"]["face"] == "flip"


def test_thumbnails_live_only_near_the_view_and_a_broken_one_stops_nothing(main_page):
    page = main_page({"general": {"lang": "en"}, "mini": {"same": False}})
    page.go("design")
    sizes = page.js("const n = {}; VTC.LIST.forEach(e => n[e.cat] = (n[e.cat] || 0) + 1); return n")
    biggest = max(sizes, key=sizes.get)
    # One design of the category fails to mount; the rest of the pane carries on.
    broken = page.js("""
        const entry = VTC.LIST.filter(e => e.cat === arguments[0])[1], real = window.VTD;
        window.VTD = Object.assign({}, real, {mount(host, design, options) {
          if (host.dataset.tkey === entry.key) throw new Error('cannot draw');
          return real.mount(host, design, options);
        }});
        return entry.key;""", biggest)
    page.click(f"#pane [data-cat='{biggest}']")
    wait_until(lambda: live_thumbs(page, "#pane") > 0, what="thumbnails")
    total = sizes[biggest]
    near = live_thumbs(page, "#pane")
    assert near < total - 1  # only those near the view
    assert page.js(f"return document.querySelector(\"#pane [data-tkey='{broken}']\").childElementCount") == 0

    page.js("const p = document.getElementById('pane'); p.scrollTop = p.scrollHeight")
    wait_until(lambda: page.js("const t = [...document.querySelectorAll('#pane .th')];"
                               "return t[t.length - 1].childElementCount > 0 && t[0].childElementCount === 0"),
               what="the thumbnails to follow the scroll")
    assert live_thumbs(page, "#pane") < total - 1

    # Choosing the broken design still works: only its thumbnail could not be drawn.
    page.click(f"#pane [data-entry='{broken}']")
    wait_for_core(page, lambda s: s["look"]["face"].startswith("d:z"), "the broken one chosen")

    # Leaving the category or the pane ends every view.
    page.click("#pane [data-cat='builtin']")
    wait_until(lambda: page.js("return document.querySelectorAll('.dz').length") == 0, what="no views")
    page.go("mini")
    page.click("#pane .chip.look")
    page.click("#modal [data-tab='designs']")
    wait_until(lambda: live_thumbs(page, "#modal") > 0, what="picker thumbnails")
    assert live_thumbs(page, "#modal") < len(page.js("return VTC.LIST"))
    page.click("#modal [aria-label='close']")
    wait_until(lambda: page.js("return document.querySelectorAll('.dz').length") == 0, what="no views after")


@pytest.fixture
def with_server(desktop, webdriver):
    """The page in a program that talks to the stand-in server; returns (page, server)."""
    def start(settings):
        server = StandInServer(desktop)
        page = MainPage(desktop, lambda binary, args: webdriver(binary, list(args) + server.program_args()), settings)
        return page, server
    return start


def sign_in(page, server, designs, gallery):
    server.routes({"POST /api/auth/verify": {"status": 200, "body": {},
                                             "headers": [["Set-Cookie", "vt_user=t0k3n; Path=/; HttpOnly"]]},
                   "GET /api/auth/me": {"body": {"email": "me@example.com", "nick": None}},
                   "GET /api/me/backup": {"body": {"format": "vellumtide", "designs": designs}},
                   "GET /api/me/designs": {"body": {"items": gallery}}})
    page.js("return await VTN.invoke('auth_verify', {email: 'me@example.com', code: '123456', agree: true})")
    page.session.get(PAGE)
    page.wait("document.querySelector('#pane .ph')", "the page signed in")


def design_of(page, index):
    return page.js("return VTC.LIST[arguments[0]].make()", index)


def test_my_clocks_signed_out_and_signed_in(with_server):
    page, server = with_server({"general": {"lang": "en"}, "mini": {"same": False}})
    page.go("design")
    page.click("#pane [data-cat='mine']")
    assert texts(page, "#pane .hint") == ["Sign in to use the clocks you made on the web."]
    page.go("mini")
    page.click("#pane .chip.look")
    page.click("#modal [data-tab='mine']")
    assert texts(page, "#modal .hint") == ["Sign in to use the clocks you made on the web."]
    page.click("#modal [data-fn='pick-login']")
    assert page.js("return document.getElementById('modal').hidden")
    assert page.js("return localStorage.getItem('vtd-page')") == "account"
    assert [c for c in server.calls() if "/designs" in c or "/backup" in c] == []

    designs = [{"id": 1, "name": HOSTILE, "design": design_of(page, 0)},
               {"id": 2, "name": "Broken", "design": "not a design"},
               {"id": 3, "name": None, "design": design_of(page, 5)}]
    gallery = [{"id": 9, "title": "From the gallery", "design": design_of(page, 9)}]
    sign_in(page, server, designs, gallery)
    page.go("design")
    page.click("#pane [data-cat='mine']")
    page.wait("document.querySelectorAll('#pane .dit').length === 4", "my clocks")
    assert texts(page, "#pane .dit .nm") == [HOSTILE, "Broken", "Custom design", "From the gallery"]
    assert page.js("return document.querySelectorAll('#pane .dit img').length") == 0
    time.sleep(0.3)  # a window in which no handler of the names is to run
    assert page.js("return window.__ran === undefined")
    wait_until(lambda: live_thumbs(page, "#pane") >= 3, what="their thumbnails")
    assert [c for c in server.calls() if c == "GET /api/me/designs"] == ["GET /api/me/designs"]

    page.click("#pane [data-fn='use-mine'][data-i='0']")
    saved = wait_for_core(page, lambda s: s["look"]["face"].startswith("d:"), "my design")["look"]
    assert saved["name"] == HOSTILE
    assert texts(page, "#left .lname") == [HOSTILE]

    # The picker marks where each came from and needs no second request.
    page.go("mini")
    page.click("#pane .chip.look")
    page.click("#modal [data-tab='mine']")
    assert texts(page, "#modal .dit .nm") == [HOSTILE + " · Made by me", "Broken · Made by me",
                                              "Custom design · Made by me", "From the gallery · Gallery"]
    page.click("#modal [data-fn='pick-mine'][data-i='3']")
    page.click("#modal [data-fn='pick-ok']")
    mini = wait_for_core(page, lambda s: s["mini"]["look"]["face"].startswith("d:"), "the gallery design")
    assert mini["mini"]["look"]["name"] == "From the gallery"
    assert [c for c in server.calls() if c == "GET /api/me/designs"] == ["GET /api/me/designs"]


def test_the_monitor_map_follows_the_real_arrangement(two_monitors):  # noqa: F811 (the fixture)
    driver = WebDriver(two_monitors)
    try:
        page = MainPage(two_monitors, lambda binary, args: driver.session(binary, args), {"general": {"lang": "en"}})
        page.resize(DEFAULT_SIZE)
        tiles = page.js("""return [...document.querySelectorAll('#left .mtile')].map(t => {
            const r = t.getBoundingClientRect();
            return {pos: t.querySelector('.pos').textContent, key: t.dataset.mon, sel: t.classList.contains('sel'),
                    left: r.left, top: r.top, width: r.width, height: r.height, title: t.title};
          })""")
        assert [(t["pos"], t["key"], t["sel"]) for t in tiles] == [("1", "DUMMY0", False), ("2", "DUMMY1", True)]
        first, second = tiles
        assert abs(second["left"] - (first["left"] + first["width"] + 6)) < 1  # side by side, 6 px apart
        assert abs(first["top"] - second["top"]) < 1
        scale = (first["width"] + 6) / 1920
        assert abs((second["width"] + 6) - 1280 * scale) < 1
        assert abs((first["height"] + 6 - 12) - 1080 * scale) < 1
        assert abs((second["height"] + 6 - 12) - 1024 * scale) < 1
        assert texts(page, "#left .mname b") == ["2. " + second["title"]]

        page.click("#left .mtile[data-mon='DUMMY0']")
        assert texts(page, "#left .mname b") == ["1. " + first["title"]]
        page.picture("main-map-two-monitors")
    finally:
        driver.close()


@pytest.mark.parametrize("lang", ["ko", "en"])
@pytest.mark.parametrize("theme", ["dark", "light"])
def test_pictures_of_the_design_pane_and_the_picker(with_server, lang, theme):
    """Saves pictures of the pane (built-in, a catalogue category, my clocks) and the picker; nothing may stick
    out of its box."""
    page, server = with_server({"general": {"lang": lang, "theme": theme}, "saver": {"same": False},
                                "layout": {"on_start": False}})
    names = ["Morning light over the harbour at dawn", "Nixie", HOSTILE]
    sign_in(page, server, [{"id": i, "name": n, "design": design_of(page, i * 7)} for i, n in enumerate(names)],
            [{"id": 9, "title": "Gallery piece", "design": design_of(page, 30)}])
    page.click("#left [data-mon-opt='mode'][data-val='wallpaper']")

    def fits(box_css):
        return page.js("""
            const box = document.querySelector(arguments[0]).getBoundingClientRect();
            return [...document.querySelectorAll(arguments[0] + ' *')].filter(e => {
              const r = e.getBoundingClientRect();
              return r.width && !e.closest('.pv, .dz') && (r.left < box.left - 0.5 || r.right > box.right + 0.5);
            }).map(e => e.outerHTML.slice(0, 80));""", box_css)

    page.go("design")
    cats = category_chips(page)
    for size in (DEFAULT_SIZE, MIN_SIZE):
        page.resize(size)
        for cat in ("builtin", cats[2], "mine"):
            page.click(f"#pane [data-cat='{cat}']")
            wait_until(lambda: page.js("return !document.querySelector('#pane .hint') || "
                                       "!/…/.test(document.querySelector('#pane .hint').textContent)"),
                       what="the list")
            page.picture(f"main-design-{cat}-{lang}-{theme}-{size[0]}")
            assert fits("#pane") == [] and fits("#left") == [], (cat, size)
        page.go("saver")
        page.click("#pane .chip.look")
        for tab in ("builtin", "designs", "mine"):
            page.click(f"#modal [data-tab='{tab}']")
            time.sleep(1.5)  # the designs' own fonts arrive
            page.picture(f"main-picker-{tab}-{lang}-{theme}-{size[0]}")
            assert fits("#modal .dlg") == [], (tab, size)
        page.click("#modal [aria-label='close']")
        page.go("design")
