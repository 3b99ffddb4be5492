"""The desktop layer of the face page: off, dim, widgets, timer pill, ring flash, the mini clock's drag,
double click and opacity, the saver's exit, the idle cursor. Figures, media, timers and rings come from
the real program (its metrics feed over fixture /proc and /sys trees, a test media player on the private
bus, timers started through the bridge), its page shown in the program's automation view; the page-only
cases use a stand-in bridge that records the commands and sends the core's events."""
from conftest import program, wait_until
from face_page import face_address, move_clock, open_face, page_errors
from shell_program import write_settings
from test_feeds_program import start_player, write_tree

HELLO = {"dim": False, "off": False, "opacity": 1.0, "role": "clock", "showWidgets": True, "timer": None,
         "lang": "en", "widgets": {"sys": True, "cpu": True, "mem": True, "battery": True, "net": True,
                                   "temp": False, "media": True, "corner": "bl", "scope": "clock"}}
SYS = {"t": "sys", "cpu": 7.4, "mem": 4 * 1024 ** 3, "memTotal": 16 * 1024 ** 3, "rx": 2048, "tx": 100,
       "temp": None, "bat": 81, "charging": False}


def desk(role="clock", hello=None, **options):
    page = open_face(face_address("minimal", role=role), hello=dict(HELLO, **(hello or {})), **options)
    page.wait_for("document.getElementById('dk')")
    return page


def emit(page, event, payload):
    import json
    page.eval("__emit(%s, %s)" % (json.dumps(event), json.dumps(payload)))


def opacity(page, selector):
    """A computed opacity, on a stand-in page or in the program's view."""
    script = "getComputedStyle(document.querySelector(%r)).opacity" % selector
    return page.eval(script) if hasattr(page, "eval") else page.execute_script("return " + script)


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
        # The shade fades for 1.2 s: its end, not a moment picked after it, is what the row expects.
        page.wait_for("getComputedStyle(document.querySelector('#dk-off')).opacity === %r" % shade)
        assert page.eval("['dk-off','dk-dim'].map(c => document.documentElement.classList.contains(c))") == [off, dim]
    page.close()


# A clock face with the real bridge in the program's automation view. Every "desk" event is kept with
# what the layer shows right after it (the layer's own listener runs first).
PROGRAM_FACE = "vellumtide://app/" + face_address("minimal", lang="%s")
RECORD = """
    window.seen = [];
    VTN.listen('desk', e => {
        const box = document.getElementById('dk-w'), pill = document.getElementById('dk-timer');
        window.seen.push({payload: e.payload, box: [box.className, box.querySelectorAll('img, .dk-tt b').length,
            (box.querySelector('.dk-tt') || {}).textContent,
            Array.from(box.querySelectorAll('.dk-sys > span')).map(s => s.textContent)],
            flash: document.getElementById('dk-flash').className, pill: pill.className});
    });
    return true;"""
STAT = "cpu  %d 0 %d %d 0 0 0 0\ncpu0 1 0 1 1 0 0 0 0\n"
NET_DEV = ("Inter-|   Receive                            |  Transmit\n"
           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n"
           "    lo: 999999 0 0 0 0 0 0 0 999999 0 0 0 0 0 0 0\n"
           "  eth0: %d 0 0 0 0 0 0 0 %d 0 0 0 0 0 0 0\n")


def program_face(desktop, webdriver, settings, lang="en"):
    write_settings(desktop, settings)
    session = webdriver(program("vellumtide"))
    session.get(PROGRAM_FACE % lang)
    wait_until(lambda: session.execute_script("return !!document.getElementById('dk')"), what="the desktop layer")
    session.execute_script(RECORD)
    return session


def seen(session, kind):
    return [e for e in session.execute_script("return window.seen;") if e["payload"].get("t") == kind]


def test_widgets_show_the_programs_figures_and_media_as_text_in_the_chosen_corner(desktop, webdriver, tmp_path):
    proc, sys_root = tmp_path / "proc", tmp_path / "sys"
    write_tree(proc, {"stat": STAT % (100, 100, 800), "meminfo": "MemTotal: 16777216 kB\nMemAvailable: 12582912 kB\n",
                      "net/dev": NET_DEV % (1000, 500)})
    write_tree(sys_root, {"class/power_supply/BAT0/type": "Battery\n", "class/power_supply/BAT0/capacity": "81\n",
                          "class/power_supply/BAT0/status": "Discharging\n"})
    desktop.env.update(VT_PROC_ROOT=str(proc), VT_SYS_ROOT=str(sys_root))
    # The figures go out only while a face window is open: the mini clock is one.
    session = program_face(desktop, webdriver, {"widgets": {"sys": True, "media": True}, "mini": {"on": True}})

    # The next round sees 74 of 1000 processor ticks busy, and 4096 bytes in and 200 out over its 2 s.
    write_tree(proc, {"stat": STAT % (137, 137, 1726), "net/dev": NET_DEV % (5096, 700)})
    busy = wait_until(lambda: [e for e in seen(session, "sys") if e["payload"]["cpu"] == 7], timeout=15,
                      what="the figures of the next round")[0]
    assert busy["payload"] == {"t": "sys", "cpu": 7, "mem": 4 * 1024 ** 3, "memTotal": 16 * 1024 ** 3, "rx": 2048,
                               "tx": 100, "temp": None, "bat": 81, "charging": False}
    assert busy["box"][0] == "on bl"
    assert busy["box"][3] == ["CPU7%", "RAM4.0GB / 16.0GB", "NET↓2.0KB/s ↑100B/s", "BAT81%"]

    # Outside text stays text: the player's markup shows as written.
    start_player(desktop, ["test", "--title", "<img src=x onerror=alert(1)>Song & more", "--artist", "<b>Band</b>"],
                 "player.log")
    media = wait_until(lambda: [e for e in seen(session, "media") if e["payload"]["now"]], timeout=15,
                       what="the media report")[0]
    assert media["box"][1:3] == [0, "<img src=x onerror=alert(1)>Song & more <b>Band</b>"]

    def save_widgets(**changes):
        session.execute_script("""
            const all = await VTN.invoke('get_all');
            Object.assign(all.settings.widgets, arguments[0]);
            await VTN.invoke('set_settings', {settings: all.settings});""", changes)

    box_class = "return document.getElementById('dk-w').className"
    for corner, want in (("tr", "on tr"), ("javascript:x on", "on bl")):
        save_widgets(corner=corner)
        wait_until(lambda: session.execute_script(box_class) == want, what=f"the box for corner {corner!r}")
    save_widgets(sys=False, media=False)
    wait_until(lambda: session.execute_script(box_class) == "", what="the box gone")


PILL = """(function () { var p = document.getElementById('dk-timer');
    return [p.className, p.querySelector('.t').textContent, p.querySelector('.l').textContent, getComputedStyle(p).display]; })()"""


def test_the_timer_pill_and_the_ring_flash_follow_the_programs_timer_in_the_layer_language(desktop, webdriver):
    session = program_face(desktop, webdriver, {"general": {"lang": "ko"}}, lang="ko")
    pill = lambda: session.execute_script("return " + PILL)  # noqa: E731
    session.execute_script("await VTN.invoke('act', {name: 'pomo', min: 25})")
    wait_until(lambda: pill()[0] == "on", what="the pill of the focus timer")
    assert pill()[1] in ("25:00", "24:59") and pill()[2] == "집중 1"
    session.execute_script("await VTN.invoke('act', {name: 'pause'})")
    wait_until(lambda: pill()[0] == "on paused", what="the paused pill")
    assert opacity(session, "#dk-timer") == "0.6"

    session.execute_script("await VTN.invoke('act', {name: 'timer', min: 1})")
    wait_until(lambda: pill()[0] == "on" and pill()[2] == "타이머", what="the pill of the plain timer")
    ring = wait_until(lambda: seen(session, "ring"), timeout=75, what="the ring")[0]
    assert (ring["payload"]["kind"], ring["flash"]) == ("timer", "on")
    got = session.execute_script("""const f = document.getElementById('dk-flash'), s = getComputedStyle(f);
        return [s.animationName, s.animationIterationCount, s.animationDuration,
                !!(f.compareDocumentPosition(document.getElementById('dk-off')) & Node.DOCUMENT_POSITION_PRECEDING)];""")
    assert got == ["dkflash", "3", "1.6s", True]  # over everything, the off shade included
    wait_until(lambda: pill()[3] == "none", what="the pill gone with the ended timer")


def test_the_pill_shows_a_long_break_and_a_timer_past_its_end_and_other_desk_kinds_call_nothing():
    """What real time takes long to reach (a long break, a phase's end), with the page's clock pinned."""
    page = desk(hello={"lang": "ko"})
    now = page.eval("Date.now()")
    emit(page, "desk", {"t": "state", "timer": {"kind": "pomo", "phase": "long", "round": 4, "paused": False,
                                                "left": 0, "end": now + 900000, "total": 900000}})
    assert page.eval(PILL)[:3] == ["on brk", "15:00", "휴식"]
    assert page.eval("getComputedStyle(document.querySelector('#dk-timer .dot')).backgroundColor") == "rgb(61, 220, 151)"
    page.eval("__clock.set(%d)" % (now + 900000 + 5000))
    page.wait_for("%s[1] === '00:00'" % PILL)
    assert page.eval(PILL)[1] == "00:00", "a timer past its end shows 00:00 until the next state"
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
    assert page.eval("__calls.slice(1)") == [["drag", {}], ["act", {"name": "open"}]]
    assert page.eval("getComputedStyle(document.body).cursor") == "grab"
    page.close()


def test_a_mini_clock_stays_clear_until_it_knows_its_opacity():
    # Its hello not answered yet: the page shows nothing rather than painting once opaque.
    pending = ("Object.defineProperty(window, '__hello', {get: function () { return {then: function () {}}; },"
               " set: function () {}});")
    page = desk("mini", script=pending)
    assert page.eval("document.body.style.opacity") == "0"
    for payload, opacity in [({"opacity": 0.7}, "0.7"), ({"opacity": None}, ""), ({"opacity": 0.3}, "0.3")]:
        emit(page, "face", payload)
        assert page.eval("document.body.style.opacity") == opacity, payload
    page.close()
    # A hello that fails leaves it opaque.
    page = open_face(face_address("minimal", role="mini"), hello=False)
    page.wait_for("document.getElementById('dk')")
    assert page.eval("document.body.style.opacity") == ""
    page.close()


def test_a_saver_window_stops_the_saver_on_each_key_or_button_but_not_on_movement():
    page = desk("saver")
    page.eval_async("""document.dispatchEvent(new MouseEvent('mousemove', {bubbles: true}));
                       document.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', bubbles: true}));
                       document.dispatchEvent(new KeyboardEvent('keydown', {key: 'b', bubbles: true}));
                       document.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0}));""")
    assert page.eval("__calls.slice(1)") == [["act", {"name": "saver_off"}]] * 3
    page.close()


def test_the_cursor_hides_three_seconds_after_the_last_move_and_not_before_a_move():
    page = desk()
    page.sleep(3.2)  # a window in which nothing is to happen: with no move the cursor stays
    assert not page.eval("document.documentElement.classList.contains('dk-idle')")
    # How long after the move the cursor hides, on the page's own clock: a loaded machine may look late,
    # but the class must not come early.
    page.eval("""(function () {
        var html = document.documentElement;
        new MutationObserver(function () {
            if (html.classList.contains('dk-idle') && !window.__hidAfter) window.__hidAfter = performance.now() - window.__movedAt;
        }).observe(html, {attributes: true, attributeFilter: ['class']});
        window.__movedAt = performance.now();
        document.dispatchEvent(new MouseEvent('mousemove', {bubbles: true}));
    })()""")
    page.wait_for("window.__hidAfter")
    assert page.eval("window.__hidAfter") >= 2990  # the page's clock is coarsened to a few ms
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


def test_hand_made_timer_addresses_leave_the_tools_layer_running():
    # Two 0-minute phases: each lasts a minute, so finishing one does not finish the next at once.
    page = open_face(face_address("flip", extra="&pomo=0-0"))
    pill = "[VTX.state() && VTX.state().phase, document.querySelector('#xpill .xpl').textContent, " \
           "document.querySelector('#xpill .xpt').textContent]"
    assert page.eval(pill) == ["work", "Focus 1", "01:00"]
    move_clock(page, "__clock.now() + 61000")
    assert page.eval(pill) == ["brk", "Break 1", "01:00"]
    assert page_errors(page) == []
    page.close()
    for value, want in [("Infinity", None), ("1e999", None), ("2.5min", "02:30")]:
        page = open_face(face_address("flip", extra="&timer=" + value))
        got = page.eval("[VTX.state() && VTX.state().kind, document.getElementById('xpill').hidden, "
                        "document.querySelector('#xpill .xpt').textContent]")
        assert got == (["timer", False, want] if want else [None, True, ""]), value
        assert page_errors(page) == []
        page.close()


def test_the_widget_row_shows_only_with_widgets_and_then_the_faces_keep_clear_of_it():
    page = open_face(face_address("minimal"))
    row = """[document.getElementById('xbot').parentNode.id, document.getElementById('xbot').hidden,
        document.getElementById('stage').classList.contains('xpad'),
        getComputedStyle(document.querySelector('.th[data-t=minimal]')).paddingBottom,
        getComputedStyle(document.querySelector('.th[data-t=design]')).paddingBottom]"""
    assert page.eval(row) == ["xl", True, False, "0px", "0px"]
    page.eval("(document.getElementById('xbot').append(document.createElement('div')), "
              "dispatchEvent(new Event('vt:ui')), 0)")
    assert page.eval(row) == ["xl", False, True, "144px", "0px"]  # 20% of the 720 px side
    page.eval("(document.getElementById('xbot').textContent = '', dispatchEvent(new Event('vt:ui')), 0)")
    assert page.eval(row) == ["xl", True, False, "0px", "0px"]
    page.close()
