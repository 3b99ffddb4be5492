"""The program in a Wayland session, through Xwayland, which has no X screen-saver extension: the idle
time comes from the session (GNOME's idle monitor under mutter), so the screen saver still starts
after its idle time."""
from conftest import program, wait_until
from shell_program import start_helper, write_settings
from test_wins_faces import invoke, painted
from wayland_session import mutter_session, webdriver_on  # noqa: F401 (fixtures)


def test_the_idle_saver_starts_under_mutter(mutter_session, webdriver_on):
    start_helper(mutter_session, "fake_sni_watcher.py")
    write_settings(mutter_session, {"general": {"start_hidden": True}, "saver": {"enabled": True, "idle_min": 1}})
    session = webdriver_on(mutter_session)(program("vellumtide"), ["--autostart"])
    session.get("vellumtide://app/app/index.html")
    # mutter counts idle time from its start; nothing here touches the mouse or the keyboard.
    wait_until(lambda: invoke(session, "get_all")["rt"]["saver"], timeout=90, step=0.5,
               what="the saver after a minute without input")
    saver = wait_until(lambda: full_screen_windows(mutter_session), what="the saver window shown")
    painted(mutter_session, "feeds-wayland-idle-saver", [(960, 540), (100, 1000)], window=saver[0])


def full_screen_windows(session):
    found = session.run(["xdotool", "search", "--onlyvisible", "--name", "^Vellumtide$"]).stdout.split()
    return [xid for xid in found
            if session.run(["xdotool", "getwindowgeometry", xid]).stdout.find("1920x1080") >= 0]
