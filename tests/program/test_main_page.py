"""The main window's page in the real program: texts and error messages, the save cycle, the shortcut
recorder, alarms, the ring banner and its sounds, and pictures of every pane."""
import re
import time

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import wait_until
from main_page import DEFAULT_SIZE, MIN_SIZE, PANES, MainPage, saved_settings
from shell_program import minimise
from test_shell_commands import GRABBER


@pytest.fixture
def main_page(desktop, webdriver):
    return lambda settings=None: MainPage(desktop, webdriver, settings)


TEXT_ROWS = [
    # key, values, Korean, English
    ("min_n", {"n": 5}, "5분", "5 min"),
    ("e_bad_code", {"n": "?"}, "인증번호가 맞지 않아요. ?번 더 시도할 수 있어요.", "Wrong code. ? tries left."),
    ("round_n", {"n": 2}, "2번째", "Round 2"),
    ("new_ver", {"v": "0.2.0"}, "새 버전 0.2.0이(가) 있어요", "Version 0.2.0 is available"),
    ("code_sent", {}, "{e}(으)로 인증번호를 보냈어요. 10분 동안 유효해요.", "We sent a code to {e}. It is valid for 10 minutes."),
    ("no_such_key", {}, "no_such_key", "no_such_key"),
    ("site", {}, "vellumtide.com 열기", "Open vellumtide.com"),
]

ERROR_ROWS = [
    # error text, Korean, English
    ("network: connection refused", "인터넷에 연결할 수 없어요.", "Can’t reach the internet."),
    ("bad_email", "이메일 주소를 확인해 주세요.", "Check the email address."),
    ("nick_taken", "이미 쓰고 있는 닉네임이에요.", "That nickname is taken."),
    ("http_503", "문제가 생겼어요: http_503", "Something went wrong: http_503"),
    ("login_required", "문제가 생겼어요: login_required", "Something went wrong: login_required"),
    ("constructor", "문제가 생겼어요: constructor", "Something went wrong: constructor"),
]

HOSTILE = '<img src=x onerror="window.__ran=1">'


@pytest.mark.parametrize("lang", ["ko", "en"])
def test_texts_and_error_messages_read_right_in_both_languages(main_page, lang):
    page = main_page({"general": {"lang": lang}})
    column = 2 if lang == "ko" else 3
    for row in TEXT_ROWS:
        assert page.js("return VTM.t(arguments[0], arguments[1])", row[0], row[1]) == row[column], row[0]
    for row in ERROR_ROWS:
        assert page.js("return VTM.errMsg(arguments[0])", row[0]) == row[column - 1], row[0]
    assert page.js("return document.documentElement.lang") == lang

    # A server's error text is shown as text: the markup in it is neither built nor run.
    page.js("VTM.toast(VTM.errMsg(arguments[0]))", HOSTILE)
    assert page.js("return document.getElementById('toast').textContent") == (
        ("문제가 생겼어요: " if lang == "ko" else "Something went wrong: ") + HOSTILE)
    assert page.js("return document.querySelectorAll('#toast *').length") == 0
    # Even markup that reaches the document runs no script: only the program's own files may.
    # The picture fails to load; its error event reaches the markup's own handler first.
    page.js("""document.body.insertAdjacentHTML('beforeend', arguments[0]);
               const picture = document.body.lastElementChild;
               await new Promise(failed => picture.addEventListener('error', failed));""", HOSTILE)
    assert page.js("return window.__ran === undefined")


def test_every_pane_draws_its_texts_from_the_table(main_page):
    """A key missing from the table would show as the key itself."""
    page = main_page({"general": {"lang": "en"}, "alarms": [{"id": 1, "h": 7, "m": 0, "label": "", "on": True,
                                                             "days": []}]})
    for pane in PANES:
        page.go(pane)
        text = page.js("return document.body.innerText")
        leaked = re.findall(r"\b(?:[a-z]+_)+[a-z]+\b", text)
        assert leaked == [], (pane, leaked)


def test_a_burst_of_edits_sends_one_save_and_its_echo_is_not_a_reload(main_page):
    page = main_page()
    page.go("settings")
    page.count_settings_events()
    # Both clicks in one script: on a loaded machine two round trips can be further apart than the 200 ms.
    page.js("""document.querySelector("[data-tile='general/tray_time']").click();
               document.querySelector("[data-tile='general/notify']").click();""")
    wait_until(lambda: page.saves() == 1, what="one save")
    time.sleep(0.6)  # a window in which no second save is to come
    assert page.saves() == 1
    settings = saved_settings(page.desktop)
    assert settings["general"]["tray_time"] is False and settings["general"]["notify"] is False

    # A late second "settings" event with nothing new is an echo too: the page reads the settings again but
    # draws nothing. The page sends it itself, half a second after the core's own event.
    page.js("document.querySelector('#pane h2').dataset.mark = 1")
    page.js("""VTN.listen('desk', e => {
        if (e.payload.t !== 'settings' || window.__echo) return;
        window.__echo = setTimeout(() => {
            window.dispatchEvent(new CustomEvent('vt-event', {detail: JSON.stringify({event: 'desk', payload: {t: 'settings'}})}));
            window.__echoed = true;
        }, 500);
    });""")
    page.click("[data-tile='general/auto_update']")
    wait_until(lambda: page.saves() >= 2, what="the second save")
    saved = time.monotonic()
    page.wait("window.__echoed", "the late echo")
    time.sleep(max(0.0, saved + 1.6 - time.monotonic()))  # a window in which no redraw is to come
    assert page.js("return document.querySelector('#pane h2').dataset.mark") == "1"

    # A change made elsewhere right after a save of the page's own is no echo: the page takes it and draws
    # it, and its next save keeps it. The count already holds the late echo, which came through the same event.
    seen = page.saves()
    page.js("""document.querySelector("[data-tile='general/tray_time']").click();""")
    wait_until(lambda: page.saves() > seen, what="the third save")
    page.js("await VTN.invoke('act', {name: 'next'})")
    face = page.settings()["look"]["face"]
    page.wait("!document.querySelector('#pane h2').dataset.mark", "the redraw")
    page.js("""document.querySelector("[data-tile='general/notify']").click();""")
    wait_until(lambda: saved_settings(page.desktop)["general"]["notify"] is True, what="the next save")
    assert saved_settings(page.desktop)["look"]["face"] == face


def test_a_save_the_core_refuses_shows_why_and_gives_way_to_the_settings_in_force(main_page):
    """Labels that take the settings past the 4 MiB their file may hold (a field holds 512 Ki characters;
    the pane is hidden meanwhile, as laying out 4.5 million characters holds the page up for many seconds):
    the toast says why, the fields show the labels in force again, and the next edit saves as usual."""
    page = main_page({"general": {"lang": "en"}, "alarms": [{"id": n, "label": f"keep{n}"} for n in range(1, 10)]})
    page.go("alarms")
    page.wait("document.querySelectorAll('.alabel').length === 9", "the alarms")
    page.js("""document.getElementById('pane').style.display = 'none';
               for (const field of document.querySelectorAll('.alabel')) {
                 field.value = 'x'.repeat(500000);
                 field.dispatchEvent(new Event('change', {bubbles: true}));
               }""")
    wait_until(lambda: page.js("return document.getElementById('toast').textContent") ==
               "The settings would pass 4 MiB and cannot be saved. Remove some alarms or custom designs.",
               timeout=30, what="the refusal")
    page.wait("[...document.querySelectorAll('.alabel')].every((field, n) => field.value === 'keep' + (n + 1))",
              "the labels in force")
    page.js("""document.getElementById('pane').style.display = '';
               const field = document.querySelector('.alabel');
               field.value = 'later';
               field.dispatchEvent(new Event('change', {bubbles: true}));""")
    wait_until(lambda: [a["label"] for a in saved_settings(page.desktop)["alarms"]] ==
               ["later"] + [f"keep{n}" for n in range(2, 10)], what="the next save")


RECORDER_ROWS = [
    # KeyboardEvent.code, ctrl, alt, shift, stored accelerator (None: ignored, still recording)
    ("F5", True, False, True, "CommandOrControl+Shift+F5"),
    ("F9", False, False, False, "F9"),
    ("KeyQ", False, False, False, None),
    ("KeyQ", True, True, False, "CommandOrControl+Alt+Q"),
    ("Digit7", False, True, False, "Alt+7"),
    ("ArrowLeft", True, False, False, "CommandOrControl+Left"),
    ("PageDown", False, True, True, "Alt+Shift+PageDown"),
    ("Numpad5", True, False, False, None),
    ("Comma", True, False, False, None),
    ("ControlLeft", True, False, False, None),
    ("Enter", True, False, False, None),
]


def test_the_key_recorder_keeps_shortcut_keys_and_ignores_the_rest(main_page):
    page = main_page()
    page.go("keys")
    for code, ctrl, alt, shift, stored in RECORDER_ROWS:
        page.click("[data-key='next']")
        page.js("window.dispatchEvent(new KeyboardEvent('keydown', {code: arguments[0], key: arguments[0], "
                "ctrlKey: arguments[1], altKey: arguments[2], shiftKey: arguments[3], bubbles: true}))",
                code, ctrl, alt, shift)
        recording = page.js("return !!document.querySelector('.keybtn.rec')")
        if stored is None:
            assert recording, code
            page.js("window.dispatchEvent(new KeyboardEvent('keydown', {code: 'Escape', key: 'Escape'}))")
            assert not page.js("return !!document.querySelector('.keybtn.rec')")
        else:
            assert not recording, code
            wait_until(lambda: saved_settings(page.desktop)["shortcuts"]["next"] == stored, what=stored)

    # A real key press on the keyboard, then Backspace to clear.
    page.click("[data-key='next']")
    page.desktop.run(["xdotool", "windowactivate", "--sync", page.window, "key", "ctrl+shift+F7"])
    wait_until(lambda: saved_settings(page.desktop)["shortcuts"]["next"] == "CommandOrControl+Shift+F7",
               what="the pressed keys")
    page.click("[data-key='next']")
    page.desktop.run(["xdotool", "key", "BackSpace"])
    wait_until(lambda: saved_settings(page.desktop)["shortcuts"]["next"] == "", what="the cleared shortcut")
    assert page.js("return document.querySelector(\"[data-key='next']\").textContent") in ("None", "없음")


def test_a_shortcut_that_cannot_be_grabbed_is_marked_until_a_save_registers_it(desktop, main_page):
    grabber = desktop.start(["/usr/bin/python3", "-c", GRABBER], log_name="grabber.log")
    wait_until(lambda: "READY" in grabber.log_path.read_text(), what="the other program's grab")
    page = main_page({"general": {"lang": "en"}})
    page.go("keys")
    page.click("[data-fn='reset-keys']")  # saves; Ctrl+Alt+T is taken
    page.wait("document.querySelector(\"[data-key='timer']\").classList.contains('bad')", "the mark")
    assert "In use by another app or not allowed." in page.js("return document.getElementById('pane').innerText")
    assert page.js("return document.querySelectorAll('.keybtn.bad').length") == 1

    page.click("[data-key='timer']")
    page.js("window.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyY', ctrlKey: true, altKey: true}))")
    page.wait("!document.querySelector('.keybtn.bad')", "the mark to go")


def test_a_new_alarm_near_midnight_keeps_its_hour(main_page):
    page = main_page()
    page.go("alarms")
    # The page reads the local time when the button is pressed: 23:58 on a Wednesday.
    page.js("""
        const fixed = new Date(2026, 11, 16, 23, 58, 30).getTime();
        window.Date = class extends Date {
          constructor(...a) { if (a.length) super(...a); else super(fixed); }
          static now() { return fixed; }
        };""")
    page.click("[data-fn='add-alarm']")
    alarm = wait_until(lambda: saved_settings(page.desktop)["alarms"], what="the saved alarm")[0]
    assert {k: alarm[k] for k in ("h", "m", "label", "on", "days")} == {
        "h": 23, "m": 3, "label": "", "on": True, "days": [False, True, True, True, True, True, False]}
    assert page.js("return document.querySelector('.atime').value") == "23:03"

    # Typing a time sets it and switches the alarm on.
    page.click(".alarm .tgb")
    page.js("const f = document.querySelector('.atime'); f.value = '06:45';"
            "f.dispatchEvent(new Event('change', {bubbles: true}))")
    wait_until(lambda: saved_settings(page.desktop)["alarms"][0]["h"] == 6, what="the typed time")
    alarm = saved_settings(page.desktop)["alarms"][0]
    assert (alarm["m"], alarm["on"]) == (45, True)


REFUSED_TIMES = ["", "9pm", "24:00", "12:60", "7:5", "07.30", "25:99"]  # the last one is pictured
DANGER = "rgb(229, 72, 77)"


def retype(page, css, text):
    """Replaces a field's text by typing over it, then leaves the field (which commits it)."""
    page.js("const f = document.querySelector(arguments[0]); f.focus(); f.select()", css)
    page.session.find_element(By.CSS_SELECTOR, css).send_keys((text or Keys.BACK_SPACE) + Keys.TAB)


def marked(page, css):
    """Whether the field is marked as refused: for assistive technology and by its red outline."""
    return page.js("const f = document.querySelector(arguments[0]);"
                   "return [f.getAttribute('aria-invalid'), getComputedStyle(f).borderTopColor]", css) == ["true", DANGER]


@pytest.mark.parametrize("lang, theme", [("ko", "light"), ("en", "dark")])
def test_time_fields_take_only_times(main_page, lang, theme):
    page = main_page({"general": {"lang": lang, "theme": theme},
                      "alarms": [{"id": 1, "h": 6, "m": 30, "label": "", "on": False, "days": []}],
                      "schedule": {"enabled": True, "off": "22:00", "on": "07:00"}})
    page.resize(MIN_SIZE)
    page.go("alarms")
    for typed in REFUSED_TIMES:
        retype(page, ".atime", typed)
        assert marked(page, ".atime"), typed
    page.picture(f"main-time-refused-{lang}-{theme}")
    # The next save carries the whole settings: the alarm kept its time and stayed off.
    retype(page, ".alabel", "Run")
    alarm = wait_until(lambda: (a := page.settings()["alarms"][0])["label"] == "Run" and a, what="the label")
    assert (alarm["h"], alarm["m"], alarm["on"]) == (6, 30, False)
    page.go("alarms")
    assert page.js("return document.querySelector('.atime').value") == "06:30"
    assert not marked(page, ".atime")

    # A one-digit hour is completed; the time switches the alarm on.
    retype(page, ".atime", "7:05")
    alarm = wait_until(lambda: (a := page.settings()["alarms"][0])["h"] == 7 and a, what="the new time")
    assert (alarm["m"], alarm["on"]) == (5, True)
    assert page.js("return document.querySelector('.atime').value") == "07:05"
    assert not marked(page, ".atime")

    page.go("auto")
    off, on = "[data-time='schedule/off']", "[data-time='schedule/on']"
    for typed in REFUSED_TIMES:
        retype(page, off, typed)
        assert marked(page, off), typed
    page.picture(f"main-schedule-refused-{lang}-{theme}")
    retype(page, on, "6:45")
    schedule = wait_until(lambda: (s := page.settings()["schedule"])["on"] == "06:45" and s, what="turn on at")
    assert schedule["off"] == "22:00"
    assert page.js("return document.querySelector(arguments[0]).value", on) == "06:45"
    retype(page, off, "23:10")
    wait_until(lambda: page.settings()["schedule"]["off"] == "23:10", what="turn off at")
    assert not marked(page, off)


def ringing_state(ringing):
    return {"t": "state", "clocks": True, "saver": False, "off": False, "fs": [], "timer": None,
            "ringing": ringing, "update": None}


def test_the_ring_banner_and_its_sounds(main_page):
    page = main_page({"general": {"lang": "en"}})
    page.listen_to_sounds()
    alarm = {"kind": "alarm", "label": "<b>Stand up</b>", "id": 1, "since": 0}

    page.emit(ringing_state(alarm))
    assert page.js("return !document.getElementById('ring').hidden")
    assert page.js("return document.getElementById('ring').innerText.replace(/\\s+/g, ' ').trim()") == (
        "Alarm <b>Stand up</b> Snooze 5 min Dismiss")
    wait_until(lambda: len(page.tones()) >= 8, what="the beeping to repeat")
    assert set(page.tones()) == {1046}
    # The same ringing again does not restart the beep.
    heard = len(page.tones())
    page.emit(ringing_state(alarm))
    assert len(page.tones()) == heard

    # Snooze goes to the core, whose state event takes the banner and the sound away.
    page.click("#ring [data-act='snooze']")
    page.wait("document.getElementById('ring').hidden", "the banner to go")
    heard = len(page.tones())
    time.sleep(1.6)  # a window of more than one beep in which none is to come
    assert len(page.tones()) == heard

    page.emit(ringing_state({"kind": "timer", "label": "", "id": 0, "since": 0}))
    assert page.js("return document.getElementById('ring').innerText.replace(/\\s+/g, ' ').trim()") == (
        "Time’s up Dismiss")
    page.emit(ringing_state(None))
    assert page.js("return document.getElementById('ring').hidden")

    # A focus round's end chimes and shows its label.
    page.emit({"t": "ring", "kind": "pomo", "label": "Focus done. Take a break"})
    assert page.tones()[-3:] == [784, 988, 1175]
    assert page.js("return document.getElementById('toast').textContent") == "Focus done. Take a break"


def test_with_sound_off_the_banner_and_toast_show_in_silence(main_page):
    page = main_page({"general": {"lang": "en"}, "timers": {"sound": False}})
    page.listen_to_sounds()
    page.emit(ringing_state({"kind": "alarm", "label": "", "id": 1, "since": 0}))
    page.emit({"t": "ring", "kind": "pomo", "label": "Break over"})
    time.sleep(1.6)  # a window of more than one beep in which none is to come
    assert page.js("return !document.getElementById('ring').hidden")
    assert page.js("return document.getElementById('toast').textContent") == "Break over"
    assert page.tones() == []


@pytest.mark.parametrize("lang", ["ko", "en"])
@pytest.mark.parametrize("theme", ["dark", "light"])
def test_every_pane_fits_the_window_at_both_sizes(main_page, lang, theme):
    """Saves a picture of each pane; nothing may stick out of the pane sideways, and no row may be shorter than
    its content (a pane that scrolls must not squeeze its rows into each other)."""
    page = main_page({"general": {"lang": lang, "theme": theme}, "widgets": {"sys": True},
                      "alarms": [{"id": 1, "h": 7, "m": 30, "label": "Morning run with the dog", "on": True,
                                  "days": [False, True, True, True, True, True, False]}]})
    page.emit({"t": "sys", "cpu": 12.4, "mem": 6_000_000_000, "memTotal": 16_000_000_000, "rx": 2048, "tx": 100,
               "temp": 48, "bat": 80, "charging": True})
    faults = []
    for size in (DEFAULT_SIZE, MIN_SIZE):
        page.resize(size)
        for pane in PANES:
            page.go(pane)
            page.picture(f"main-{pane}-{lang}-{theme}-{size[0]}")
            # A pane that scrolls is pictured at its end too, where the rows below the fold show.
            if page.js("const p = document.getElementById('pane'); p.scrollTop = p.scrollHeight; return p.scrollTop > 0"):
                page.picture(f"main-{pane}-{lang}-{theme}-{size[0]}-end")
            faults += [(pane, size, "sideways", fault) for fault in page.sideways_overflow()]
            faults += [(pane, size, "rows", fault) for fault in page.spilled_rows()]
    assert faults == [], "\n".join(map(str, faults))


def test_the_ring_keeps_beeping_while_the_window_is_minimised(main_page):
    """The page's window is never throttled: its audio and timers keep their pace out of sight."""
    page = main_page()
    page.listen_to_sounds()
    minimise(page.desktop, page.window)
    wait_until(lambda: page.js("return document.visibilityState") == "hidden", what="the page to be hidden")
    page.emit(ringing_state({"kind": "alarm", "label": "", "id": 1, "since": 0}))
    # A beep at once and one every 1.4 s, of four tones each; a throttled page would beep at most once
    # a second late, and far later once hidden for a while. Timed on the page's clock.
    wait_until(lambda: len(page.tones()) >= 12, timeout=15, what="three beeps")
    assert page.js("return document.visibilityState") == "hidden"
    assert page.js("return __toneAt[8] - __toneAt[0]") < 4000
    clock = page.js("return window.__ctxTime()")
    wait_until(lambda: page.js("return window.__ctxTime()") - clock > 0.5, what="the audio clock to run")


def test_the_top_bar_and_the_remembered_pane(main_page):
    page = main_page({"general": {"lang": "en"}})
    # The theme button on a theme that follows the system writes a theme of its own.
    shown = page.js("return document.documentElement.dataset.theme")
    page.click("#theme")
    expected = "dark" if shown == "light" else "light"
    wait_until(lambda: saved_settings(page.desktop)["general"].get("theme") == expected, what="the chosen theme")
    assert page.js("return document.documentElement.dataset.theme") == expected

    # The clocks switch asks the core and shows its answer.
    assert page.js("return document.getElementById('cta').textContent") == "Hide monitor clocks"
    page.click("#cta")
    page.wait("document.getElementById('cta').textContent === 'Show monitor clocks'", "the clocks off")
    assert page.js("return (await VTN.invoke('get_all')).rt.clocks") is False

    # The last pane is remembered; one that no longer exists opens the design pane.
    for stored, shown_tab in (("alarms", "Alarms"), ("account", None), ("gallery", "Design")):
        page.js("localStorage.setItem('vtd-page', arguments[0])", stored)
        page.session.get(page.session.current_url)
        page.wait("document.querySelector('#pane .ph')", "the page again")
        assert page.js("return document.querySelector('.tab.on') && document.querySelector('.tab.on').textContent"
                       ) == shown_tab, stored
