"""The ticker and the feeds follow the face windows however they come: clocks switched on by the action,
a screen saver started by the action or by idle time. The main window stays hidden (started at login),
so nothing else wakes the threads: system figures, keep-awake, the end of the saver on mouse movement
and the full-screen rule must follow the new windows at once, not at the ticker's next minute."""
import time

import pytest

from conftest import program, wait_until
from shell_program import HARNESS, start_helper, write_settings
from test_feeds_program import FULLSCREEN_WINDOW
from test_wins_faces import invoke, painted, shown

PAGE = "vellumtide://app/app/index.html"
# Figures come every 2 s once a face window exists; the threads slept through new windows for up to
# 30 s (the ticker) or for good (the feeds). Generous for a loaded machine, well below either.
PROMPTLY = 10
CLOCK_SHOWN = 60  # a new page process and its first paint, on a loaded machine


@pytest.fixture
def hidden_program(desktop, webdriver):
    """The program started at login with its main window hidden, driven through WebDriver's own view;
    its pages' "desk" events are recorded."""
    def start(settings):
        start_helper(desktop, "fake_sni_watcher.py")
        write_settings(desktop, {"general": {"start_hidden": True}, **settings})
        session = webdriver(program("vellumtide"), ["--autostart"])
        session.get(PAGE)
        session.execute_script("window.heard = []; VTN.listen('desk', e => window.heard.push(e.payload));")
        return session
    return start


def heard(session, kind):
    return [p for p in session.execute_script("return window.heard;") if p.get("t") == kind]


def clocks_on_every_monitor(session):
    """A clock on each monitor in the settings, as the main window sets it; the clocks stay off."""
    session.execute_script("""
        const all = await VTN.invoke('get_all');
        all.settings.layout.monitors = Object.fromEntries(all.monitors.map(m => [m.key, {mode: 'clock'}]));
        await VTN.invoke('set_settings', {settings: all.settings});""")
    return [m["key"] for m in invoke(session, "get_all")["monitors"]]


def start_locker(desktop, log_name="locker.log"):
    """A stand-in org.freedesktop.ScreenSaver: keep-awake holds and releases through it."""
    locker = desktop.start(["/usr/bin/python3", str(HARNESS / "fake_screensaver.py")], log_name=log_name)
    wait_until(lambda: "READY" in locker.log_path.read_text(), what="the stand-in screen saver")
    return locker


def told(locker):
    """The requests the stand-in screen saver has had: "inhibit" and "uninhibit"."""
    return locker.log_path.read_text().split()


def clock_windows_shown(desktop):
    return [xid for place, xid in shown(desktop, "Vellumtide").items() if place[2:] == (1920, 1080)]


def test_clocks_switched_on_by_the_action_get_figures_and_keep_the_display_awake(desktop, hidden_program):
    locker = start_locker(desktop)
    session = hidden_program({"widgets": {"sys": True}, "layout": {"on_start": False}})
    clocks_on_every_monitor(session)
    assert heard(session, "sys") == [] and "inhibit" not in told(locker)

    invoke(session, "act", {"name": "clocks_on"})
    wait_until(lambda: clock_windows_shown(desktop), timeout=CLOCK_SHOWN, what="the clock window")
    wait_until(lambda: heard(session, "sys"), timeout=PROMPTLY, what="system figures for the clock")
    wait_until(lambda: "inhibit" in told(locker), timeout=PROMPTLY, what="keep-awake held")
    painted(desktop, "feeds-wake-clocks-on", [(960, 540), (100, 1000)])

    invoke(session, "act", {"name": "clocks_off"})
    wait_until(lambda: "uninhibit" in told(locker), timeout=PROMPTLY, what="keep-awake released")


def test_keep_awake_holds_with_a_screen_saver_that_comes_after_the_clock_or_restarts(desktop, hidden_program):
    """A session may start its screen saver after the program, or restart it: an inhibit lives only as
    long as the service that granted it, so each new one is asked again while a clock shows."""
    session = hidden_program({"layout": {"on_start": False}})
    clocks_on_every_monitor(session)
    invoke(session, "act", {"name": "clocks_on"})
    wait_until(lambda: clock_windows_shown(desktop), timeout=CLOCK_SHOWN, what="the clock window")

    first = start_locker(desktop, "first-locker.log")
    wait_until(lambda: "inhibit" in told(first), timeout=PROMPTLY, what="keep-awake held by the late screen saver")
    first.terminate()
    first.wait(timeout=10)

    second = start_locker(desktop, "second-locker.log")
    wait_until(lambda: "inhibit" in told(second), timeout=PROMPTLY, what="keep-awake held by the restarted one")
    invoke(session, "act", {"name": "clocks_off"})
    wait_until(lambda: "uninhibit" in told(second), timeout=PROMPTLY, what="keep-awake released")


def test_clocks_switched_on_over_a_full_screen_program_leave_it_uncovered(desktop, hidden_program):
    film = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "fullscreen"], log_name="film.log")
    session = hidden_program({"layout": {"on_start": False}})
    wait_until(lambda: "READY" in film.log_path.read_text(), what="the full-screen program")
    keys = clocks_on_every_monitor(session)

    invoke(session, "act", {"name": "clocks_on"})
    assert invoke(session, "get_all")["rt"]["clocks"] is True
    wait_until(lambda: invoke(session, "get_all")["rt"]["fs"] == keys and not clock_windows_shown(desktop),
               timeout=PROMPTLY, what="the clock to step aside for the full-screen program")
    desktop.screenshot("feeds-wake-clocks-over-full-screen")


def test_a_saver_from_the_action_gets_figures_and_ends_on_mouse_movement(desktop, hidden_program):
    session = hidden_program({"widgets": {"sys": True}})
    invoke(session, "act", {"name": "saver"})
    wait_until(lambda: heard(session, "sys"), timeout=PROMPTLY, what="system figures for the saver")
    painted(desktop, "feeds-wake-saver", [(960, 540), (100, 1000)])

    # A saver started while the user works ends at the first movement after a pause of 1.5 s; the
    # ticker looks once a second. So: move the mouse for a moment, pause, and again, until it goes.
    wiggle = ["xdotool"] + [word for x in range(100, 260, 40) for word in ("mousemove", str(x), "100", "sleep", "0.3")]

    def ended_after_moving():
        if not invoke(session, "get_all")["rt"]["saver"]:
            return True
        desktop.run(wiggle)
        return False
    wait_until(ended_after_moving, timeout=PROMPTLY + 5, step=2, what="the saver to end on mouse movement")

def test_the_idle_saver_gets_figures_and_ends_on_one_short_movement(desktop, hidden_program):
    session = hidden_program({"widgets": {"sys": True}, "saver": {"enabled": True, "idle_min": 1}})
    assert heard(session, "sys") == []
    # The X server counts idle time from its start; nothing here touches the mouse or the keyboard.
    wait_until(lambda: invoke(session, "get_all")["rt"]["saver"], timeout=90, step=0.5,
               what="the saver after a minute without input")
    wait_until(lambda: heard(session, "sys"), timeout=PROMPTLY, what="system figures for the idle saver")
    painted(desktop, "feeds-wake-idle-saver", [(960, 540), (100, 1000)])

    move_once_between_readings(lambda: desktop.run(["xdotool", "mousemove_relative", "--", "5", "5"]))
    wait_until(lambda: not invoke(session, "get_all")["rt"]["saver"], timeout=PROMPTLY, step=0.2,
               what="the saver to end on one short movement")


def move_once_between_readings(move):
    """One short movement, early in a second: while the saver shows, the ticker reads the idle time
    just after each second begins, so the next reading comes most of a second after the movement."""
    time.sleep(1.1 - time.time() % 1)
    move()
