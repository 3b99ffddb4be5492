"""The desktop layer of the face page with the events as the core sends them: off, dim, widgets,
timer pill, ring flash, the mini clock's drag, double click and opacity, the saver's exit, the idle
cursor. The core's sources of figures, media and rings land later; until then the test sends them."""
from face_page import face_address, open_face, page_errors

HELLO = {"dim": False, "off": False, "opacity": 1.0, "role": "clock", "showWidgets": True, "timer": None,
         "lang": "en", "widgets": {"sys": True, "cpu": True, "mem": True, "battery": True, "net": True,
                                   "temp": False, "media": True, "corner": "bl", "scope": "clock"}}
SYS = {"t": "sys", "cpu": 7.4, "mem": 4 * 1024 ** 3, "memTotal": 16 * 1024 ** 3, "rx": 2048, "tx": 100,
       "temp": None, "bat": 81, "charging": False}


def desk(role="clock", hello=None, **options):
    page = open_face(face_address("minimal", role=role), hello=dict(HELLO, **(hello or {})), **options)
    page.wait_for("document.getElementById('dk')")
    page.sleep(0.1)
    return page


def emit(page, event, payload):
    import json
    page.eval("__emit(%s, %s)" % (json.dumps(event), json.dumps(payload)))
    page.sleep(0.05)


def opacity(page, selector):
    return page.eval("getComputedStyle(document.querySelector(%r)).opacity" % selector)


def test_the_layer_asks_face_hello_once_and_stacks_its_parts_over_the_face():
    page = desk()
    assert page.eval("__calls.filter(c => c[0] === 'face_hello').length") == 1
    assert page.eval("Array.from(document.getElementById('dk').children).map(c => c.id)") == \
        ["dk-timer", "dk-w", "dk-off", "dk-flash"]
    assert page.eval("document.body.lastElementChild.id") == "dk"
    assert page_errors(page) == []
    page.close()


def test_off_and_dim_darken_the_face_and_clear_again():
    page = desk()
    rows = [({"off": True}, "1", True, False), ({"dim": True}, "0.8", False, True),
            ({"off": True, "dim": True}, "1", True, True), ({}, "0", False, False)]
    for payload, shade, off, dim in rows:
        emit(page, "face", dict(payload, role="clock"))
        page.sleep(1.4)
        assert opacity(page, "#dk-off") == shade, payload
        assert page.eval("['dk-off','dk-dim'].map(c => document.documentElement.classList.contains(c))") == [off, dim]
    page.close()


def test_widgets_show_figures_and_media_as_text_in_the_chosen_corner():
    page = desk()
    emit(page, "desk", SYS)
    emit(page, "desk", {"t": "media", "now": {"title": "<img src=x onerror=alert(1)>Song & more", "artist": "<b>Band</b>",
                                              "app": "player", "playing": True}})
    got = page.eval("""(function () {
        var box = document.getElementById('dk-w');
        return [box.className, box.querySelectorAll('img, .dk-tt b').length, box.querySelector('.dk-tt').textContent,
                Array.from(box.querySelectorAll('.dk-sys > span')).map(s => s.textContent),
                getComputedStyle(box).bottom !== 'auto', box.querySelectorAll('.dk-eq i').length];
    })()""")
    assert got[0] == "on bl" and got[1] == 0
    assert got[2] == "<img src=x onerror=alert(1)>Song & more <b>Band</b>"
    assert got[3] == ["CPU7%", "RAM4.0GB / 16.0GB", "NET↓2.0KB/s ↑100B/s", "BAT81%"]
    assert got[4] and got[5] == 3
    for corner, want in (("tr", "on tr"), ("javascript:x on", "on bl")):
        emit(page, "face", {"widgets": dict(HELLO["widgets"], corner=corner), "showWidgets": True})
        assert page.eval("document.getElementById('dk-w').className") == want
    emit(page, "face", {"widgets": dict(HELLO["widgets"], sys=False, media=False), "showWidgets": True})
    assert page.eval("document.getElementById('dk-w').className") == ""
    emit(page, "face", {"widgets": HELLO["widgets"], "showWidgets": False})
    assert page.eval("getComputedStyle(document.getElementById('dk-w')).display") == "none"
    page.close()


PILL = """(function () { var p = document.getElementById('dk-timer');
    return [p.className, p.querySelector('.t').textContent, p.querySelector('.l').textContent, getComputedStyle(p).display]; })()"""


def test_the_timer_pill_counts_down_from_the_state_events_and_reads_in_the_layer_language():
    page = desk(hello={"lang": "ko", "timer": {"kind": "pomo", "phase": "work", "round": 3, "paused": True,
                                               "left": 754000, "end": 0, "total": 1500000}})
    assert page.eval(PILL) == ["on paused", "12:34", "집중 3", "flex"]
    assert opacity(page, "#dk-timer") == "0.6"
    now = page.eval("Date.now()")
    emit(page, "desk", {"t": "state", "timer": {"kind": "pomo", "phase": "long", "round": 4, "paused": False,
                                                "left": 0, "end": now + 900000, "total": 900000}})
    assert page.eval(PILL)[:3] == ["on brk", "15:00", "휴식"]
    assert page.eval("getComputedStyle(document.querySelector('#dk-timer .dot')).backgroundColor") == "rgb(61, 220, 151)"
    page.eval("__clock.set(%d)" % (now + 900000 + 5000))
    page.sleep(0.4)
    assert page.eval(PILL)[1] == "00:00", "a timer past its end shows 00:00 until the next state"
    emit(page, "desk", {"t": "state", "timer": {"kind": "timer", "phase": "work", "round": 1, "paused": False}})
    assert page.eval(PILL)[:3] == ["on", "00:00", "타이머"]
    emit(page, "desk", {"t": "state", "timer": None})
    assert page.eval(PILL)[3] == "none"
    page.close()


def test_a_ring_flashes_over_everything_and_restarts_when_another_arrives():
    page = desk()
    emit(page, "face", {"off": True})
    emit(page, "desk", {"t": "ring", "kind": "alarm"})
    got = page.eval("""(function () { var f = document.getElementById('dk-flash'), s = getComputedStyle(f);
        return [f.className, s.animationName, s.animationIterationCount, s.animationDuration,
                f.compareDocumentPosition(document.getElementById('dk-off')) & Node.DOCUMENT_POSITION_PRECEDING]; })()""")
    assert got[:4] == ["on", "dkflash", "3", "1.6s"] and got[4]
    for kind in ("settings", "monitors", "updating"):
        emit(page, "desk", {"t": kind})
    assert page.eval("__calls.length") == 1
    page.close()


def test_the_mini_clock_drags_opens_on_double_click_dims_and_never_shows_pill_or_flash():
    page = desk("mini", hello={"opacity": 0.5, "showWidgets": False,
                               "timer": {"kind": "timer", "phase": "work", "round": 1, "paused": True, "left": 60000}})
    assert page.eval("document.body.style.opacity") == "0.5"
    assert page.eval("document.getElementById('dk-timer').className") == ""
    emit(page, "desk", {"t": "ring"})
    assert page.eval("document.getElementById('dk-flash').className") == ""
    emit(page, "desk", SYS)
    assert page.eval("document.getElementById('dk-w').className") == ""
    page.eval("""(function () {
        var at = document.querySelector('.mn-t');
        at.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, detail: 1}));
        at.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, detail: 2}));
        at.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 2, detail: 1}));
        at.dispatchEvent(new MouseEvent('dblclick', {bubbles: true, button: 0, detail: 2}));
    })()""")
    page.sleep(0.05)
    assert page.eval("__calls.slice(1)") == [["drag", {}], ["act", {"name": "open"}]]
    assert page.eval("getComputedStyle(document.body).cursor") == "grab"
    page.close()


def test_a_saver_window_stops_the_saver_on_each_key_or_button_but_not_on_movement():
    page = desk("saver")
    page.eval_async("""document.dispatchEvent(new MouseEvent('mousemove', {bubbles: true}));
                       document.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', bubbles: true}));
                       document.dispatchEvent(new KeyboardEvent('keydown', {key: 'b', bubbles: true}));
                       document.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0}));""")
    page.sleep(0.05)
    assert page.eval("__calls.slice(1)") == [["act", {"name": "saver_off"}]] * 3
    page.close()


def test_the_cursor_hides_three_seconds_after_the_last_move_and_not_before_a_move():
    page = desk()
    page.sleep(3.2)
    assert not page.eval("document.documentElement.classList.contains('dk-idle')")
    page.eval("document.dispatchEvent(new MouseEvent('mousemove', {bubbles: true}))")
    page.sleep(1.5)
    assert not page.eval("document.documentElement.classList.contains('dk-idle')")
    page.sleep(1.8)
    assert page.eval("document.documentElement.classList.contains('dk-idle')")
    assert page.eval("getComputedStyle(document.body).cursor") == "none"
    assert page.eval("document.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))") is False
    page.close()


def test_without_the_bridge_or_in_a_frame_the_layer_stays_out_and_the_face_still_shows():
    page = open_face(face_address("flip"))
    assert page.eval("[!!document.getElementById('dk'), document.querySelector('.th.on').dataset.t]") == [False, "flip"]
    page.close()
    page = desk(hello=False)
    assert page.eval("[document.getElementById('dk-w').className, document.getElementById('dk-timer').className]") == ["", ""]
    page.eval("""(function () { var f = document.createElement('iframe'); f.id = 'preview';
        f.src = '/face.html?role=clock&face=rings&embed=1'; document.body.appendChild(f); })()""")
    page.wait_for("document.getElementById('preview').contentDocument && document.getElementById('preview').contentDocument.querySelector('.th.on')")
    assert page.eval("""(function () { var d = document.getElementById('preview').contentDocument;
        return [!!d.getElementById('dk'), d.documentElement.classList.contains('desk-clock')]; })()""") == [False, True]
    page.close()


def test_a_crafted_role_falls_back_to_clock_and_server_paths_fail_offline():
    page = open_face("face.html?role=mini%22%20onload%3D1%20x&face=flip&embed=1")
    assert page.eval("[document.documentElement.dataset.role, document.documentElement.className.split(' ').filter(c => c.indexOf('desk') === 0)]") == \
        ["clock", ["desk", "desk-clock"]]
    assert page.eval_async("try { await fetch('/api/designs/abc'); return 'fetched'; } catch (e) { return e.message; }") == "offline"
    assert page.eval_async("try { var r = await fetch('/app.css'); return r.ok; } catch (e) { return e.message; }") is True
    page.close()


def test_the_tools_layer_stays_empty_on_the_desktop_and_honours_its_overlay_parameters():
    page = open_face(face_address("flip"))
    got = page.eval("""[!!window.VTX, VTX.state(), document.getElementById('xpill').hidden,
        document.getElementById('xcities').hidden, document.getElementById('xbig').hidden]""")
    assert got == [True, None, True, True, True]
    page.close()
    page = open_face(face_address("flip", tz="UTC", extra="&cities=Asia%2FKolkata,Asia%2FTokyo,Bad%2FZone,UTC,Europe%2FParis,America%2FNew_York"
                                  "&timer=25"), at=(2026, 0, 5, 12, 0, 0))
    got = page.eval("""[Array.from(document.querySelectorAll('.xchip .xcn')).map(n => n.textContent),
        document.querySelector('.xchip .xcd').textContent, VTX.state().kind,
        document.querySelector('#xpill .xpt').textContent]""")
    assert got[0] == ["Kolkata", "Tokyo", "UTC", "Paris"]
    assert got[1:] == ["+5.5h", "timer", "25:00"]
    page.close()
