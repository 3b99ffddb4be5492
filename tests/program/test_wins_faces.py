"""The face windows of the real program: clock and wallpaper windows per monitor, the mini clock, the screen
saver and the identify overlays, on Xorg's dummy driver with two monitors (DUMMY0 1920x1080 at 0,0 and
DUMMY1 1280x1024 right of it), openbox and a private session bus. The program is driven as its main
window drives it, through the bridge; the windows are checked with the X tools and screenshots."""
import re
import time

from selenium.common.exceptions import WebDriverException

from conftest import WebDriver, program, wait_until
from shell_program import read_settings, start_helper
from test_platform_windows import children, geometry, xprop
from xorg_desktop import two_monitors  # noqa: F401 (a fixture)

DUMMY0 = (0, 0, 1920, 1080)
DUMMY1 = (1920, 0, 1280, 1024)
MINI_CORNER = (1920 - 340 - 32, 1080 - 130 - 80)  # bottom right of the primary monitor
NOT_FACES = {(1280, 720), (800, 600)}  # the sizes of the main window and of WebDriver's own view


def start(desktop):
    """The program under WebDriver, with its automation view on the main window's page."""
    driver = WebDriver(desktop)
    # The first page of a new web process may take seconds on a busy machine.
    session = driver.session(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    return driver, session


def invoke(session, name, args=None):
    return session.execute_script("return await VTN.invoke(arguments[0], arguments[1])", name, args or {})


def save_settings(session, layout=None, mini=None, fullscreen=None):
    """Edits the whole settings as the main window does and saves them with set_settings."""
    return session.execute_script("""
        const s = (await VTN.invoke('get_all')).settings;
        if (arguments[0]) s.layout.monitors = arguments[0];
        if (arguments[1]) Object.assign(s.mini, arguments[1]);
        if (arguments[2]) Object.assign(s.fullscreen, arguments[2]);
        return await VTN.invoke('set_settings', {settings: s});""", layout, mini, fullscreen)


def clock(mode="clock", face=None):
    entry = {"mode": mode, "same": face is None}
    if face:
        entry["look"] = {"face": face}
    return entry


def shown(desktop, title):
    """{geometry: X id} of the shown windows with exactly this title."""
    ids = desktop.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]).stdout.split()
    return {geometry(desktop, xid): int(xid) for xid in ids}


def faces_at(desktop, *places, title="Vellumtide"):
    """Waits until windows of `title` cover exactly these places (the main window and WebDriver's view
    aside); their X ids."""
    def covered():
        found = {g: xid for g, xid in shown(desktop, title).items() if g[2:] not in NOT_FACES}
        return (found,) if sorted(found) == sorted(places) else None
    (found,) = wait_until(covered, timeout=20, what=f"windows at {places}")
    return [found[place] for place in places]


def stacking(desktop):
    out = desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", out)]


def active_window(desktop):
    out = desktop.run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out else None


def main_window(desktop):
    return next(xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] == (1280, 720))


def web_processes(process_tree_root):
    return children(process_tree_root, "WebKitWebProcess")


def program_pid(driver):
    """The program's PID: WebKitWebDriver starts it."""
    return wait_until(lambda: children(driver.process.pid, "vellumtide"), what="the program")[0]


def test_clock_and_wallpaper_windows_each_on_their_own_monitor(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver, session = start(desktop)
    try:
        pid = program_pid(driver)
        pages_before = set(web_processes(pid))
        save_settings(session, {"DUMMY0": clock(), "DUMMY1": clock("wallpaper", face="analog")})
        clock_xid, wall_xid = faces_at(desktop, DUMMY0, DUMMY1)

        state = xprop(desktop, clock_xid, "_NET_WM_STATE")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in xprop(desktop, clock_xid, "_NET_WM_STATE"),
                   what="the clock full screen")
        assert "_NET_WM_STATE_SKIP_TASKBAR" in state
        assert "_NET_WM_WINDOW_TYPE_DESKTOP" in xprop(desktop, wall_xid, "_NET_WM_WINDOW_TYPE")
        wall_state = xprop(desktop, wall_xid, "_NET_WM_STATE")
        for flag in ("BELOW", "SKIP_TASKBAR", "SKIP_PAGER"):
            assert f"_NET_WM_STATE_{flag}" in wall_state
        assert "4294967295" in xprop(desktop, wall_xid, "_NET_WM_DESKTOP")  # sticky: on every workspace

        # Both face windows share one new web process.
        wait_until(lambda: len(set(web_processes(pid)) - pages_before) == 1, what="one face web process")

        # The wallpaper stays below a window moved over it, even when it is raised and clicked.
        main = main_window(desktop)
        desktop.run(["xdotool", "windowmove", "--sync", str(main), "2000", "100"])
        desktop.run(["xdotool", "windowraise", str(wall_xid)])
        desktop.run(["xdotool", "mousemove", "3100", "950", "click", "1"])
        time.sleep(0.5)
        assert stacking(desktop).index(wall_xid) < stacking(desktop).index(main)
        desktop.screenshot("wins-clock-and-wallpaper")

        # A new look for the wallpaper only: both windows stay (the wallpaper navigates to its new face).
        save_settings(session, {"DUMMY0": clock(), "DUMMY1": clock("wallpaper", face="nixie")})
        time.sleep(1)
        assert faces_at(desktop, DUMMY0, DUMMY1) == [clock_xid, wall_xid]
    finally:
        driver.close()


def test_windows_follow_monitors_that_go_and_come_back_elsewhere(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver, session = start(desktop)
    try:
        save_settings(session, {"DUMMY0": clock(), "DUMMY1": clock()})
        faces_at(desktop, DUMMY0, DUMMY1)

        # The monitor check of the running program asks for a sync; here the clocks action does it.
        desktop.run(["xrandr", "--output", "DUMMY1", "--off"], check=True)
        wait_until(lambda: len(invoke(session, "get_all")["monitors"]) == 1, what="the monitor to go")
        invoke(session, "act", {"name": "clocks_on"})
        faces_at(desktop, DUMMY0)

        # Back on the left: DUMMY1 is now m0 and DUMMY0 m1, each window built where its monitor is.
        desktop.run(["xrandr", "--output", "DUMMY1", "--mode", "1280x1024", "--left-of", "DUMMY0"], check=True)
        desktop.run(["xrandr"], check=True)
        wait_until(lambda: len(invoke(session, "get_all")["monitors"]) == 2, what="the monitor to come back")
        invoke(session, "act", {"name": "clocks_on"})
        left, right = faces_at(desktop, (0, 0, 1280, 1024), (1280, 0, 1920, 1080))
        for xid in (left, right):
            wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in xprop(desktop, xid, "_NET_WM_STATE"),
                       what="full screen")
        desktop.screenshot("wins-monitors-rearranged")
    finally:
        driver.close()


def test_mini_clock_place_click_through_and_memory_across_restarts(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver, session = start(desktop)
    try:
        save_settings(session, mini={"on": True, "click_through": True, "opacity": 0.6})
        (mini,) = faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini")
        state = xprop(desktop, mini, "_NET_WM_STATE")
        assert "_NET_WM_STATE_ABOVE" in state and "_NET_WM_STATE_SKIP_TASKBAR" in state
        assert "Depth: 32" in desktop.run(["xwininfo", "-id", str(mini)]).stdout  # transparent
        desktop.screenshot("wins-mini-clock")

        # Clicks pass through to the main window below; with click-through off the mini clock takes them.
        main = main_window(desktop)
        other = next(xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] == (800, 600))
        desktop.run(["xdotool", "windowmove", "--sync", str(main), "1000", "600"])
        desktop.run(["xdotool", "windowactivate", "--sync", str(other)])
        desktop.run(["xdotool", "mousemove", str(MINI_CORNER[0] + 170), str(MINI_CORNER[1] + 65), "click", "1"])
        wait_until(lambda: active_window(desktop) == main, what="the click to reach the main window")
        invoke(session, "act", {"name": "through"})
        desktop.run(["xdotool", "windowactivate", "--sync", str(other)])
        desktop.run(["xdotool", "click", "1"])
        time.sleep(0.5)
        assert active_window(desktop) != main

        # The user's moves and resizes are remembered and used at the next start.
        desktop.run(["xdotool", "windowmove", str(mini), "300", "200"])
        desktop.run(["xdotool", "windowsize", str(mini), "400", "150"])
        wait_until(lambda: {k: invoke(session, "get_all")["settings"]["mini"].get(k) for k in "xywh"}
                   == {"x": 300, "y": 200, "w": 400, "h": 150}, what="the geometry in the settings")
        try:
            session.execute_script("VTN.invoke('act', {name: 'quit'}); return 1")
        except WebDriverException:
            pass  # the program may end before it answers
        wait_until(lambda: read_settings(desktop)["mini"].get("x") == 300, what="the settings saved at exit")
        wait_until(lambda: not shown(desktop, "Vellumtide mini"), what="the program to end")

        desktop.start([program("vellumtide")], log_name="second-start.log")
        faces_at(desktop, (300, 200, 400, 150), title="Vellumtide mini")
    finally:
        driver.close()


def test_screen_saver_covers_every_monitor_and_takes_the_keyboard(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver, session = start(desktop)
    try:
        invoke(session, "act", {"name": "saver"})
        savers = faces_at(desktop, DUMMY0, DUMMY1)
        for xid in savers:
            wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in xprop(desktop, xid, "_NET_WM_STATE"),
                       what="full screen")
            assert "_NET_WM_STATE_ABOVE" in xprop(desktop, xid, "_NET_WM_STATE")
        wait_until(lambda: active_window(desktop) in savers, what="a saver window to take the focus")
        assert invoke(session, "get_all")["rt"]["saver"] is True
        desktop.screenshot("wins-screen-saver")

        invoke(session, "act", {"name": "saver_off"})
        faces_at(desktop)
        assert invoke(session, "get_all")["rt"]["saver"] is False
    finally:
        driver.close()


# Samples one pixel of the screen every 20 ms and prints the times (s) at which it turns to and from the
# colour given: "TO t" and "FROM t"; ends after the first FROM or the time limit.
WATCH_PIXEL = """
import sys, time
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
x, y, want, limit = int(sys.argv[1]), int(sys.argv[2]), tuple(map(int, sys.argv[3].split(","))), float(sys.argv[4])
root, start, seen = Gdk.get_default_root_window(), time.monotonic(), False
print("READY", flush=True)
while time.monotonic() - start < limit:
    pixels = Gdk.pixbuf_get_from_window(root, x, y, 1, 1).get_pixels()
    now = (tuple(pixels[:3]) == want)
    if now != seen:
        print("TO" if now else "FROM", round(time.monotonic() - start, 3), flush=True)
        seen = now
        if not now:
            break
    time.sleep(0.02)
"""


def test_identify_overlays_show_their_card_for_three_seconds_once_painted(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver, session = start(desktop)
    try:
        # The card's yellow ring at the middle of the left edge of the first monitor's overlay (780, 430).
        watch = desktop.start(["/usr/bin/python3", "-c", WATCH_PIXEL, "790", "540", "255,204,0", "20"],
                              log_name="watch.log")
        wait_until(lambda: "READY" in watch.log_path.read_text(), what="the pixel watch")
        invoke(session, "identify")
        wait_until(lambda: "TO" in watch.log_path.read_text(), timeout=20, what="the card painted")
        desktop.screenshot("wins-identify")
        assert watch.wait(30) == 0
        times = dict(line.split() for line in watch.log_path.read_text().splitlines()[1:])
        assert "TO" in times and "FROM" in times, times
        shown_for = float(times["FROM"]) - float(times["TO"])
        assert 2.8 <= shown_for <= 4, shown_for  # counted from the show; the first frame follows within ~50 ms
    finally:
        driver.close()


def test_one_monitor_set_to_clock_shows_the_default_face_full_screen(desktop, webdriver):
    start_helper(desktop, "fake_sni_watcher.py")
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    key = invoke(session, "get_all")["monitors"][0]["key"]
    assert save_settings(session, {key: clock()}) == {"badShortcuts": []}
    (xid,) = faces_at(desktop, (0, 0, 1920, 1080))
    wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in xprop(desktop, xid, "_NET_WM_STATE"), what="full screen")
    order = stacking(desktop)
    assert order.index(xid) > order.index(main_window(desktop))  # over the main window it was set from
    time.sleep(1.5)  # the face draws its first frame
    desktop.screenshot("wins-default-face")
