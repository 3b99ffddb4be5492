"""The built-in faces drawn in the real engine at pinned instants: flip cards, hands, rings, sky,
segments, dots, words, and what the address's options change."""
from face_page import REDUCED_MOTION, catalog_codes, face_address, move_clock, open_face, page_errors, set_local

SEGMENTS = """
  (function (row) {
    return Array.from(document.querySelectorAll(row + ' svg.s7')).map(function (digit) {
      return Array.from(digit.querySelectorAll('rect')).map(function (r) { return r.classList.contains('on') ? '1' : '0'; }).join('');
    });
  })(%r)
"""


def test_flip_cards_keep_two_hour_digits_and_flip_to_the_next_second():
    page = open_face(face_address("flip", h24=False), at=(2026, 0, 5, 9, 0, 0))
    cards = "Array.from(document.querySelectorAll('.fc')).map(c => Array.from(c.querySelectorAll('b')).map(b => b.textContent).join(''))"
    assert page.eval(cards) == ["0000", "9999", "0000", "0000", "0000", "0000"]
    assert page.eval("document.querySelector('.flw .AP').textContent") == "AM"
    last = "document.querySelectorAll('.fc')[5]"
    to_second = "(__clock.local(2026, 0, 5, 9, 0, %d), document.dispatchEvent(new Event('visibilitychange')))"
    # One script moves the clock twice, the second time within the flap's 620 ms, however loaded the machine.
    turning = page.eval_async("""%s;
        const turning = [%s[5], %s.classList.contains('go')];
        await new Promise(r => setTimeout(r, 200));  // into the flap's turn
        %s;
        return turning;""" % (to_second % 1, cards, last, to_second % 2))
    # upper half new, lower half old, upper flap old, lower flap new while the flap turns
    assert turning == ["1001", True]
    page.wait_for("!%s.classList.contains('go')" % last)  # the flaps are hidden again
    assert page.eval(cards)[5][:2] == "22", "both halves show the newer digit"
    assert page_errors(page) == []
    page.close()


def test_with_reduced_motion_cards_change_at_once_and_the_second_hand_jumps():
    page = open_face(face_address("flip"), at=(2026, 0, 5, 9, 0, 0), script=REDUCED_MOTION)
    set_local(page, 9, 0, 1)
    got = page.eval("(function (c) { return [c.className, Array.from(c.querySelectorAll('b')).map(b => b.textContent).join('')]; })(document.querySelectorAll('.fc')[5])")
    assert got == ["fc", "1111"]
    page.close()
    page = open_face(face_address("analog"), at=(2026, 0, 5, 10, 10, 30), script=REDUCED_MOTION)
    move_clock(page, "__clock.now() + 700")
    assert page.eval("document.getElementById('sh').getAttribute('transform')") == "rotate(180.00)"
    page.close()


def test_analog_hands_turn_with_the_time_and_the_second_hand_follows_the_seconds_option():
    page = open_face(face_address("analog"), at=(2026, 0, 5, 10, 10, 30))
    hands = "['hh','mh','sh'].map(id => document.getElementById(id).getAttribute('transform'))"
    assert page.eval(hands) == ["rotate(305.3)", "rotate(63.0)", "rotate(180.00)"]
    assert page.eval("document.querySelectorAll('#ticks line').length") == 60
    window = page.eval("document.getElementById('awin').textContent")
    assert window == page.eval("new Intl.DateTimeFormat('en-US', {weekday: 'short', day: 'numeric'}).format(new Date()).toUpperCase()")
    page.close()
    page = open_face(face_address("analog", sec=False, date=False), at=(2026, 0, 5, 22, 45, 0))
    assert page.eval("getComputedStyle(document.getElementById('sh')).display") == "none"
    assert page.eval("document.getElementById('hh').getAttribute('transform')") == "rotate(322.5)"
    assert page.eval("document.getElementById('awin').textContent") == ""
    page.close()


# The length of each ring's drawn arc (its visible pieces and tip) in percent of the ring.
DRAWN_ARCS = """['rh', 'rm', 'rs'].map(function (id) {
  var circle = document.getElementById(id), length = 0;
  circle.nextElementSibling.querySelectorAll('path').forEach(function (path) {
    if (getComputedStyle(path).visibility === 'visible') length += path.getTotalLength();
  });
  return 100 * length / (2 * Math.PI * circle.r.baseVal.value);
})"""


def test_rings_measure_the_hour_in_twelve_or_twenty_four_hours():
    for h24, hour_arc in ((False, "29.17 100"), (True, "64.58 100")):
        page = open_face(face_address("rings", h24=h24), at=(2026, 0, 5, 15, 30, 0))
        arcs = page.eval("['rh','rm','rs'].map(id => document.getElementById(id).getAttribute('stroke-dasharray'))")
        assert arcs == [hour_arc, "50.00 100", "0.00 100"], h24
        drawn = page.eval(DRAWN_ARCS)
        assert all(abs(got - float(arc.split()[0])) < 0.05 for got, arc in zip(drawn, arcs)), (h24, drawn)
        set_local(page, 15, 59, 45)
        drawn = page.eval(DRAWN_ARCS)
        assert abs(drawn[1] - 99.58) < 0.05 and abs(drawn[2] - 75) < 0.05, ("drawn as the arcs grow", drawn)
        page.close()


def test_the_sky_colours_and_the_sun_or_moon_follow_the_hour():
    rows = [
        ((7, 0), "linear-gradient(rgb(86, 119, 181), rgb(244, 182, 141))", False, "15%", 64.47),
        ((12, 0), "linear-gradient(rgb(62, 142, 224), rgb(169, 214, 247))", False, "50%", 20.0),
        ((0, 0), "linear-gradient(rgb(10, 16, 48), rgb(28, 40, 80))", True, "50%", 20.0),
    ]
    page = open_face(face_address("sky"), at=(2026, 0, 5, 7, 0, 0))
    for (h, m), background, moon, left, top in rows:
        set_local(page, h, m, 0)
        got = page.eval("""(function () {
            var sun = document.getElementById('sun');
            return [document.querySelector('.th[data-t=sky]').style.backgroundImage, sun.classList.contains('moon'),
                    sun.style.left, parseFloat(sun.style.top)];
        })()""")
        assert got[:3] == [background, moon, left], (h, m)
        assert abs(got[3] - top) < 0.01, (h, m)
    page.close()


def test_segment_faces_leave_the_first_hour_digit_dark_before_ten_in_twelve_hours():
    page = open_face(face_address("alarm", h24=False), at=(2026, 0, 5, 9, 5, 27))
    assert page.eval(SEGMENTS % "#al") == ["0000000", "1111011", "1111110", "1011011", "1101101", "1110000"]
    indicator = "[document.getElementById('alind').hidden, document.getElementById('alind').classList.contains('on')]"
    assert page.eval(indicator) == [False, False]
    set_local(page, 12, 0, 0)
    assert page.eval(indicator) == [False, True]
    set_local(page, 0, 0, 0)
    assert page.eval(indicator) == [False, False]
    page.close()
    page = open_face(face_address("alarm"), at=(2026, 0, 5, 21, 5, 0))
    assert page.eval(indicator)[0] is True
    assert page.eval(SEGMENTS % "#al")[:2] == ["1101101", "0110000"]
    page.close()
    page = open_face(face_address("lcd", h24=False, sec=False), at=(2026, 0, 5, 9, 5, 0))
    assert page.eval(SEGMENTS % "#lc")[:4] == ["0000000", "1111011", "1111110", "1011011"]
    assert page.eval("getComputedStyle(document.querySelector('#lc > .sg')).display") == "none"
    assert page.eval("[document.getElementById('lw').textContent, document.querySelector('.lcd-top .AP').textContent]") == ["MON", "AM"]
    page.close()


def test_the_dot_matrix_keeps_its_columns_and_grows_without_seconds():
    for sec, cols in ((True, 41), (False, 26)):
        page = open_face(face_address("dots", h24=False, sec=sec), at=(2026, 0, 5, 9, 5, 0), size=(1280, 720))
        got = page.eval("""(function () {
            var m = document.getElementById('dm');
            return [m.children.length, getComputedStyle(m).gridTemplateColumns.split(' ').length,
                    parseFloat(m.style.getPropertyValue('--d')),
                    Array.from(m.children).slice(0, 41).map(function (c) { return c.classList.contains('on') ? 1 : 0; })];
        })()""")
        assert got[0] == cols * 7 and got[1] == cols, sec
        assert got[2] == round(min(1280 * .86 / (cols * 1.3), 720 * .34 / (7 * 1.3)), 1), sec
        assert got[3][:5] == [0, 0, 0, 0, 0], "blank hour glyph"
        page.close()


LIT = """Array.from(document.querySelectorAll('#wg > span.lit')).map(s => s.textContent).join('')"""
DOTS = "document.querySelectorAll('#wd > i.lit').length"


def test_word_clock_lights_the_english_and_korean_words():
    page = open_face(face_address("word"), at=(2026, 0, 5, 10, 35, 0))
    assert page.eval(LIT) == "ITISTWENTYFIVETOELEVEN"
    set_local(page, 7, 59, 0)
    assert page.eval(LIT) == "ITISFIVETOEIGHT" and page.eval(DOTS) == 4
    set_local(page, 0, 0, 0)
    assert page.eval(LIT) == "ITISTWELVEOCLOCK" and page.eval(DOTS) == 0
    page.close()
    page = open_face(face_address("word", lang="ko"), at=(2026, 0, 5, 12, 5, 0))
    assert page.eval("document.getElementById('wg').className") == "wg ko"
    assert page.eval(LIT) == "지금은오후열두시오분"
    set_local(page, 0, 30, 0)
    assert page.eval(LIT) == "지금은오전열두시삼십분"
    set_local(page, 12, 3, 0)
    assert page.eval(LIT) == "지금은정오"
    page.close()
    page = open_face(face_address("word", lang="ja"), at=(2026, 0, 5, 12, 5, 0))
    assert page.eval("document.getElementById('wg').className") == "wg"
    page.close()


def test_swiss_bar_runs_from_empty_at_second_zero_to_full_at_fifty_nine():
    page = open_face(face_address("swiss", h24=False), at=(2026, 0, 5, 9, 0, 0))
    assert page.eval("document.querySelector('.sw-t .H').textContent") == "09"
    bar = "document.getElementById('swb').style.transform"
    assert page.eval(bar) == "scaleX(0)"
    set_local(page, 9, 0, 59)
    assert page.eval(bar) == "scaleX(1)"
    assert page.eval("document.documentElement.classList.contains('light')")
    page.close()


def test_text_faces_write_hour_minutes_seconds_period_and_date():
    rows = [("minimal", False, "9", "AM"), ("serif", True, "09", ""), ("aurora", False, "9", "AM"),
            ("sky", True, "09", "")]
    for face, h24, hour, period in rows:
        page = open_face(face_address(face, h24=h24), at=(2026, 0, 5, 9, 0, 7))
        got = page.eval("""(function () {
            var s = document.querySelector('.th.on');
            var t = function (c) { var n = s.querySelector('.' + c); return n ? n.textContent : null; };
            return [t('H'), t('M'), t('S'), t('AP'), t('D')];
        })()""")
        assert got[0] == hour and got[3] == period, face
        assert got[1] == "00" and got[4] == "Monday, January 5", face
        assert got[2] in ("07", None), face
        page.close()
    page = open_face(face_address("nixie", h24=False), at=(2026, 0, 5, 9, 0, 7))
    assert page.eval("Array.from(document.querySelectorAll('.nx-d')).map(d => d.textContent).join('')") == "090007"
    assert page.eval("document.querySelector('.nxw .AP').textContent") == "AM"
    page.close()


def test_the_address_options_set_the_page_classes_language_and_zone():
    page = open_face(face_address("custom", sec=False, date=False, lang="KO"), at=(2026, 0, 5, 15, 4, 0))
    got = page.eval("""[document.documentElement.className, document.documentElement.lang,
        document.querySelector('.th.on').dataset.t, getComputedStyle(document.querySelector('.flw .D')).display,
        getComputedStyle(document.querySelector('#fl > .sg')).display, VT.lang(), VT.h24()]""")
    assert set(got[0].split()) >= {"ov", "emb", "nosec", "nodate", "desk", "desk-clock"}
    assert got[1:] == ["ko-KR", "flip", "none", "none", "ko", True]
    page.close()
    page = open_face(face_address("minimal", h24=False, lang="ko"), at=(2026, 0, 5, 15, 4, 0))
    assert page.eval("document.querySelector('.mn-t .AP').textContent") == "오후"
    assert page.eval("document.querySelector('.mn .D').textContent") == "1월 5일 월요일"
    page.close()
    # A zone shows that zone's time; an unknown zone leaves the computer's.
    page = open_face(face_address("minimal", tz="Asia%2FSeoul"), at=(2026, 0, 5, 9, 0, 0))
    move_clock(page, "Date.UTC(2026, 0, 5, 15, 30, 0)")
    assert page.eval("[document.querySelector('.mn-t .H').textContent, document.querySelector('.mn-t .M').textContent, document.querySelector('.mn .D').textContent, VT.tz(), VT.off('Asia/Seoul'), VT.city('Asia/Seoul')]") == \
        ["00", "30", "Tuesday, January 6", "Asia/Seoul", "GMT+9", "Seoul"]
    assert page.eval("VT.off('UTC')") == "GMT+0"
    page.close()
    page = open_face(face_address("minimal", tz="Nowhere%2FLand"), at=(2026, 0, 5, 9, 0, 0))
    assert page.eval("document.querySelector('.mn-t .H').textContent") == "09"
    page.close()
    for tail, emb in (("&embed=1", True), ("&embed=1&transparent=1", False), ("", False)):
        page = open_face("face.html?face=rings" + tail)
        assert page.eval("document.documentElement.classList.contains('emb')") is emb, tail
        background = page.eval("getComputedStyle(document.querySelector('.th.on')).backgroundColor")
        assert (background != "rgba(0, 0, 0, 0)") is emb, tail
        page.close()


# The design engine's global, its script element and the catalogue's global.
ENGINE_LOADED = "[!!window.VTD, !!document.querySelector('script[src^=\"/design.js\"]'), !!window.VTC]"


def test_a_design_code_in_the_address_mounts_the_design_and_a_bad_code_leaves_flip():
    code = catalog_codes(1)[0]
    page = open_face("face.html?role=clock&lang=en&h24=0&sec=0&date=1&d=%s&embed=1" % code)
    assert page.eval(ENGINE_LOADED) == [True, True, False]
    page.wait_for("document.querySelector('.th[data-t=design].on .dz')")
    got = page.eval("""[document.querySelector('.th.on').dataset.t, document.querySelectorAll('.th.on').length,
        document.querySelector('.dz .t-sec') ? getComputedStyle(document.querySelector('.dz .t-sec')).display : 'none']""")
    assert got == ["design", 1, "none"]
    assert page_errors(page) == []
    page.close()
    page = open_face("face.html?role=clock&d=zNOTACODE&embed=1")
    page.sleep(0.3)  # a window in which the bad code is not to replace the face
    assert page.eval("document.querySelector('.th.on').dataset.t") == "flip"
    page.close()


# The style sheets the page links, by path.
STYLE_SHEETS = "Array.from(document.styleSheets, s => s.href && new URL(s.href).pathname).filter(Boolean)"


def test_a_built_in_face_loads_neither_the_design_engine_nor_the_site_controls_style_sheet():
    for face in ("flip", "analog", "rings"):
        page = open_face(face_address(face))
        assert page.eval(ENGINE_LOADED) == [False, False, False], face
        assert page.eval(STYLE_SHEETS) == ["/fonts/fonts.css", "/app.css", "/extras.css", "/desk/face.css"], face
        assert page.eval("document.querySelector('.th.on').dataset.t") == face
        assert page_errors(page) == [], face
        page.close()
