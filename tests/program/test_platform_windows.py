"""Window options and operations on the real desktop (Xvfb + openbox), driven through the test host's
"open" and "window" commands and checked with the X tools a user's desktop would answer to."""
import itertools
import os
import re
import signal
import time

import pytest

from bridge import heard, listen
from conftest import program, wait_until

PAGE = "vellumtide://app/host/bridge.html"


@pytest.fixture
def host(webdriver):
    session = webdriver(program("vt-platform-host"))
    session.get(PAGE)
    return session


def open_window(host, **options):
    assert host.execute_script("return await VTN.invoke('open', arguments[0])", options) is True


def window(host, label, op, **args):
    return host.execute_script("return await VTN.invoke('window', arguments[0])", {"label": label, "op": op, **args})


def mapped_info(desktop, host, label):
    """The window's info once it is mapped on the X server (GTK calls a window visible as soon as it is
    asked to show it)."""
    def ready():
        info = window(host, label, "info")
        shown = info and info["xid"] and "IsViewable" in desktop.run(["xwininfo", "-id", str(info["xid"])]).stdout
        return info if shown else None
    return wait_until(ready, what=f"window {label} on screen")


def xprop(desktop, xid, prop):
    return desktop.run(["xprop", "-id", str(xid), prop]).stdout


def geometry(desktop, xid):
    out = desktop.run(["xwininfo", "-id", str(xid)]).stdout
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def stacking(desktop):
    out = desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", out)]


CLOCK_BACKGROUND = "101418"  # of the host's clock page


def wait_for_colour(desktop, shot_name, points, colour=CLOCK_BACKGROUND):
    """Waits until the screen shows `colour` at every point; the last screenshot stays in tests/out."""
    # All points from one convert, and time for a busy machine to paint: a screenshot and its reading
    # take seconds there.
    spots = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in points)

    def matches():
        shot = desktop.screenshot(shot_name)
        found = desktop.run(["/usr/bin/convert", str(shot), "-format", spots, "info:-"]).stdout.upper().split()
        return len(found) == len(points) and all(value.startswith(colour) for value in found)
    wait_until(matches, timeout=30, step=0.3, what=f"{colour} on screen")


def test_desktop_window_covers_its_monitor_and_stays_below_everything(desktop, host):
    open_window(host, label="wall-m0", page="/host/clock.html", desktop=True, decorations=False,
                skip_taskbar=True, focus=False)
    info = mapped_info(desktop, host, "wall-m0")
    xid = info["xid"]
    assert "_NET_WM_WINDOW_TYPE_DESKTOP" in xprop(desktop, xid, "_NET_WM_WINDOW_TYPE")
    assert geometry(desktop, xid) == (0, 0, 1920, 1080)
    desktop.run(["xdotool", "windowactivate", str(xid)])
    desktop.run(["xdotool", "mousemove", "960", "1000", "click", "1"])
    wait_until(lambda: stacking(desktop) and stacking(desktop)[0] == xid, what="the desktop window at the bottom")
    # Drawn where no other window covers it.
    wait_for_colour(desktop, "platform-desktop-window", ((5, 5), (1900, 1060)))


def test_fullscreen_window_fills_the_monitor_without_a_frame(desktop, host):
    open_window(host, label="clock-m0", page="/host/clock.html", visible=False, decorations=False,
                resizable=False, skip_taskbar=True, focus=False, w=640, h=360)
    window(host, "clock-m0", "move", x=0, y=0)
    window(host, "clock-m0", "show")
    window(host, "clock-m0", "fullscreen", on=True)
    xid = mapped_info(desktop, host, "clock-m0")["xid"]
    wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in xprop(desktop, xid, "_NET_WM_STATE"), what="full screen")
    wait_until(lambda: geometry(desktop, xid) == (0, 0, 1920, 1080), what="the monitor's size")
    assert "_NET_WM_STATE_SKIP_TASKBAR" in xprop(desktop, xid, "_NET_WM_STATE")
    # The clock page's dark background fills the screen.
    wait_for_colour(desktop, "platform-fullscreen-clock", ((5, 5), (1914, 5), (5, 1074), (1914, 1074)))

    # Leaving full screen gives the fixed-size window its own size back.
    window(host, "clock-m0", "fullscreen", on=False)
    wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in xprop(desktop, xid, "_NET_WM_STATE"),
               what="full screen to end")
    wait_until(lambda: geometry(desktop, xid)[2:] == (640, 360), what="the window's own size")


def test_click_through_window_lets_clicks_reach_the_window_below(desktop, host):
    host.set_window_rect(x=100, y=100, width=600, height=400)
    host.execute_script("window.clicks = 0; document.addEventListener('mousedown', () => window.clicks++); return 1")
    open_window(host, label="mini", page="/host/clock.html", transparent=True, always_on_top=True,
                decorations=False, skip_taskbar=True, focus=False, x=150, y=150, w=300, h=200)
    mini_xid = mapped_info(desktop, host, "mini")["xid"]
    # Always on top: it stays above the window the user activates.
    own_xid = window(host, host.execute_script("return (await VTN.invoke('echo')).label"), "info")["xid"]
    desktop.run(["xdotool", "windowactivate", "--sync", str(own_xid)])
    assert "_NET_WM_STATE_ABOVE" in xprop(desktop, mini_xid, "_NET_WM_STATE")
    order = stacking(desktop)  # bottom to top
    assert order.index(mini_xid) > order.index(own_xid)
    window(host, "mini", "ignore_cursor_events", on=True)
    desktop.run(["xdotool", "mousemove", "300", "250", "click", "1"])
    wait_until(lambda: host.execute_script("return window.clicks") == 1, what="the click to pass through")

    window(host, "mini", "ignore_cursor_events", on=False)
    desktop.run(["xdotool", "mousemove", "310", "260", "click", "1"])
    desktop.run(["sleep", "0.5"])  # a window in which the click is not to pass through
    assert host.execute_script("return window.clicks") == 1  # the mini window took this one


def test_transparent_window_is_see_through_where_the_page_draws_nothing(desktop, host):
    open_window(host, label="mini", page="/host/clear.html", transparent=True, decorations=False,
                always_on_top=True, focus=False, x=300, y=300, w=300, h=200)
    xid = mapped_info(desktop, host, "mini")["xid"]
    assert "Depth: 32" in desktop.run(["xwininfo", "-id", str(xid)]).stdout
    shot = desktop.folder / "mini.xwd"

    def colour(x, y):
        desktop.run(["sh", "-c", f"xwd -silent -id {xid} > {shot}"])
        out = desktop.run(["/usr/bin/convert", f"xwd:{shot}", "-format", f"%[pixel:p{{{x},{y}}}]", "info:-"])
        return out.stdout.strip()

    # The window's own pixels are premultiplied ARGB: the 60 % green square is green 153 over nothing
    # (over an opaque white page it would be 102,255,102) and the clear page around it is all zero.
    wait_until(lambda: colour(50, 50) == "srgb(0,153,0)", what="the square drawn")
    assert colour(200, 150) == "srgb(0,0,0)"


def test_window_events_and_a_refused_close(desktop, host):
    listen(host, "desk")
    seen = lambda: [e for e in heard(host) if e["t"] == "window"]
    open_window(host, label="panel", keep_open=True, x=50, y=50, w=500, h=300)
    xid = mapped_info(desktop, host, "panel")["xid"]
    window(host, "panel", "move", x=400, y=300)
    wait_until(lambda: any(e["kind"] == "moved" and e["label"] == "panel" for e in seen()), what="a Moved event")
    window(host, "panel", "resize", w=640, h=480)
    wait_until(lambda: any(e["kind"] == "resized" and (e["w"], e["h"]) == (640, 480)
                           for e in seen()), what="a Resized event")
    wait_until(lambda: any(e["kind"] == "settled" and e["label"] == "panel" for e in seen()), what="a Settled event")

    # The window manager's close asks first; the handler keeps the window (as closing to the tray does).
    desktop.run(["xdotool", "windowactivate", "--sync", str(xid), "key", "alt+F4"])
    wait_until(lambda: any(e["kind"] == "close_requested" for e in seen()), what="a close request")
    assert window(host, "panel", "info") is not None  # still there

    window(host, "panel", "destroy")
    wait_until(lambda: any(e["kind"] == "destroyed" for e in seen()), what="Destroyed")
    own_label = host.execute_script("return (await VTN.invoke('echo')).label")
    assert "panel" not in window(host, own_label, "info")["labels"]


def children(pid, name):
    """PIDs of the direct children of `pid` whose command name is `name` (cut to 15 characters)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as comm:
                command = comm.read().strip()
        except OSError:
            continue
        if int(fields[1]) == pid and command == name[:15]:
            found.append(int(entry))
    return found


def test_crashed_page_is_reloaded(desktop):
    host = desktop.start([program("vt-platform-host"), "--instance=vt-crash-reload"], log_name="host.log")
    loads = lambda: host.log_path.read_text().count("hello main")
    # Each load starts a web process: up to 11 s seen with 16 of these side by side on 8 cores.
    wait_until(lambda: loads() == 1, timeout=30, what="the page to load")
    pages = children(host.pid, "WebKitWebProcess")
    assert len(pages) == 1
    os.kill(pages[0], signal.SIGKILL)
    wait_until(lambda: loads() == 2, timeout=30, what="the page to load again")
    assert host.poll() is None


def drag(desktop, start, step, followed, what, tries=3):
    """Presses at `start`, moves ten `step`s and holds the button there, nudging the pointer a pixel to and
    fro, until `followed()` is true; then releases. The window manager takes the drag over only once the
    program has handled the press: on a loaded machine that can come after the moves, and a drag released
    before it would end at once. A press the page was not yet listening for is lost; a user then presses
    again, and so does this."""
    x, y = start
    end_x, end_y = x + 10 * step[0], y + 10 * step[1]
    nudges = itertools.cycle((1, 0))

    def moved_on():
        desktop.run(["xdotool", "mousemove", str(end_x + next(nudges)), str(end_y)])
        return followed()

    for _ in range(tries):
        desktop.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        for n in range(1, 11):
            desktop.run(["xdotool", "mousemove", str(x + n * step[0]), str(y + n * step[1])])
        try:
            return wait_until(moved_on, timeout=15, what=what)
        except AssertionError:
            pass
        finally:
            desktop.run(["xdotool", "mouseup", "1"])
        done = followed()  # taken over just as the button went up
        if done:
            return done
    raise AssertionError(f"timed out waiting for {what}")


def double_click(desktop, point, done, what, tries=3):
    """Double-clicks at `point` until `done()` holds. On a loaded machine the two clicks can reach the page
    too far apart to be one double click; a user then double-clicks again, and so does this, once a late
    answer to the last one would have shown."""
    for attempt in range(tries):
        desktop.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "--repeat", "2", "--delay", "80",
                     "1"])
        try:
            return wait_until(done, timeout=10, what=what)
        except AssertionError:
            if attempt == tries - 1:
                raise


def test_page_window_operations_and_drag_region(desktop, host):
    host.set_window_rect(x=200, y=200, width=600, height=400)
    label = host.execute_script("return (await VTN.invoke('echo')).label")
    before = window(host, label, "info")

    # Pressing the page's drag region (its header, not the button in it) and moving drags the window.
    x, y = before["x"] + 100, before["y"] + 20
    moved = drag(desktop, (x, y), (15, 10), lambda: (lambda i: i if (i["x"], i["y"]) != (before["x"], before["y"])
                                                       else None)(window(host, label, "info")),
                 what="the window to follow the drag")
    assert moved["x"] > before["x"] and moved["y"] > before["y"]

    # The window stays where it is after a press on the button inside the region, and after a plain click
    # on the region itself, however the pointer moves afterwards with no button held.
    here = window(host, label, "info")
    box = host.execute_script("const r = document.getElementById('b').getBoundingClientRect();"
                       "return {x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2)}")
    button_x, button_y = here["x"] + box["x"], here["y"] + box["y"]
    desktop.run(["xdotool", "mousemove", str(button_x), str(button_y), "mousedown", "1"])
    for step in range(1, 11):
        desktop.run(["xdotool", "mousemove", str(button_x + 15 * step), str(button_y + 10 * step)])
    desktop.run(["xdotool", "mouseup", "1"])
    x, y = here["x"] + 100, here["y"] + 20
    desktop.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
    time.sleep(0.5)  # apart from the drag above, so that the click and the moves are not one gesture
    for step in range(1, 11):
        desktop.run(["xdotool", "mousemove", str(x + 15 * step), str(y + 10 * step)])
    time.sleep(0.5)  # a window in which the window is not to move
    stayed = window(host, label, "info")
    assert (stayed["x"], stayed["y"]) == (here["x"], here["y"])

    # A double click on the region maximizes the window, and another one restores it.
    big = double_click(desktop, (x, y), lambda: (lambda i: i if i["w"] >= 1900 else None)(window(host, label, "info")),
                       what="the window to maximize")
    time.sleep(1)  # well past the double-click time, so the next two clicks count from one again
    double_click(desktop, (big["x"] + 100, big["y"] + 20), lambda: window(host, label, "info")["w"] == here["w"],
                 what="the window to restore")

    host.execute_script("await VTN.win.toggleMaximize(); return 1")
    wait_until(lambda: window(host, label, "info")["w"] >= 1900, what="toggleMaximize to maximize")
    host.execute_script("await VTN.win.toggleMaximize(); return 1")
    wait_until(lambda: window(host, label, "info")["w"] == here["w"], what="toggleMaximize to restore")

    host.execute_script("await VTN.win.minimize(); return 1")
    wait_until(lambda: window(host, label, "info")["minimized"], what="the window to minimize")


def test_frameless_window_resizes_from_its_edge(desktop, host):
    open_window(host, label="panel", decorations=False, x=100, y=100, w=400, h=300)
    xid = mapped_info(desktop, host, "panel")["xid"]
    # The press must find the window where the window manager puts it, which on a loaded machine comes later,
    # and the program learns of it later still.
    def settled():
        info = window(host, "panel", "info")
        return info if geometry(desktop, xid) == (info["x"], info["y"], info["w"], info["h"]) else None

    before = wait_until(settled, timeout=30, what="the panel in its place, as the program knows it")
    x, y = before["x"] + before["w"] - 2, before["y"] + before["h"] // 2
    after = drag(desktop, (x, y), (20, 0),
                 lambda: (lambda i: i if i["w"] > before["w"] + 100 else None)(window(host, "panel", "info")),
                 what="the window to grow")
    assert after["h"] == before["h"] and (after["x"], after["y"]) == (before["x"], before["y"])


def test_window_without_focus_leaves_the_focus_where_it_was_until_asked(desktop, host):
    own = host.execute_script("return (await VTN.invoke('echo')).label")
    own_xid = mapped_info(desktop, host, own)["xid"]
    desktop.run(["xdotool", "windowactivate", "--sync", str(own_xid)])
    active = lambda: int(desktop.run(["xdotool", "getactivewindow"]).stdout.strip() or 0)
    assert active() == own_xid

    open_window(host, label="clock-m0", page="/host/clock.html", focus=False, x=300, y=300, w=400, h=300)
    clock_xid = mapped_info(desktop, host, "clock-m0")["xid"]
    window(host, "clock-m0", "hide")
    window(host, "clock-m0", "show")
    time.sleep(0.5)  # a window in which the focus is not to move
    assert active() == own_xid

    window(host, "clock-m0", "focus")
    wait_until(lambda: active() == clock_xid, what="the asked-for focus")


def test_window_keeps_its_title_and_minimum_size(desktop, host):
    open_window(host, label="settings", title="Vellumtide settings", min_w=500, min_h=400, x=100, y=100, w=700,
                h=500)
    xid = mapped_info(desktop, host, "settings")["xid"]
    assert desktop.run(["xdotool", "getwindowname", str(xid)]).stdout.strip() == "Vellumtide settings"
    window(host, "settings", "resize", w=200, h=150)
    desktop.run(["xdotool", "windowsize", str(xid), "100", "100"])
    wait_until(lambda: (lambda info: (info["w"], info["h"]) == (500, 400))(window(host, "settings", "info")),
               what="the window kept at its minimum")


def test_windows_of_one_group_share_a_web_process_and_all_reload_when_it_dies(desktop, host):
    host.execute_script("window.loads = []; VTN.listen('desk', e => e.payload.kind === 'loaded' &&"
                 " loads.push(e.payload.label)); return 1")
    driver_pid = next(p.pid for p in desktop.processes if p.args[0] == "WebKitWebDriver")
    program_pid = children(driver_pid, "vt-platform-host")[0]
    before = set(children(program_pid, "WebKitWebProcess"))
    labels = ["clock-m0", "clock-m1", "mini"]
    for n, label in enumerate(labels):
        open_window(host, label=label, page="/host/clock.html", web_process_group="face", decorations=False,
                    x=100 + 350 * n, y=100, w=300, h=200)
    wait_until(lambda: sorted(host.execute_script("return loads")) == labels, what="the three pages")
    added = set(children(program_pid, "WebKitWebProcess")) - before
    assert len(added) == 1  # one process for the three

    os.kill(added.pop(), signal.SIGKILL)
    wait_until(lambda: sorted(host.execute_script("return loads")) == sorted(labels * 2), timeout=20,
               what="every page of the group to load again")
    for label in labels:
        assert window(host, label, "info")["visible"]
