"""The face windows of the real program: clock and wallpaper windows per monitor, the mini clock, the screen
saver and the identify overlays, on Xorg's dummy driver with two monitors (DUMMY0 1920x1080 at 0,0 and
DUMMY1 1280x1024 right of it), openbox and a private session bus. The program is driven as its main
window drives it, through the bridge; the windows are checked with the X tools and screenshots."""
import hashlib
import re
import struct
import time

import pytest
from selenium.common.exceptions import WebDriverException

from conftest import FIRST_DRAW_DEADLINE, WebDriver, end_session, program, run_command, wait_until
from shell_program import Tray, minimise, read_settings, send_until, start_helper, visible_windows, write_settings
from test_platform_windows import children, drag, geometry, xprop
from xorg_desktop import two_monitors  # noqa: F401 (a fixture)

DUMMY0 = (0, 0, 1920, 1080)
DUMMY1 = (1920, 0, 1280, 1024)
MINI_CORNER = (1920 - 340 - 32, 1080 - 130 - 80)  # bottom right of the primary monitor
NOT_FACES = {(1280, 720), (800, 600)}  # the sizes of the main window and of WebDriver's own view


def start(desktop):
    """The program under WebDriver (beside a tray watcher), with its automation view on the main window's
    page."""
    start_helper(desktop, "fake_sni_watcher.py")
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
    found = {}
    for xid in visible_windows(desktop, title):
        try:
            found[geometry(desktop, xid)] = int(xid)
        except AttributeError:
            pass  # gone between the search and the look at it
    return found


def faces_at(desktop, *places, title="Vellumtide", what=None):
    """Waits until windows of `title` cover exactly these places (the main window and WebDriver's view
    aside); their X ids."""
    def covered():
        found = {g: xid for g, xid in shown(desktop, title).items() if g[2:] not in NOT_FACES}
        return (found,) if sorted(found) == sorted(places) else None
    (found,) = wait_until(covered, timeout=20, what=what or f"windows at {places}")
    return [found[place] for place in places]


def faces_only(desktop):
    """Minimises WebDriver's own view and the main window, so a screenshot shows the faces as a user
    sees them without the program's settings open."""
    minimise(desktop, *(xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] in NOT_FACES))


def activate(desktop, xid):
    send_until(desktop, ["windowactivate", str(xid)], lambda: active_window(desktop) == xid,
               f"window {xid} active")


def move(desktop, xid, x, y):
    send_until(desktop, ["windowmove", str(xid), str(x), str(y)], lambda: geometry(desktop, xid)[:2] == (x, y),
               f"window {xid} at {x},{y}")


def mean_brightness(desktop, shot, area):
    """The mean of a screenshot's area (x, y, w, h), 0 to 1."""
    x, y, w, h = area
    out = desktop.run(["/usr/bin/convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "-colorspace", "Gray",
                       "-format", "%[fx:mean]", "info:-"], check=True).stdout
    return float(out)


def colours_at(desktop, shot, points):
    spots = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in points)
    return desktop.run(["/usr/bin/convert", str(shot), "-format", spots, "info:-"]).stdout.upper().split()


def dark(colour):
    return max(int(colour[i:i + 2], 16) for i in (0, 2, 4)) < 0x40


def painted(desktop, shot_name, points, window="root"):
    """Waits until a page has drawn at every point of the screen or a window (a new page first shows
    the window's bare GTK background, F6F5F4, then the view's own white, for seconds on a busy
    machine); the colours there."""
    def drawn():
        found = colours_at(desktop, desktop.screenshot(shot_name, window), points)
        return found if len(found) == len(points) and not {"F6F5F4", "FFFFFF"} & set(found) else None
    return wait_until(drawn, timeout=FIRST_DRAW_DEADLINE, step=0.3, what=f"pages drawn at {points}")


def steady_brightness(desktop, shot_name, area, above=0.01):
    """The mean brightness of an area once two screenshots in a row agree (the page has drawn and
    taken its opacity) and it is above `above`."""
    last = [-1.0]

    def steady():
        now = mean_brightness(desktop, desktop.screenshot(shot_name), area)
        agreed = now > above and abs(now - last[0]) <= 0.05 * now
        last[0] = now
        return now if agreed else None
    return wait_until(steady, timeout=30, step=0.5, what=f"a steady picture in {area}")


def window_pixels(desktop, xid):
    """The greatest alpha (0 to 1) of a window's own premultiplied ARGB pixels, read with `xwd -id`, and a
    digest of the picture; (None, None) while X cannot read the window (not viewable, or not wholly on
    screen), which the waits below take as "not yet"."""
    dump = run_command(["xwd", "-silent", "-id", str(xid)], env=desktop.env, capture_output=True)
    if dump.returncode != 0:
        return None, None
    dump = dump.stdout
    header_size, _, _, depth, _, _, _, byte_order = struct.unpack(">8I", dump[:32])
    bits_per_pixel, colours = struct.unpack(">I", dump[44:48])[0], struct.unpack(">I", dump[76:80])[0]
    assert depth == 32 and bits_per_pixel == 32, (depth, bits_per_pixel)
    pixels = dump[header_size + 12 * colours:]
    alphas = pixels[3::4] if byte_order == 0 else pixels[0::4]  # the top byte: LSB or MSB first
    return round(max(alphas) / 255, 3), hashlib.sha1(pixels).hexdigest()


def wait_for_opacity(desktop, xid, opacity, what):
    """Waits until the window's own pixels show `opacity`."""
    def shows():
        alpha = window_pixels(desktop, xid)[0]
        return alpha is not None and abs(alpha - opacity) < 0.02
    wait_until(shows, timeout=30, step=0.3, what=what)


def stacking(desktop):
    out = desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", out)]


def active_window(desktop):
    out = desktop.run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out else None


def main_window(desktop):
    return next(xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] == (1280, 720))


def main_and_view(desktop):
    """The main window and WebDriver's view, brought back on screen."""
    ids = desktop.run(["xdotool", "search", "--name", "^Vellumtide$"]).stdout.split()
    found = {geometry(desktop, xid)[2:]: int(xid) for xid in ids}
    for size in ((1280, 720), (800, 600)):
        activate(desktop, found[size])
    return found[(1280, 720)], found[(800, 600)]


def web_processes(process_tree_root):
    return children(process_tree_root, "WebKitWebProcess")


def program_pid(driver):
    """The program's PID: WebKitWebDriver starts it."""
    return wait_until(lambda: children(driver.process.pid, "vellumtide"), what="the program")[0]


def test_clock_and_wallpaper_windows_each_on_their_own_monitor(two_monitors):
    desktop = two_monitors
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

        # The faces as a user sees them: the flip face full screen on the left, the analog face as the
        # right monitor's wallpaper.
        main = main_window(desktop)
        faces_only(desktop)
        assert all(dark(c) for c in painted(desktop, "wins-clock-and-wallpaper", [(100, 100), (1925, 5)]))

        # The wallpaper stays below a window moved over it, even when it is raised and clicked.
        activate(desktop, main)
        move(desktop, main, 2000, 100)
        desktop.run(["xdotool", "windowraise", str(wall_xid)])
        desktop.run(["xdotool", "mousemove", "3100", "950", "click", "1"])
        time.sleep(0.5)  # a window in which the wallpaper is not to rise
        assert stacking(desktop).index(wall_xid) < stacking(desktop).index(main)
        desktop.screenshot("wins-wallpaper-below-a-window")

        # A new look for the wallpaper only: the same two windows stay, the wallpaper shows its new face
        # (the light swiss face) and the clock keeps the flip face.
        minimise(desktop, main)
        save_settings(session, {"DUMMY0": clock(), "DUMMY1": clock("wallpaper", face="swiss")})
        wait_until(lambda: colours_at(desktop, desktop.screenshot("wins-new-look"), [(1925, 5)]) == ["F2F2EF"],
                   timeout=30, step=0.3, what="the swiss face on the wallpaper")
        assert faces_at(desktop, DUMMY0, DUMMY1) == [clock_xid, wall_xid]
        assert dark(colours_at(desktop, desktop.screenshot("wins-new-look"), [(5, 540)])[0])  # still flip

        # The second face window shares the first one's web process without a warning from the engine.
        log = driver.process.log_path.read_text(errors="replace")
        assert [line for line in log.splitlines() if "CRITICAL" in line] == []
    finally:
        driver.close()


def test_windows_follow_monitors_that_go_and_come_back_elsewhere(two_monitors):
    desktop = two_monitors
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
    driver, session = start(desktop)
    try:
        # A still face (the lcd face without seconds), so that only the opacity changes its pixels.
        save_settings(session, mini={"on": True, "click_through": True, "opacity": 0.6, "same": False,
                                     "look": {"face": "lcd", "sec": False}})
        (mini,) = faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini")
        state = xprop(desktop, mini, "_NET_WM_STATE")
        assert "_NET_WM_STATE_ABOVE" in state and "_NET_WM_STATE_SKIP_TASKBAR" in state
        assert "Depth: 32" in desktop.run(["xwininfo", "-id", str(mini)]).stdout  # transparent
        faces_only(desktop)

        # Its opacity: with no compositing manager the transparent window's premultiplied pixels reach the
        # screen over black, so the face at 0.6 has 0.6 of the brightness it has at 1.0. Each picture is
        # taken once the window's own pixels show the opacity it expects.
        area = (*MINI_CORNER, 340, 130)
        wait_for_opacity(desktop, mini, 0.6, "the mini clock drawn at 0.6")
        dimmed = steady_brightness(desktop, "wins-mini-clock", area)
        save_settings(session, mini={"opacity": 1.0})
        wait_for_opacity(desktop, mini, 1.0, "the mini clock drawn opaque")
        full = steady_brightness(desktop, "wins-mini-clock-opaque", area)
        assert 0.55 < dimmed / full < 0.65, (dimmed, full)
        save_settings(session, mini={"opacity": 0.6})

        # Clicks pass through to the main window below; with click-through off the mini clock takes them.
        main, other = main_and_view(desktop)
        move(desktop, main, 1000, 600)
        activate(desktop, other)
        desktop.run(["xdotool", "mousemove", str(MINI_CORNER[0] + 170), str(MINI_CORNER[1] + 65), "click", "1"])
        wait_until(lambda: active_window(desktop) == main, timeout=30, what="the click to reach the main window")
        invoke(session, "act", {"name": "through"})
        activate(desktop, other)
        desktop.run(["xdotool", "click", "1"])
        time.sleep(0.5)  # a window in which the click is not to reach the main window
        assert active_window(desktop) != main

        # The user's drags are remembered and used at the next start; a move the program did not see the
        # user make (xdotool's here, as a window manager's own would be) is not.
        at = geometry(desktop, mini)
        drag(desktop, (at[0] + 170, at[1] + 65), (-10, -10), lambda: geometry(desktop, mini)[:2] != at[:2],
             what="the mini clock to follow the drag")
        at = geometry(desktop, mini)
        # The frameless window's edge: a band of 5 pixels inside it.
        drag(desktop, (at[0] + at[2] - 2, at[1] + at[3] - 2), (6, 2), lambda: geometry(desktop, mini)[2:] != at[2:],
             what="the mini clock to follow the resize")
        at = geometry(desktop, mini)
        assert at[2] > 340 and at[3] > 130, at
        wait_until(lambda: {k: invoke(session, "get_all")["settings"]["mini"].get(k) for k in "xywh"}
                   == dict(zip("xywh", at)), what="the geometry in the settings")
        time.sleep(1.6)  # apart from the drag: changes within 1.5 s of its last one still count as the drag's
        desktop.run(["xdotool", "windowmove", "--sync", str(mini), "200", "100"])
        wait_until(lambda: geometry(desktop, mini)[:2] == (200, 100), what="the mini clock moved by xdotool")
        try:
            session.execute_script("VTN.invoke('act', {name: 'quit'}); return 1")
        except WebDriverException:
            pass  # the program may end before it answers
        wait_until(lambda: read_settings(desktop)["mini"].get("x") == at[0], what="the settings saved at exit")
        wait_until(lambda: not shown(desktop, "Vellumtide mini"), what="the program to end")

        desktop.start([program("vellumtide")], log_name="second-start.log")
        faces_at(desktop, at, title="Vellumtide mini")
    finally:
        driver.close()


def coarse_alt_drag(desktop, start, step, moves):
    """An Alt+drag as a quick hand on a loaded machine delivers it: few motion events, each far from the
    last, 50 ms apart; then the pointer held still before the release, as a user does who aims."""
    command = ["xdotool", "keydown", "alt", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"]
    for _ in range(moves):
        command += ["sleep", "0.05", "mousemove_relative", "--", str(step[0]), str(step[1])]
    try:
        desktop.run([*command, "sleep", "2"])
    finally:
        desktop.run(["xdotool", "mouseup", "1", "keyup", "alt"])


@pytest.mark.parametrize("two_monitors, motion", [("openbox", "fine"), ("fluxbox", "fine"), ("xfwm4", "fine"),
                                                  ("openbox", "coarse")], indirect=["two_monitors"])
def test_a_mini_clock_moved_by_the_window_managers_alt_drag_keeps_its_place_after_quit(two_monitors, motion,
                                                                                      request):
    """X11 window managers move a frameless window with Alt held and the first button dragged. The press
    goes to the window manager, never to the program; what the manager does on its own stays unsaved (the
    xdotool move in the test above, sway's tile in test_wins_wayland.py). In coarse steps openbox's drag
    has GTK tell the program of the pointer back in the window while the button is still held, and of
    nothing at the release."""
    desktop = two_monitors
    write_settings(desktop, {"mini": {"on": True}})
    driver, session = start(desktop)
    try:
        (mini,) = faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini")
        at = geometry(desktop, mini)

        def taken():  # the place shown, once the program holds it
            place = geometry(desktop, mini)[:2]
            mini_settings = invoke(session, "get_all")["settings"]["mini"]
            return (mini_settings.get("x"), mini_settings.get("y")) == place and place

        if motion == "coarse":
            coarse_alt_drag(desktop, (at[0] + 170, at[1] + 65), (-54, -40), 20)  # 67 px a step
            wait_until(lambda: geometry(desktop, mini)[:2] == (at[0] - 20 * 54, at[1] - 20 * 40),
                       what="the mini clock to follow the Alt+drag")
        else:
            desktop.run(["xdotool", "keydown", "alt"])
            try:
                drag(desktop, (at[0] + 170, at[1] + 65), (-40, -30), lambda: geometry(desktop, mini)[:2] != at[:2],
                     what="the mini clock to follow the Alt+drag")
            finally:
                desktop.run(["xdotool", "keyup", "alt"])
        wait_for_opacity(desktop, mini, 1.0, "the mini clock drawn at its new place")
        desktop.screenshot(f"wins-mini-alt-drag-{request.node.callspec.id}")
        # Openbox tells the window its new place only after the release.
        place = wait_until(taken, what="the drag's last place in the settings")
        assert place != at[:2]

        def saved_at_quit():  # written anew, not the file the test wrote
            settings = read_settings(desktop)
            return "saver" in settings and settings["mini"]
        Tray(desktop, program_pid(driver)).click("Quit")
        saved = wait_until(saved_at_quit, what="the settings saved at quit")
        assert (saved["x"], saved["y"]) == place
    finally:
        driver.close()


def test_translucent_mini_clock_keeps_its_opacity_as_it_ticks_and_follows_the_slider(two_monitors):
    desktop = two_monitors
    driver, session = start(desktop)
    try:
        # Seconds shown: the digits change every second. No pixel may grow more opaque than the clock's
        # opacity as the old digits are drawn over.
        save_settings(session, mini={"on": True, "opacity": 0.6, "same": False,
                                     "look": {"face": "lcd", "sec": True}})
        (mini,) = faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini")
        # The page may paint once before its opacity reaches it.
        wait_for_opacity(desktop, mini, 0.6, "the mini clock drawn at 0.6")
        pictures = {}

        def ticked():
            alpha, signature = window_pixels(desktop, mini)
            if alpha:
                pictures[signature] = alpha
            return len(pictures) >= 6
        wait_until(ticked, timeout=30, step=0.3, what="six pictures of the ticking mini clock")
        assert all(abs(alpha - 0.6) < 0.02 for alpha in pictures.values()), pictures

        # The picture follows the opacity up and down.
        for opacity in (1.0, 0.3, 0.6):
            save_settings(session, mini={"opacity": opacity})
            wait_for_opacity(desktop, mini, opacity, f"the mini clock drawn at {opacity}")
    finally:
        driver.close()


def test_screen_saver_covers_every_monitor_and_takes_the_keyboard(two_monitors):
    desktop = two_monitors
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
        faces_only(desktop)
        assert all(dark(c) for c in painted(desktop, "wins-screen-saver", [(100, 100), (1925, 5)]))  # flip twice

        # A key press in either monitor's saver ends it, and so does a button press on either monitor.
        # (Shift: it types nothing into whatever has the focus once the saver is gone.)
        def key_in(xid):
            activate(desktop, xid)
            desktop.run(["xdotool", "key", "shift"])

        def click_on(xid):
            x, y, w, h = (DUMMY0, DUMMY1)[savers.index(xid)]
            desktop.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"])

        for n, (press, monitor) in enumerate([(key_in, 0), (key_in, 1), (click_on, 0), (click_on, 1)]):
            if n:
                # The ticker forgets that the last saver had seen the user idle only at its next pass
                # without a saver; a saver started before that would end at the last key press.
                time.sleep(1.5)
                invoke(session, "act", {"name": "saver"})
                savers = faces_at(desktop, DUMMY0, DUMMY1, what=f"the saver again for {press.__name__} {monitor}")
            # The page hears input once it has loaded: press until the saver goes.
            wait_until(lambda: press(savers[monitor]) or invoke(session, "get_all")["rt"]["saver"] is False,
                       timeout=20, step=0.5, what=f"the saver to end on {press.__name__} monitor {monitor}")
            faces_at(desktop)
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
        # Counted from the show; the first frame follows within ~50 ms on a quiet machine and a few tenths
        # of a second later on a loaded one.
        assert 2.4 <= shown_for <= 4, shown_for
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
    faces_only(desktop)
    # The default face (flip): its dark background from edge to edge of the monitor.
    assert all(dark(c) for c in painted(desktop, "wins-default-face", [(3, 3), (1916, 540), (960, 1076)]))


# Epoch milliseconds of the page's navigation start and of the end of its parsing (its scripts run).
LOAD_TIMES = """const n = performance.getEntriesByType('navigation')[0];
                return [performance.timeOrigin, performance.timeOrigin + n.domInteractive];"""


def test_at_a_start_the_face_page_loads_before_the_main_windows_page(desktop, webdriver):
    # Two web processes starting at once hold each other back: the main window's page is asked for only
    # once the face page has said hello.
    start_helper(desktop, "fake_sni_watcher.py")
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"  # the driver reaches the face and main windows' pages too
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    key = invoke(session, "get_all")["monitors"][0]["key"]
    assert save_settings(session, {key: clock()}) == {"badShortcuts": []}
    end_session(session)  # the program ends with its session

    session = webdriver(program("vellumtide"))

    def load_times(marker):
        for handle in session.window_handles:
            session.switch_to.window(handle)
            if marker in session.current_url and session.execute_script("return document.readyState") != "loading":
                return session.execute_script(LOAD_TIMES)
        return None

    face_started, face_parsed = wait_until(lambda: load_times("face.html?role=clock"), timeout=60,
                                           what="the face page")
    main_started, _ = wait_until(lambda: load_times("/app/index.html"), timeout=60, what="the main window's page")
    assert face_started < face_parsed < main_started


# Another program's window, placed on the monitor at (x, y) and made full screen there through EWMH
# (_NET_WM_STATE_FULLSCREEN, as GTK asks for it).
FILM = """
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="film")
w.move(int(sys.argv[1]) + 20, int(sys.argv[2]) + 20)
w.show_all()
w.fullscreen()
print("READY", flush=True)
Gtk.main()
"""


def test_a_full_screen_program_hides_only_its_monitors_clock_and_the_mini_clock_there(two_monitors):
    desktop = two_monitors
    driver, session = start(desktop)
    try:
        save_settings(session, {"DUMMY0": clock(), "DUMMY1": clock()}, mini={"on": True})
        left, right = faces_at(desktop, DUMMY0, DUMMY1)
        (mini,) = faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini")  # on DUMMY0
        cases = [((1920, 0), "DUMMY1", [DUMMY0], True),   # the right monitor: its clock steps aside
                 ((0, 0), "DUMMY0", [DUMMY1], False)]     # the left: its clock and the mini clock
        for n, (at, key, (clock_left,), mini_stays) in enumerate(cases):
            film = desktop.start(["/usr/bin/python3", "-c", FILM, *map(str, at)], log_name=f"film{n}.log")
            wait_until(lambda: invoke(session, "get_all")["rt"]["fs"] == [key], timeout=10, what=f"{key} covered")
            faces_at(desktop, clock_left)
            wait_until(lambda: ("IsViewable" in desktop.run(["xwininfo", "-id", str(mini)]).stdout) == mini_stays,
                       what="the mini clock " + ("shown" if mini_stays else "hidden"))
            faces_only(desktop)
            # The clock left on screen, beside the film (a bare GTK window, F6F5F4).
            painted(desktop, f"wins-fullscreen-{key}", [(clock_left[0] + 100, clock_left[1] + 100)])

            desktop.stop_process(film)
            wait_until(lambda: invoke(session, "get_all")["rt"]["fs"] == [], timeout=10, what="the monitor given back")
            assert faces_at(desktop, DUMMY0, DUMMY1) == [left, right]  # the same windows, shown again
            assert faces_at(desktop, (*MINI_CORNER, 340, 130), title="Vellumtide mini") == [mini]
    finally:
        driver.close()
