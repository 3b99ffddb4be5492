"""The page commands of the real program, called from a page in its own engine through VTN.invoke
(WebKitWebDriver drives the program), with global shortcuts pressed by xdotool."""
import re
import time
from pathlib import Path

import pytest

from bridge import UNTIL, invoke
from conftest import program, wait_until
from shell_program import config_dir, read_settings, start_helper, write_settings

PAGE = "vellumtide://app/app/index.html"

# Holds Ctrl+Alt+T on the root window for as long as it runs, as another program would.
GRABBER = r"""
import ctypes, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]; x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]; x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]; x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                       ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(b"t"))
for locks in (0, 2, 16, 18):
    x.XGrabKey(d, code, 4 | 8 | locks, root, 0, 1, 1)
x.XSync(d, 0)
print("READY", flush=True)
time.sleep(600)
"""


@pytest.fixture
def page(desktop, webdriver):
    start_helper(desktop, "fake_sni_watcher.py")

    def open_page(settings=None):
        if settings is not None:
            write_settings(desktop, settings)
        session = webdriver(program("vellumtide"))
        session.get(PAGE)
        return session

    return open_page


ERRORS = [
    ("Act", {"name": "open"}, "Command Act not found"),
    ("GET_ALL", {}, "Command GET_ALL not found"),
    ("set_settings", {},
     "invalid args `settings` for command `set_settings`: command set_settings missing required key settings"),
    ("set_settings", {"settings": None},
     "invalid args `settings` for command `set_settings`: invalid type: null, expected struct Settings"),
    ("set_settings", {"settings": {"timers": {"pomo_work": 25.5}}},
     "invalid args `settings` for command `set_settings`: invalid type: floating point `25.5`, expected u32"),
    ("set_settings", {"settings": {"timers": [1, 2, 3, 4, 5, True, 7]}},
     "invalid args `settings` for command `set_settings`: invalid length 7, expected fewer elements in array"),
    ("set_settings", {"settings": {"alarms": {}}},
     "invalid args `settings` for command `set_settings`: invalid type: map, expected a sequence"),
    ("act", {"name": "timer", "min": 2.5},
     "invalid args `min` for command `act`: invalid type: floating point `2.5`, expected u32"),
    ("act", {"name": "timer", "min": -1},
     "invalid args `min` for command `act`: invalid value: integer `-1`, expected u32"),
    ("act", {"name": "timer", "min": 4294967296},
     "invalid args `min` for command `act`: invalid value: integer `4294967296`, expected u32"),
    ("act", {"min": 5}, "invalid args `name` for command `act`: command act missing required key name"),
    ("act", {"name": True}, "invalid args `name` for command `act`: invalid type: boolean `true`, expected a string"),
    ("face_path", {"look": {}},
     "invalid args `role` for command `face_path`: command face_path missing required key role"),
    ("face_path", {"look": "flip", "role": "clock"},
     "invalid args `look` for command `face_path`: invalid type: string \"flip\", expected struct Look"),
    ("auth_verify", {"email": "a@b.c", "code": "1"},
     "invalid args `agree` for command `auth_verify`: command auth_verify missing required key agree"),
    ("auth_verify", {"email": "a@b.c", "code": "1", "agree": "yes"},
     "invalid args `agree` for command `auth_verify`: invalid type: string \"yes\", expected a boolean"),
]


def test_every_error_text_reaches_the_page_exactly(page):
    session = page()
    for name, args, error in ERRORS:
        assert invoke(session, name, args) == {"error": error}, (name, args)
    # Nothing of a failed call took effect.
    assert invoke(session, "get_all")["ok"]["settings"]["timers"]["pomo_work"] == 25


def test_set_settings_applies_keeps_and_reports(desktop, page):
    session = page({"synced": 123, "mini": {"x": 5, "y": 6, "w": 300, "h": 120}})
    before = int(time.time() * 1000)
    outcome = session.execute_script(UNTIL + """
        const heard = [];
        VTN.listen('desk', e => heard.push(e.payload.t));
        const reply = await VTN.invoke('set_settings', {settings: {
            synced: 9, changed: 1, look: {face: 'nixie'}, mini: {x: 1, y: 2, w: 3, h: 4},
            shortcuts: {clocks: 'CommandOrControl+Alt+C', pomo: 'CommandOrControl+Alt+Nope', next: '  '}}});
        await until(() => heard.includes('settings'), 'the settings event');
        return {reply, heard};""")
    assert outcome["reply"] == {"badShortcuts": ["clocks", "pomo"]}
    # The windows' "state" comes before "settings"; the ticker may add a "state" of its own at any time.
    heard = outcome["heard"]
    assert "settings" in heard and "state" in heard[:heard.index("settings")], heard

    saved = read_settings(desktop)
    assert saved["synced"] == 123
    assert (saved["mini"]["x"], saved["mini"]["y"], saved["mini"]["w"], saved["mini"]["h"]) == (5, 6, 300, 120)
    assert saved["changed"] >= before
    assert saved["look"]["face"] == "nixie"
    assert list(saved) == ["general", "look", "layout", "mini", "fullscreen", "schedule", "saver", "widgets",
                           "shortcuts", "alarms", "timers", "synced", "changed"]
    assert not (config_dir(desktop) / "settings.json.tmp").exists()


def test_get_all_face_path_and_face_hello_answer_for_the_program(page):
    session = page({"general": {"lang": "ko"}})
    text = session.execute_script("return JSON.stringify(await VTN.invoke('get_all'))")
    assert re.match(r'\{"account":\{"email":null,"nick":null\},"autostart":false,"lang":"ko","monitors":\[\{"h":',
                    text)
    answer = invoke(session, "get_all")["ok"]
    assert answer["os"] == "linux" and answer["version"] == "0.1.0"
    assert [m["label"] for m in answer["monitors"]] == ["m0"]
    assert answer["rt"] == {"clocks": True, "saver": False, "off": False, "fs": [], "timer": None,
                            "ringing": None, "update": None}

    path = invoke(session, "face_path", {"look": {"face": "d:{\"a\":1}", "tz": "Asia/Seoul"}, "role": "mini"})
    assert path == {"ok": "face.html?role=mini&lang=ko&h24=1&sec=1&date=1&d=jeyJhIjoxfQ&tz=Asia%2FSeoul"
                          "&transparent=1"}
    hello = session.execute_script("return JSON.stringify(await VTN.invoke('face_hello'))")
    assert hello.startswith('{"dim":false,"lang":"ko","off":false,"opacity":1.0,"role":"automation"') or \
        hello.startswith('{"dim":false,"lang":"ko","off":false,"opacity":1,"role":"automation"')


@pytest.mark.parametrize("lang_env, tag, lang", [("ko_KR.UTF-8", "ko-KR", "ko"), ("C.UTF-8", "en-US", "en")])
def test_pages_take_the_desktops_language(desktop, page, lang_env, tag, lang):
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        desktop.env.pop(name, None)
    desktop.env["LANG"] = lang_env
    session = page()
    seen = session.execute_script("""
        return {tag: navigator.language, format: Intl.DateTimeFormat().resolvedOptions().locale,
                lang: (await VTN.invoke('get_all')).lang}""")
    assert seen == {"tag": tag, "format": tag, "lang": lang}


def test_start_at_login_entry_follows_the_setting(desktop, page):
    session = page()
    entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart" / "com.vellumtide.desktop.desktop"
    assert not entry.exists()
    invoke(session, "set_settings", {"settings": {"general": {"autostart": True}}})
    text = entry.read_text()
    assert f'Exec="{Path(program("vellumtide")).resolve()}" --autostart\n' in text
    assert "Hidden=true" not in text
    assert desktop.run(["desktop-file-validate", str(entry)]).returncode == 0
    assert invoke(session, "get_all")["ok"]["autostart"] is True

    invoke(session, "set_settings", {"settings": {"general": {"autostart": False}}})
    assert not entry.exists()
    assert invoke(session, "get_all")["ok"]["autostart"] is False

    # An entry the session hid (as a startup-applications tool does) counts as off and is written anew.
    entry.write_text(text.replace("[Desktop Entry]\n", "[Desktop Entry]\nHidden=true\n"))
    assert invoke(session, "get_all")["ok"]["autostart"] is False
    invoke(session, "set_settings", {"settings": {"general": {"autostart": True}}})
    assert "Hidden=true" not in entry.read_text()
    assert invoke(session, "get_all")["ok"]["autostart"] is True


def test_shortcuts_run_on_a_press_and_taken_ones_are_listed(desktop, page):
    grabber = desktop.start(["/usr/bin/python3", "-c", GRABBER], log_name="grabber.log")
    wait_until(lambda: "READY" in grabber.log_path.read_text(), what="the other program's grab")
    session = page()
    desktop.run(["xdotool", "key", "ctrl+alt+m"])
    wait_until(lambda: invoke(session, "get_all")["ok"]["settings"]["mini"]["on"], what="the mini clock switch")

    reply = session.execute_script("""
        const all = await VTN.invoke('get_all');
        all.settings.shortcuts.mini = 'CommandOrControl+Alt+C';
        return await VTN.invoke('set_settings', {settings: all.settings});""")
    assert reply == {"badShortcuts": ["mini", "timer"]}
    desktop.run(["xdotool", "key", "ctrl+alt+m"])  # no longer registered
    time.sleep(0.3)  # a window in which nothing is to happen
    assert invoke(session, "get_all")["ok"]["settings"]["mini"]["on"] is True


def test_a_held_shortcut_runs_its_action_once(desktop, page):
    session = page({"look": {"face": "minimal"}})
    desktop.run(["xset", "r", "rate", "200", "30"])  # the keyboard repeats a held key after 0.2 s
    # "next" steps through the 13 faces, so a repeated action shows as more than one step.
    desktop.run(["xdotool", "keydown", "ctrl+alt+n", "sleep", "1.5", "keyup", "ctrl+alt+n"])
    wait_until(lambda: invoke(session, "get_all")["ok"]["settings"]["look"]["face"] != "minimal", what="a step")
    time.sleep(0.3)  # a window in which no further step is to come
    assert invoke(session, "get_all")["ok"]["settings"]["look"]["face"] == "flip"
    desktop.run(["xdotool", "key", "ctrl+alt+n"])  # released in between: the next press counts
    wait_until(lambda: invoke(session, "get_all")["ok"]["settings"]["look"]["face"] == "analog",
               what="the second press")


# Each visible untitled program window (an overlay) with its window-manager state, read in one pass: the overlay
# lives 3 s, which a loaded machine can spend between finding a window and asking about it.
OVERLAYS = r"""for w in $(xdotool search --onlyvisible --class vellumtide); do
  [ -z "$(xdotool getwindowname "$w")" ] && echo "$w $(xprop -id "$w" _NET_WM_STATE)"; done"""
ON_TOP = ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR")
# An overlay shows once its page has loaded and closes 3 s later; one whose page takes over 10 s closes unshown.
OVERLAY_LIFE = 16


def test_identify_shows_the_monitor_number_for_three_seconds(desktop, page):
    session = page()
    overlays = lambda: dict(line.split(" ", 1) for line in desktop.run(["sh", "-c", OVERLAYS]).stdout.splitlines())
    before = set(overlays())  # the main window may still come while the test runs
    seen = {}

    def new_overlays():
        current = {xid: state for xid, state in overlays().items() if xid not in before}
        seen.update(current)
        return current

    def on_top():
        new = new_overlays()
        return new if new and all(flag in state for state in new.values() for flag in ON_TOP) else None

    def identify_until_shown(tries=4):
        """On a loaded machine the page may miss its allowance; a user would then click again. Overlays of a
        try that showed none in time are left out of what the later tries count."""
        for _ in range(tries):
            before.update(seen)
            seen.clear()
            assert invoke(session, "identify") == {"ok": None}
            try:
                return wait_until(on_top, timeout=OVERLAY_LIFE, what="the overlay")
            except AssertionError:
                pass
        raise AssertionError(f"no overlay above other windows and left out of the task bar; seen: {seen}")

    shown = identify_until_shown()
    assert invoke(session, "identify") == {"ok": None}
    # Open still after the second call was answered: that call is to have added nothing.
    second_came_while_open = shown.keys() <= new_overlays().keys()
    time.sleep(1)  # into its 3 s: drawn, not yet closing
    shot = desktop.screenshot("shell-identify")
    assert shot.exists()
    assert desktop.run(["xdotool", "getactivewindow"]).stdout.strip() not in shown  # it takes no focus
    wait_until(lambda: not new_overlays(), timeout=OVERLAY_LIFE, what="the overlay to close")
    if second_came_while_open:
        assert seen.keys() == shown.keys(), seen


def test_identify_page_shows_its_query_as_text(page):
    session = page()
    session.get("vellumtide://app/app/ident.html?n=3&name=%3Cb%3EDP%3C%2Fb%3E-1")
    shown = session.execute_script("""return {n: document.getElementById('n').textContent,
                                       name: document.getElementById('name').textContent,
                                       bold: document.querySelectorAll('b').length,
                                       background: getComputedStyle(document.body).backgroundColor}""")
    assert shown == {"n": "3", "name": "<b>DP</b>-1", "bold": 0, "background": "rgba(0, 0, 0, 0)"}
