"""Faces nobody can see draw nothing: the real program on a private Xvfb desktop with openbox and a
session bus, its wallpaper face covered by a maximised window, the screen blanked by the X server, the
session locked (a stand-in org.freedesktop.ScreenSaver) and the screen blanked by xscreensaver. Each time the face's page must turn
"hidden" to the engine, and "visible" again, showing the current time, once it can be seen."""
import subprocess
import time

import dbus.lowlevel

from conftest import program, wait_until
from shell_program import HARNESS, session_bus, start_helper, write_settings
from test_feeds_program import FULLSCREEN_WINDOW
from test_wins_faces import NOT_FACES, clock, invoke, program_pid, save_settings, shown, start

# The flip face's shown time: the digit on each card's upper half, and the page's own clock.
SHOWN_AND_NOW = """
    const shown = Array.from(document.querySelectorAll('.fc')).map(c => c.querySelector('b').textContent).join('');
    const d = new Date(), two = n => String(n).padStart(2, '0');
    return [shown, two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds())];"""


def seconds_apart(a, b):
    """Between two HHMMSS times of day, also across midnight."""
    seconds = [int(t[:2]) * 3600 + int(t[2:4]) * 60 + int(t[4:]) for t in (a, b)]
    apart = (seconds[0] - seconds[1]) % 86400
    return min(apart, 86400 - apart)


class FacePage:
    """A face's page (the wallpaper face's unless told another role), reached through the driver, which
    otherwise stays on the main window."""

    def __init__(self, session, role="wall"):
        self.session = session
        self.role = role
        self.main = session.current_window_handle
        self.handle = wait_until(self._find, timeout=20, what=f"the {role} face's page")

    def _find(self):
        for handle in self.session.window_handles:
            if handle != self.main and f"role={self.role}" in self._in(handle, lambda: self.session.current_url):
                return handle
        return None

    def _in(self, handle, read):
        self.session.switch_to.window(handle)
        try:
            return read()
        finally:
            self.session.switch_to.window(self.main)

    def run(self, script):
        return self._in(self.handle, lambda: self.session.execute_script(script))

    def wait_visibility(self, state, what):
        wait_until(lambda: self.run("return document.visibilityState") == state, timeout=10,
                   what=f"{what}: the face {state}")


def spoof_lock(desktop, pid):
    """ActiveChanged(true) from a client that does not own org.freedesktop.ScreenSaver: broadcast, and
    sent straight to each of the program's bus connections."""
    bus = session_bus(desktop)
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    names = [n for n in bus.list_names()
             if n.startswith(":") and daemon.GetConnectionUnixProcessID(n, dbus_interface="org.freedesktop.DBus") == pid]
    assert names
    for destination in [None, *names]:
        signal = dbus.lowlevel.SignalMessage("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                             "ActiveChanged")
        if destination:
            signal.set_destination(destination)
        signal.append(True, signature="b")
        bus.send_message(signal)
    bus.flush()
    bus.close()


def test_a_covered_blanked_or_locked_face_is_hidden_to_its_page_and_shows_the_time_when_seen(desktop):
    locker = desktop.start(["/usr/bin/python3", str(HARNESS / "fake_screensaver.py")], log_name="locker.log",
                           stdin=subprocess.PIPE)
    wait_until(lambda: "READY" in locker.log_path.read_text(), what="the stand-in screen locker")
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"  # the driver reaches the face pages too
    driver, session = start(desktop)
    try:
        key = invoke(session, "get_all")["monitors"][0]["key"]
        save_settings(session, {key: clock("wallpaper")})
        face = FacePage(session)
        face.wait_visibility("visible", "shown")
        # The main window and the driver's own view aside, into the bottom-right corner, for the screenshots.
        for (x, y, w, h), xid in shown(desktop, "Vellumtide").items():
            if (w, h) in NOT_FACES:
                desktop.run(["xdotool", "windowmove", "--sync", str(xid), "1500", "800"])

        def cover():
            window = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "maximise"], log_name="max.log")
            wait_until(lambda: "READY" in window.log_path.read_text(), what="the maximised window")
            return lambda: desktop.stop_process(window)

        def blank():
            desktop.run(["xset", "s", "activate"], check=True)
            return lambda: desktop.run(["xset", "s", "reset"], check=True)

        def lock():
            def tell(active):
                locker.stdin.write(f"active {active}\n".encode())
                locker.stdin.flush()
            tell("true")
            return lambda: tell("false")

        def xscreensaver():
            # Its own override-redirect window, which no window manager lists: only its root property tells.
            desktop.start(["xscreensaver", "-no-splash"], log_name="xscreensaver.log")
            wait_until(lambda: desktop.run(["xscreensaver-command", "-time"]).returncode == 0, what="xscreensaver")
            desktop.run(["xscreensaver-command", "-activate"], check=True)
            return lambda: desktop.run(["xscreensaver-command", "-deactivate"], check=True)

        for what, hide in (("covered", cover), ("blanked", blank), ("locked", lock), ("xscreensaver", xscreensaver)):
            show = hide()
            face.wait_visibility("hidden", what)
            time.sleep(1.5)  # the clock moves on while nobody sees it
            show()
            face.wait_visibility("visible", what)
            # Drawn at once with the current time, not the time it was hidden at.
            digits, now = wait_until(lambda: (lambda r: r if r[0] else None)(face.run(SHOWN_AND_NOW)),
                                    what="the face's digits")
            assert seconds_apart(digits, now) <= 1, (what, digits, now)
            desktop.screenshot(f"wins-sight-{what}-shown-again")

        # Only the screen locker may say the session is locked.
        spoof_lock(desktop, program_pid(driver))
        time.sleep(1)  # a heeded signal hides the page well within this
        assert face.run("return document.visibilityState") == "visible"
    finally:
        driver.close()


def test_a_face_out_of_sight_still_finds_a_full_screen_program_over_it(desktop, webdriver):
    """The main window hidden (started at login) and the only face covered: nobody sees the full-screen
    rule's result, yet a cover that turns full screen, or a full-screen program started over it, must mark
    the monitor at once, and its end give the monitor back."""
    start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"general": {"start_hidden": True}})
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"
    session = webdriver(program("vellumtide"), ["--autostart"])
    session.get("vellumtide://app/app/index.html")
    key = invoke(session, "get_all")["monitors"][0]["key"]
    save_settings(session, {key: clock("wallpaper")})
    face = FacePage(session)
    face.wait_visibility("visible", "shown")

    def window(how, name):
        started = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, how, "on-input"], log_name=name,
                                stdin=subprocess.PIPE)
        wait_until(lambda: "READY" in started.log_path.read_text(), what=name)
        return started

    def full_screen_monitors(expected, what):
        wait_until(lambda: invoke(session, "get_all")["rt"]["fs"] == expected, timeout=10, what=what)

    cover = window("maximise", "cover.log")
    face.wait_visibility("hidden", "covered")
    assert invoke(session, "get_all")["rt"]["fs"] == []
    cover.stdin.write(b"fullscreen\n")
    cover.stdin.flush()
    full_screen_monitors([key], "the cover made full screen")
    desktop.screenshot("wins-sight-cover-made-full-screen")
    desktop.stop_process(cover)
    full_screen_monitors([], "the monitor given back")
    face.wait_visibility("visible", "uncovered")

    cover = window("maximise", "cover2.log")
    face.wait_visibility("hidden", "covered again")
    film = window("fullscreen", "film.log")
    full_screen_monitors([key], "a film over the covered face")
    desktop.stop_process(film)
    full_screen_monitors([], "the film's end, the face still covered")
    desktop.stop_process(cover)
    face.wait_visibility("visible", "uncovered again")
