"""The program in a Wayland session, through Xwayland, which has no X screen-saver extension: the idle
time comes from the session (GNOME's idle monitor under mutter), so the screen saver still starts after
its idle time and ends on input, and waits while another program inhibits idle through the session
manager; keep-awake holds back GNOME's blanking through its session manager."""
import os
import signal
import time

import pytest

from conftest import program, wait_until
from shell_program import start_helper, write_settings
from test_feeds_program import mini_clock_shown
from test_feeds_wake import PROMPTLY, clocks_on_every_monitor, move_once_between_readings
from test_wins_faces import invoke, painted
from wayland_session import mutter_session, webdriver_on  # noqa: F401 (fixtures)


def test_the_idle_saver_starts_under_mutter(mutter_session, webdriver_on):
    assert "MIT-SCREEN-SAVER" not in mutter_session.run(["xdpyinfo", "-queryExtensions"]).stdout
    start_helper(mutter_session, "fake_sni_watcher.py")
    write_settings(mutter_session, {"general": {"start_hidden": True}, "saver": {"enabled": True, "idle_min": 1}})
    session = webdriver_on(mutter_session)(program("vellumtide"), ["--autostart"])
    session.get("vellumtide://app/app/index.html")
    # mutter counts idle time from its start; nothing here touches the mouse or the keyboard.
    wait_until(lambda: invoke(session, "get_all")["rt"]["saver"], timeout=90, step=0.5,
               what="the saver after a minute without input")
    saver = wait_until(lambda: full_screen_windows(mutter_session), what="the saver window shown")
    painted(mutter_session, "feeds-wayland-idle-saver", [(960, 540), (100, 1000)], window=saver[0])

    # mutter too slow to answer (a busy machine): readings that time out are no input. Readings go on
    # once a second; two at least come after mutter is back.
    os.kill(mutter_session.mutter.pid, signal.SIGSTOP)
    try:
        time.sleep(1.5)
    finally:
        os.kill(mutter_session.mutter.pid, signal.SIGCONT)
    back = idle_ms(mutter_session)

    def readings_after_the_stall():
        assert invoke(session, "get_all")["rt"]["saver"], "the saver ended with nobody at the machine"
        return idle_ms(mutter_session) > back + 2500
    wait_until(readings_after_the_stall, timeout=PROMPTLY, step=0.2, what="readings after mutter came back")
    assert full_screen_windows(mutter_session) == saver, "the saver closed and opened again"

    move_once_between_readings(mutter_session.move_pointer)
    wait_until(lambda: not invoke(session, "get_all")["rt"]["saver"], timeout=PROMPTLY, step=0.2,
               what="the saver to end on one short movement")


@pytest.mark.parametrize("mutter_session", [("gnome-session",)], indirect=True)
def test_another_programs_idle_inhibit_holds_the_saver_back_but_the_programs_own_does_not(
        mutter_session, webdriver_on):
    """A video player asks GNOME's session manager not to let the session go idle, as
    gnome-session-inhibit does for any program; mutter's idle time counts on, and the saver waits for
    the inhibit to end. The program's own keep-awake, held for its mini clock, does not hold it back."""
    player = start_player(mutter_session)
    session = start_with_the_mini_clock_keeping_awake(mutter_session, webdriver_on)

    # mutter counts idle time from its start; nothing here touches the mouse or the keyboard. Past the
    # minute, the ticker looks every 2 s: three looks in which the saver must not start.
    def past_the_minute():
        assert not invoke(session, "get_all")["rt"]["saver"], "the saver started over the player's inhibit"
        return idle_ms(mutter_session) > 66_000
    wait_until(past_the_minute, timeout=120, step=0.5, what="past the saver's minute")
    assert "Vellumtide" in inhibitions(mutter_session)

    # The idle time then counts from the inhibit's end: the saver starts a minute later, less the
    # ticker's 2 s between looks (a loaded machine makes it later; the bound leaves room for late looks).
    ending = time.monotonic()
    mutter_session.stop_process(player)
    wait_until(lambda: "org.gnome.Totem" not in inhibitions(mutter_session), what="the player's inhibit gone")
    wait_until(lambda: invoke(session, "get_all")["rt"]["saver"], timeout=120, step=0.3,
               what="the saver a minute after the inhibit is gone")
    assert time.monotonic() - ending > 50, "the saver started before a minute after the inhibit ended"
    saver = wait_until(lambda: full_screen_windows(mutter_session), what="the saver window shown")
    painted(mutter_session, "feeds-wayland-saver-after-inhibit", [(960, 540), (100, 1000)], window=saver[0])


@pytest.mark.parametrize("mutter_session", [("gnome-session",)], indirect=True)
def test_the_idle_time_counts_from_the_end_of_a_short_inhibit(mutter_session, webdriver_on):
    """A clip played through without touching the mouse, ending before the saver's minute is up: as
    GNOME's own idle count does, the saver's counts from the end of the clip, also while the program's
    own keep-awake holds for its mini clock."""
    session = start_with_the_mini_clock_keeping_awake(mutter_session, webdriver_on)

    # The last input, then a clip of 25 s or so.
    mutter_session.move_pointer()
    wait_until(lambda: idle_ms(mutter_session) < 5000, what="mutter's idle time to start again")
    player = start_player(mutter_session)
    wait_until(lambda: idle_ms(mutter_session) > 30_000, timeout=60, step=0.5, what="the clip to play")
    mutter_session.stop_process(player)
    wait_until(lambda: "org.gnome.Totem" not in inhibitions(mutter_session), what="the player's inhibit gone")
    ended = time.monotonic()

    # A minute from the last input would be 30 s from here.
    def forty_seconds_on():
        assert not invoke(session, "get_all")["rt"]["saver"], "the saver started within 40 s of the clip's end"
        return time.monotonic() - ended > 40
    wait_until(forty_seconds_on, timeout=60, step=0.5, what="40 s after the clip")
    wait_until(lambda: invoke(session, "get_all")["rt"]["saver"], timeout=90 - 40, step=0.3,
               what="the saver a minute after the clip")
    saver = wait_until(lambda: full_screen_windows(mutter_session), what="the saver window shown")
    painted(mutter_session, "feeds-wayland-saver-after-clip", [(960, 540), (100, 1000)], window=saver[0])


def start_with_the_mini_clock_keeping_awake(mutter_session, webdriver_on):
    """The program started at login with its mini clock and keep-awake, and the saver after a minute;
    returns the driver once keep-awake's inhibit is listed."""
    start_helper(mutter_session, "fake_sni_watcher.py")
    write_settings(mutter_session, {"general": {"start_hidden": True, "keep_awake": True},
                                    "mini": {"on": True}, "saver": {"enabled": True, "idle_min": 1}})
    session = webdriver_on(mutter_session)(program("vellumtide"), ["--autostart"])
    session.get("vellumtide://app/app/index.html")
    wait_until(lambda: mini_clock_shown(mutter_session), what="the mini clock")
    wait_until(lambda: "Vellumtide" in inhibitions(mutter_session), timeout=PROMPTLY, what="keep-awake's inhibit")
    return session


def start_player(mutter_session):
    """A video player's idle inhibit through the session manager, as gnome-session-inhibit takes it for
    any program; returns its process once the inhibit is listed."""
    player = mutter_session.start(["gnome-session-inhibit", "--inhibit", "idle", "--inhibit-only",
                                   "--app-id", "org.gnome.Totem", "--reason", "Playing a video"],
                                  log_name="player.log")
    wait_until(lambda: "org.gnome.Totem" in inhibitions(mutter_session), what="the player's inhibit")
    return player

def inhibitions(session):
    """The session manager's inhibits, as gnome-session-inhibit lists them: "app: reason (flags)"."""
    return session.run(["gnome-session-inhibit", "--list"]).stdout


def full_screen_windows(session):
    found = session.run(["xdotool", "search", "--onlyvisible", "--name", "^Vellumtide$"]).stdout.split()
    return [xid for xid in found
            if session.run(["xdotool", "getwindowgeometry", xid]).stdout.find("1920x1080") >= 0]


@pytest.mark.parametrize("mutter_session", [("fake_gnome_session.py",)], indirect=True)
def test_keep_awake_holds_mutters_idle_watches_through_the_session_manager(mutter_session, webdriver_on):
    """GNOME blanks the screen from an idle watch on mutter's idle monitor, which the session
    manager's idle inhibit holds back; the program's own saver reads the idle time, which goes on."""
    gnome = mutter_session.services["fake_gnome_session.py"]
    start_helper(mutter_session, "fake_sni_watcher.py")
    write_settings(mutter_session, {"general": {"start_hidden": True}, "layout": {"on_start": False}})
    session = webdriver_on(mutter_session)(program("vellumtide"), ["--autostart"])
    session.get("vellumtide://app/app/index.html")
    clocks_on_every_monitor(session)
    invoke(session, "act", {"name": "clocks_on"})
    wait_until(lambda: full_screen_windows(mutter_session), what="the clock window")
    wait_until(lambda: "inhibit 8" in told(gnome), timeout=PROMPTLY, what="the idle inhibit")

    tell(gnome, "watch 2000")
    wait_until(lambda: "watching" in told(gnome), what="the idle watch")
    wait_until(lambda: idle_ms(mutter_session) > 4000, timeout=30, step=0.2, what="four idle seconds")
    assert "idle" not in told(gnome).split()

    invoke(session, "act", {"name": "clocks_off"})
    wait_until(lambda: "uninhibit" in told(gnome), timeout=PROMPTLY, what="keep-awake released")
    wait_until(lambda: "idle" in told(gnome).split(), timeout=PROMPTLY, what="the idle watch to fire")


def told(service):
    return service.log_path.read_text()


def tell(service, line):
    service.stdin.write(f"{line}\n".encode())
    service.stdin.flush()


def idle_ms(session):
    reply = session.run(["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
                         "--object-path", "/org/gnome/Mutter/IdleMonitor/Core",
                         "--method", "org.gnome.Mutter.IdleMonitor.GetIdletime"]).stdout
    return int(reply.strip("()\n ,").split()[-1])


@pytest.mark.parametrize("mutter_session", [("gnome-session",)], indirect=True)
def test_a_session_manager_too_slow_to_list_its_inhibits_forgets_none(mutter_session, webdriver_on):
    """The player's inhibit comes while the session manager is too busy to answer (stopped for 2.5 s):
    the program asks again, and the saver waits for the player past its minute."""
    gnome = mutter_session.services["gnome-session"]
    session = start_with_the_mini_clock_keeping_awake(mutter_session, webdriver_on)

    start_player(mutter_session)
    # The ticker looks every 2 s: one look at least while the session manager does not answer.
    os.kill(gnome.pid, signal.SIGSTOP)
    try:
        time.sleep(2.5)
    finally:
        os.kill(gnome.pid, signal.SIGCONT)

    def past_the_minute():
        assert not invoke(session, "get_all")["rt"]["saver"], "the saver started over the player's inhibit"
        return idle_ms(mutter_session) > 66_000
    wait_until(past_the_minute, timeout=120, step=0.5, what="past the saver's minute")
    assert "org.gnome.Totem" in inhibitions(mutter_session)
