"""The face windows under the window managers people run: openbox, fluxbox and icewm, each the window
manager of the test desktop. What counts is what the X server stacks, the order of the root's children
(each managed window sits in a frame that is one of them), not what a window manager lists: fluxbox
lists its windows in the order they were mapped."""
import contextlib
import itertools
import os
import signal
import time

import pytest
from Xlib import X, Xatom, display
from Xlib.error import XError

from conftest import wait_until
from shell_program import Tray, start_helper, start_program, visible_windows, write_settings
from test_wins_faces import (DUMMY0, DUMMY1, activate, active_window, clock, dark, faces_at, invoke, painted, program_pid,
                             save_settings, shown, start, web_processes, window_pixels)
from test_feeds_program import FULLSCREEN_WINDOW
from test_platform_windows import double_click, drag, geometry
from test_wins_sight import FacePage
from xorg_desktop import mirrored_monitors, two_monitors  # noqa: F401 (fixtures)

WINDOW_MANAGERS = ["openbox", "fluxbox", "icewm", "xfwm4"]
MINI = "Vellumtide mini"
MONITOR = (0, 0, 1920, 1080)
MAIN_SIZE = (1280, 720)

# Another program's undecorated window, titled by its first argument, at x, y with size w, h (the next
# four); with "no-focus" it does not ask for the focus, and the window manager maps it under a focused
# full-screen window.
WINDOW = """
import gi, sys
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
title, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
window = Gtk.Window(title=title)
window.set_decorated(False)
window.set_focus_on_map(sys.argv[6:] != ["no-focus"])
window.set_default_size(w, h)
window.move(x, y)
window.show_all()
Gtk.main()
"""


class Stack:
    """The root's children as the X server stacks them, read over a connection of the test's own."""

    def __init__(self, desktop):
        self.x = display.Display(desktop.display)
        self.root = self.x.screen().root

    def close(self):
        self.x.close()

    def frame_of(self, xid):
        """The root's child that holds the window."""
        window = self.x.create_resource_object("window", int(xid))
        while True:
            parent = window.query_tree().parent
            if parent.id == self.root.id:
                return window.id
            window = parent

    def shown_frames(self):
        """The mapped children of the root that draw (not the window manager's input-only edges), bottom
        to top, each with its area (x, y, w, h)."""
        shown = []
        for child in self.root.query_tree().children:
            attributes = child.get_attributes()
            if attributes.map_state == X.IsViewable and attributes.win_class == X.InputOutput:
                g = child.get_geometry()
                shown.append((child.id, (g.x, g.y, g.width, g.height)))
        return shown

    def covers_of(self, xid, area):
        """The shown frames stacked above the window's frame that reach into `area`."""
        order = self.shown_frames()
        ids = [frame for frame, _ in order]
        above = order[ids.index(self.frame_of(xid)) + 1:]
        return [frame for frame, place in above if overlaps(place, area)]


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def viewable(desktop, xid):
    return "IsViewable" in desktop.run(["xwininfo", "-id", str(xid)]).stdout


def held(check, seconds, what):
    """`check()` stays true for `seconds`: the sight watch acts within a fraction of a second."""
    try:
        wait_until(lambda: not check(), timeout=seconds, step=0.2)
    except AssertionError:
        return
    raise AssertionError(f"no longer {what}")


def draws_each_second(desktop, xid, what):
    """Waits until the window's page has drawn and then until it draws its next second. The window stays
    clear (alpha 0) until its page has painted, which took up to 24 s on two loaded cores, also after the
    page said it was visible."""
    def drawn():
        alpha, picture = window_pixels(desktop, xid)
        return alpha and picture
    first = wait_until(drawn, timeout=60, step=0.3, what=f"{what}'s page drawn")
    wait_until(lambda: window_pixels(desktop, xid)[1] not in (None, first), timeout=10,
               what=f"{what} drawing the next second")


def report_no_active_window(desktop):
    """Sets the root's _NET_ACTIVE_WINDOW to None as a window manager does when the focus goes nowhere,
    or on its way from one window to the next (xfwm4)."""
    x = display.Display(desktop.display)
    try:
        x.screen().root.change_property(x.intern_atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW, 32, [X.NONE])
        x.sync()
    finally:
        x.close()


def show_window(desktop, name, area, *args):
    """Another program's window (WINDOW with `args`) in `area` (x, y, w, h); its X id once shown."""
    desktop.start(["/usr/bin/python3", "-c", WINDOW, name, *map(str, area), *args], log_name=f"{name}.log")
    (xid,) = wait_until(lambda: visible_windows(desktop, name), timeout=20, what=f"{name} shown")
    return int(xid)


@pytest.mark.parametrize("desktop", WINDOW_MANAGERS, indirect=True)
def test_faces_keep_drawing_under_newer_windows_they_lie_over_and_the_mini_clock_on_every_workspace(desktop):
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"  # the driver reaches the face pages too
    driver, session = start(desktop)
    stack = Stack(desktop)
    try:
        # Without the full-screen rule, which hides the faces for a window as large as their monitor.
        save_settings(session, mini={"on": True}, fullscreen={"enabled": False})
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
        mini_page = FacePage(session, "mini")
        mini_page.wait_visibility("visible", "shown")
        # A newer window, given the focus, holds the mini clock's place: the mini clock floats over it.
        # (As large as the screen, openbox would take it for a full-screen window, stacked over all.)
        show_window(desktop, "newer", (1000, 600, 920, 480))
        held(lambda: mini_page.run("return document.visibilityState") == "visible", 3, "the mini clock shown")
        draws_each_second(desktop, int(mini), "the mini clock")
        desktop.screenshot(f"wins-stacking-{desktop.wm}-mini-over-newer")

        key = invoke(session, "get_all")["monitors"][0]["key"]
        save_settings(session, {key: clock()})
        (face,) = faces_at(desktop, (0, 0, 1920, 1080))
        clock_page = FacePage(session, "clock")
        activate(desktop, face)
        clock_page.wait_visibility("visible", "focused")
        # Mapped under the focused clock, yet above it on fluxbox's list.
        cover = show_window(desktop, "cover", (0, 0, 1920, 1080), "no-focus")
        assert stack.frame_of(cover) not in stack.covers_of(face, (0, 0, 1920, 1080))
        held(lambda: clock_page.run("return document.visibilityState") == "visible", 3, "the clock shown")
        desktop.screenshot(f"wins-stacking-{desktop.wm}-cover-under-clock")

        # Another workspace unmaps the windows of the first, the main window (or the driver's view) among them.
        main = int(visible_windows(desktop, "Vellumtide")[0])
        desktop.run(["wmctrl", "-s", "1"], check=True)
        wait_until(lambda: not viewable(desktop, main), what="the first workspace's windows unmapped")
        assert viewable(desktop, int(mini))
    finally:
        stack.close()
        driver.close()


# fluxbox maps a window that takes no focus under those open before it and under its toolbar; icewm
# keeps only the focused full-screen window over its taskbar.
@pytest.mark.parametrize("two_monitors", WINDOW_MANAGERS, indirect=True)
def test_clocks_shown_at_start_cover_their_monitors_and_nothing_complains(two_monitors):
    desktop = two_monitors
    stack = Stack(desktop)
    try:
        start_helper(desktop, "fake_sni_watcher.py")
        # A window open before the program, with the focus.
        desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "maximise"], log_name="earlier.log")
        (earlier_xid,) = wait_until(lambda: visible_windows(desktop, "film"), timeout=20, what="the earlier window")
        activate(desktop, int(earlier_xid))
        # Without the full-screen rule, which hides a clock for a window that fills its monitor.
        write_settings(desktop, {"general": {"start_hidden": True},
                                 "layout": {"monitors": {"DUMMY0": clock(), "DUMMY1": clock()}},
                                 "mini": {"on": True}, "fullscreen": {"enabled": False}})
        program = start_program(desktop, ["--autostart"])
        faces = faces_at(desktop, DUMMY0, DUMMY1)
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
        floating = stack.frame_of(int(mini))  # on the first monitor, free to lie over its clock
        for xid, area in zip(faces, (DUMMY0, DUMMY1)):
            wait_until(lambda: set(stack.covers_of(xid, area)) <= {floating}, timeout=10,
                       what=f"the clock topmost on {area}")
        # The default face's dark background where the panels lie, at the bottom of each monitor.
        shot = f"wins-stacking-{desktop.wm}-clocks-at-start"
        assert all(dark(c) for c in painted(desktop, shot, [(960, 1075), (2560, 1019)]))
        desktop.stop_process(program)
        assert [line for line in program.log_path.read_text().splitlines() if "CRITICAL" in line] == []
    finally:
        stack.close()


@pytest.mark.parametrize("desktop", WINDOW_MANAGERS, indirect=True)
def test_a_window_brought_forward_on_a_clocks_monitor_comes_over_it_until_the_clock_is_chosen(desktop):
    driver, session = start(desktop)
    stack = Stack(desktop)
    try:
        key = invoke(session, "get_all")["monitors"][0]["key"]
        save_settings(session, {key: clock()})
        (face,) = faces_at(desktop, (0, 0, 1920, 1080))
        monitor = (0, 0, 1920, 1080)
        # The clock comes over the main window it was set from, which keeps the focus.
        (main,) = wait_until(lambda: [xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] == (1280, 720)],
                             what="the main window")
        wait_until(lambda: not stack.covers_of(face, monitor), what="the clock over the main window")

        # Opened from the tray, the main window comes over the clock.
        Tray(desktop, program_pid(driver)).click("Open Vellumtide")
        wait_until(lambda: stack.frame_of(face) not in stack.covers_of(main, monitor), timeout=10,
                   what="the main window over the clock")
        # Beside the main window the clock still shows.
        assert all(dark(c) for c in painted(desktop, f"wins-stacking-{desktop.wm}-main-over-clock", [(1800, 100)]))

        # Chosen again, the clock lies over everything on its monitor once more.
        wait_until(lambda: active_window(desktop) == main, timeout=20, what="the main window active")
        activate(desktop, face)
        wait_until(lambda: not stack.covers_of(face, monitor), timeout=10, what="the clock over all again")
    finally:
        stack.close()
        driver.close()


def start_with_a_focused_clock(desktop, settings=None):
    """The program started as at login (its main window hidden) with a clock on the one monitor, which
    the user then clicks; the program and the clock's X id."""
    write_settings(desktop, {"general": {"start_hidden": True}, "layout": {"monitors": {"screen": clock()}},
                             **(settings or {})})
    program = start_program(desktop, ["--autostart"])
    # (The tray's own XEmbed icon is titled like the program's windows.)
    face = wait_until(lambda: shown(desktop, "Vellumtide").get(MONITOR), timeout=20, what="the clock")
    activate(desktop, face)
    return program, face


def other_window_under(desktop, stack, face):
    """Another program's window on the clock's monitor, opened before the user clicks the clock."""
    show_window(desktop, "other", (100, 100, 800, 600), "no-focus")
    activate(desktop, face)
    wait_until(lambda: not stack.covers_of(face, MONITOR), what="the clock over all")


def user_asks(desktop, program):
    """The user's ways to ask for the main window, by name."""
    return {"tray": lambda: Tray(desktop, program.pid).click("Open Vellumtide"),
            "shortcut": lambda: desktop.run(["xdotool", "key", "ctrl+alt+c"], check=True)}


def main_window_over(desktop, stack, face, what, timeout=10):
    """The main window once it is shown over the clock, the topmost frame where it stands; its X id."""
    def over():
        found = [xid for g, xid in shown(desktop, "Vellumtide").items() if g[2:] == MAIN_SIZE]
        return found and stack.frame_of(face) not in stack.covers_of(found[0], MONITOR) and found[0]
    main = wait_until(over, timeout=timeout, what=what)
    place = geometry(desktop, main)
    assert stack.covers_of(main, place) == []
    return main


def drawn_dark(desktop, shot, points):
    """Waits until the clock's dark page shows at every point."""
    wait_until(lambda: all(dark(c) for c in painted(desktop, shot, points)), timeout=30, step=0.5,
               what=f"the clock drawn at {points}")


def close_main_window(desktop, stack, main, face, shot):
    """The user closes the main window (to the tray); the clock lies over all again and has drawn."""
    def closed():  # xfwm4 may drop a request that comes while it is busy with the window
        if not viewable(desktop, main):
            return True
        desktop.run(["wmctrl", "-i", "-c", hex(main)])
        return False
    wait_until(closed, timeout=15, step=1, what="the main window closed")
    wait_until(lambda: not stack.covers_of(face, MONITOR), timeout=10, what="the clock over all again")
    drawn_dark(desktop, shot, [(960, 540), (100, 1000)])


# fluxbox keeps the focus with a focused full-screen window when another program asks for it, and maps
# that program's window under it; the main window, asked for by the user, must still come over the clock.
@pytest.mark.parametrize("desktop", ["fluxbox"], indirect=True)
def test_on_fluxbox_the_main_window_asked_for_comes_over_a_focused_clock_which_draws_beside_it(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    # An alarm in the next minute, set well before that minute begins: a minute the program has already
    # looked at never rings.
    wait_until(lambda: time.localtime().tm_sec < 40, timeout=25, what="room before the minute turns")
    at = time.localtime(time.time() + 60)
    program, face = start_with_a_focused_clock(
        desktop, {"alarms": [{"id": 1, "h": at.tm_hour, "m": at.tm_min, "label": "", "on": True, "days": []}]})
    stack = Stack(desktop)
    try:
        asks = {"alarm": lambda: None, **user_asks(desktop, program)}
        for name, ask in asks.items():
            ask()
            main = main_window_over(desktop, stack, face, f"the main window asked for by the {name}",
                                    timeout=90 if name == "alarm" else 10)
            # Beside the main window the clock still draws (once an alarm's flash is over).
            drawn_dark(desktop, f"wins-stacking-fluxbox-{name}-main", [(100, 540), (1800, 540)])
            close_main_window(desktop, stack, main, face, f"wins-stacking-fluxbox-{name}-closed")
            activate(desktop, face)
    finally:
        stack.close()


# The clock steps back only for the main window: directly under it, over every other window and panel
# (icewm's taskbar). fluxbox has no layer over its toolbar but a focused full-screen window's.
@pytest.mark.parametrize("desktop", ["openbox", "icewm", "xfwm4"], indirect=True)
def test_a_clock_steps_back_only_under_the_main_window_and_over_all_again_once_it_closes(desktop):
    _, face = start_with_a_focused_clock(desktop)
    stack = Stack(desktop)
    try:
        other_window_under(desktop, stack, face)
        desktop.run(["xdotool", "key", "ctrl+alt+c"], check=True)
        main = main_window_over(desktop, stack, face, "the main window asked for by the shortcut")
        wait_until(lambda: active_window(desktop) == main, what="the main window active")
        held(lambda: stack.covers_of(face, MONITOR) == [stack.frame_of(main)], 2,
             "only the main window over the clock")
        # xfwm4 under load names no active window for a moment as the focus moves: the clock stays under.
        report_no_active_window(desktop)
        held(lambda: stack.covers_of(face, MONITOR) == [stack.frame_of(main)], 2,
             "only the main window over the clock with no active window")
        close_main_window(desktop, stack, main, face, f"wins-stacking-{desktop.wm}-main-closed")
    finally:
        stack.close()


# A window manager reports no active window when the focused window goes and nothing takes the focus (a
# window closed on a monitor without a clock). The main window built hidden at login has no X window yet.
def test_the_focus_gone_nowhere_leaves_the_clock_and_the_hidden_main_window_alone(desktop):
    program, face = start_with_a_focused_clock(desktop)
    wait_until(lambda: len(web_processes(program.pid)) == 2, timeout=60,
               what="the hidden main window's page in a process of its own beside the clock's")
    report_no_active_window(desktop)
    tray = Tray(desktop, program.pid)
    for _ in range(2):  # the main loop has handled the property change queued before these calls
        tray.tooltip()
    assert program.poll() is None
    assert shown(desktop, "Vellumtide").get(MONITOR) == face


@contextlib.contextmanager
def busy(process):
    """The program's main loop stands still, as while it builds its windows at a start: X events wait."""
    os.kill(process.pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(process.pid, signal.SIGCONT)


def start_panels(desktop):
    """Xfce's panels with their defaults, a top panel and a dock; their X ids once shown."""
    desktop.start(["xfce4-panel"], log_name="panel.log")
    return wait_until(lambda: desktop.run(["xdotool", "search", "--onlyvisible", "--class", "^xfce4-panel$"])
                      .stdout.split(), timeout=30, what="the panels")


# xfwm4 keeps a full-screen window over its panels only while it has the focus, and gives the focus of
# a closed window to another program's window, here under the clock.
@pytest.mark.parametrize("desktop", ["xfwm4"], indirect=True)
def test_on_xfce_the_clock_comes_back_over_the_panels_once_the_main_window_closes(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    start_panels(desktop)
    program, face = start_with_a_focused_clock(desktop)
    stack = Stack(desktop)
    try:
        other_window_under(desktop, stack, face)
        for name, ask in user_asks(desktop, program).items():
            ask()
            main = main_window_over(desktop, stack, face, f"the main window asked for by the {name}")
            wait_until(lambda: active_window(desktop) == main, what="the main window active")
            close_main_window(desktop, stack, main, face, f"wins-stacking-xfwm4-panels-{name}-closed")
    finally:
        stack.close()


# xfwm4 lifts only the focused full-screen window over its panels and drops "above" from the others.
@pytest.mark.parametrize("two_monitors", ["xfwm4"], indirect=True)
def test_on_xfce_no_panel_lies_over_a_clock_once_the_focus_moves_to_the_other_monitor(two_monitors):
    desktop = two_monitors
    panels = start_panels(desktop)
    write_settings(desktop, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"DUMMY0": clock(), "DUMMY1": clock()}}})
    program = start_program(desktop, ["--autostart"])
    stack = Stack(desktop)
    try:
        def clocks():
            found = [shown(desktop, "Vellumtide").get(area) for area in (DUMMY0, DUMMY1)]
            return all(found) and found
        faces = wait_until(clocks, timeout=20, what="the clocks")
        panel_frames = {stack.frame_of(int(xid)) for xid in panels}
        # The focus to one clock, to the other, through the first to the second while the program is busy (as
        # at a start: it reads the active window only once the focus has passed on), and as xfwm4 moves it
        # under load: no active window between the two clocks.
        for path, other, how in (([0], 1, None), ([1], 0, None), ([0, 1], 0, "busy"), ([0], 1, "via none")):
            if how == "via none":
                report_no_active_window(desktop)
            with busy(program) if how == "busy" else contextlib.nullcontext():
                for i in path:
                    activate(desktop, faces[i])
            area = (DUMMY0, DUMMY1)[other]

            def clear():
                return not panel_frames & set(stack.covers_of(faces[other], area))
            # xfwm4 drops the clock that lost the focus under the panels before the program can lift it again.
            wait_until(clear, what=f"the clock on {area} over the panels")
            held(clear, 2, f"the clock on {area} over the panels")
        desktop.screenshot("wins-stacking-xfwm4-panels-under-clocks")
    finally:
        stack.close()


def current_workspace(desktop):
    return int(desktop.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"]).stdout.split()[-1])


def keyboard_focus(desktop):
    """The window that gets what the user types: X's input focus (xdotool names a window of ours by its
    toplevel)."""
    out = desktop.run(["xdotool", "getwindowfocus"]).stdout.strip()
    return int(out) if out else None


def never_takes_the_focus(desktop, xid, what):
    """For 2 s the window is neither the active window nor the keyboard's: a window manager passes the
    focus on as it maps, switches workspaces or loses a window, within that time on a loaded machine."""
    held(lambda: xid not in (active_window(desktop), keyboard_focus(desktop)), 2, f"{what} without the focus")


def topmost(desktop, stack, xid, what):
    """Waits until nothing lies over the window, and that it stays so."""
    wait_until(lambda: not stack.covers_of(xid, geometry(desktop, xid)), timeout=10, what=what)
    held(lambda: not stack.covers_of(xid, geometry(desktop, xid)), 2, what)


# icewm lifts a focused full-screen window into a layer over its "above" windows, fluxbox raises it among
# them; and both handed the focus to the mini clock, the one window on every workspace. kwin lifts the
# mini clock into the layer of the full-screen clock of its monitor, and raises the clock over it there.
@pytest.mark.parametrize("desktop", WINDOW_MANAGERS + ["kwin"], indirect=True)
def test_the_mini_clock_floats_over_a_focused_clock_and_never_takes_the_focus(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    write_settings(desktop, {"general": {"start_hidden": True}, "layout": {"monitors": {"screen": clock()}},
                             "mini": {"on": True}})
    program = start_program(desktop, ["--autostart"])
    stack = Stack(desktop)
    try:
        face = wait_until(lambda: shown(desktop, "Vellumtide").get(MONITOR), timeout=20, what="the clock")
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
        mini = int(mini)
        topmost(desktop, stack, mini, "the mini clock over the clock at start")
        never_takes_the_focus(desktop, mini, "the mini clock at start")

        activate(desktop, face)
        topmost(desktop, stack, mini, "the mini clock over the focused clock")

        desktop.run(["wmctrl", "-s", "1"], check=True)
        wait_until(lambda: not viewable(desktop, face), what="the clock's workspace left")
        never_takes_the_focus(desktop, mini, "the mini clock on the second workspace")
        desktop.run(["wmctrl", "-s", "0"], check=True)
        wait_until(lambda: viewable(desktop, face), what="the clock's workspace back")
        topmost(desktop, stack, mini, "the mini clock over the clock on its workspace again")
        never_takes_the_focus(desktop, mini, "the mini clock back on the first workspace")

        tray = Tray(desktop, program.pid)
        tray.click("Mini clock")
        wait_until(lambda: not visible_windows(desktop, MINI), what="the mini clock off")
        tray.click("Mini clock")
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock on again")
        mini = int(mini)
        topmost(desktop, stack, mini, "the mini clock turned on over the clock")
        never_takes_the_focus(desktop, mini, "the mini clock turned on from the tray")
        # Seen over the clock, it draws each second (the sight watch shows its page).
        draws_each_second(desktop, mini, "the mini clock")
        desktop.screenshot(f"wins-stacking-{desktop.wm}-mini-over-clock")

        # Without the focus it still follows a drag and opens the main window on a double click.
        at = geometry(desktop, mini)
        drag(desktop, (at[0] + 170, at[1] + 65), (-10, -10), lambda: geometry(desktop, mini)[:2] != at[:2],
             what="the mini clock to follow the drag")
        at = geometry(desktop, mini)
        double_click(desktop, (at[0] + 170, at[1] + 65),
                     lambda: [g for g in shown(desktop, "Vellumtide") if g[2:] == MAIN_SIZE],
                     "the main window opened by a double click")
    finally:
        stack.close()


@pytest.mark.parametrize("desktop", ["xfwm4"], indirect=True)
def test_on_xfwm4_the_wallpaper_clock_never_takes_the_focus_of_an_empty_workspace(desktop):
    write_settings(desktop, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"screen": clock("wallpaper")}}})
    start_program(desktop, ["--autostart"])
    wall = wait_until(lambda: shown(desktop, "Vellumtide").get(MONITOR), timeout=20, what="the wallpaper clock")
    never_takes_the_focus(desktop, wall, "the wallpaper clock at start")
    desktop.run(["wmctrl", "-s", "1"], check=True)
    wait_until(lambda: current_workspace(desktop) == 1, what="the second workspace")
    never_takes_the_focus(desktop, wall, "the wallpaper clock on the second workspace")


def terminal(desktop, name, x):
    """A terminal titled `name` at x, 100 whose shell writes each line typed into it to a file; its X id and
    that file."""
    typed = desktop.folder / f"{name}.typed"
    typed.touch()
    desktop.start(["xterm", "-title", name, "-geometry", f"80x24+{x}+100", "-e", "sh", "-c", 'exec cat >"$0"',
                   str(typed)], log_name=f"{name}.log")
    (xid,) = wait_until(lambda: visible_windows(desktop, name), timeout=20, what=f"the terminal {name}")
    return int(xid), typed


def keyboard_let_go(desktop):
    """Whether no client holds the keyboard grabbed: a grab of our own is granted, and let go at once."""
    d = display.Display(desktop.display)
    try:
        if d.screen().root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime) != X.GrabSuccess:
            return False
        d.ungrab_keyboard(X.CurrentTime)
        d.sync()
        return True
    finally:
        d.close()


# Back on a workspace, fluxbox gives the focus to the window it lists first of those on it or on every
# workspace, and the mini clock, newer than the terminal in use, came first: offered WM_TAKE_FOCUS, it
# was sent the focus and took nothing, and the keys went to the window under the pointer.
@pytest.mark.parametrize("desktop", ["fluxbox"], indirect=True)
def test_on_fluxbox_the_keys_go_back_to_the_terminal_in_use_after_a_workspace_switch(desktop):
    first, first_typed = terminal(desktop, "first", 100)
    _, second_typed = terminal(desktop, "second", 900)
    desktop.run(["xdotool", "mousemove", "300", "300", "click", "1"], check=True)
    wait_until(lambda: keyboard_focus(desktop) == first, what="the first terminal focused")
    write_settings(desktop, {"general": {"start_hidden": True}, "mini": {"on": True}})
    start_program(desktop, ["--autostart"])
    wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
    desktop.run(["xdotool", "mousemove", "1100", "300"], check=True)  # resting over the second terminal
    for key, workspace in (("ctrl+F2", 1), ("ctrl+F1", 0)):  # fluxbox's own keys for the workspaces
        desktop.run(["xdotool", "key", key], check=True)
        wait_until(lambda: current_workspace(desktop) == workspace, what=f"workspace {workspace + 1}")
    wait_until(lambda: keyboard_focus(desktop) == first, what="the keyboard back with the first terminal")
    # On a loaded machine fluxbox can keep the keyboard grabbed after its workspace key until the next key
    # comes, which it takes (so it does without this program too): a Shift ends its grab and types nothing.
    def let_go():
        if keyboard_let_go(desktop):
            return True
        desktop.run(["xdotool", "key", "shift"], check=True)
        return False
    wait_until(let_go, step=0.5, what="fluxbox to let go of the keyboard")
    desktop.run(["xdotool", "type", "echo typed\n"], check=True)
    wait_until(lambda: first_typed.read_text() == "echo typed\n", what="the line in the first terminal")
    assert second_typed.read_text() == ""


def stays(check, what):
    """Waits until `check()` holds, and that it holds for 2 s."""
    wait_until(check, what=what)
    held(check, 2, what)


# A workspace switch unmaps the main window and the clock under it. Taken for the main window gone, the
# clock came back over it: xfwm4 gave the raised clock the focus on the return, and fluxbox, asked to
# restack and raise it with nothing focused, switched back to the clock's workspace at once. kwin raises the
# main window, and the clock restacked under it, over the mini clock.
@pytest.mark.parametrize("desktop", ["fluxbox", "xfwm4", "kwin"], indirect=True)
def test_the_main_window_stays_over_a_clock_through_a_workspace_switch_and_back(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    # The mini clock away from the main window, over the clock only.
    program, face = start_with_a_focused_clock(desktop, {"mini": {"on": True, "x": 40, "y": 40}})
    (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
    wait_until(lambda: len(web_processes(program.pid)) == 2, timeout=60, what="the hidden main window's page")
    stack = Stack(desktop)
    try:
        tray = Tray(desktop, program.pid)
        tray.click("Open Vellumtide")
        main = main_window_over(desktop, stack, face, "the main window opened from the tray")
        wait_until(lambda: active_window(desktop) == main, what="the main window active")
        # The program's own request for it, once it is mapped, has gone out: taken on the second workspace,
        # xfwm4 brought the main window there (a loaded machine, a switch 0.8 s after the tray).
        for _ in range(2):
            tray.tooltip()
        desktop.run(["wmctrl", "-s", "1"], check=True)
        stays(lambda: current_workspace(desktop) == 1 and not viewable(desktop, face), "on the second workspace")
        desktop.run(["wmctrl", "-s", "0"], check=True)
        stays(lambda: viewable(desktop, main) and stack.frame_of(face) not in stack.covers_of(main, MONITOR)
              and active_window(desktop) == main, "the main window over the clock and active again")
        topmost(desktop, stack, int(mini), "the mini clock over the clock again")
    finally:
        stack.close()


# At a login start the hidden main window is built once the clock's page has loaded; asked for before that,
# it is built shown. fluxbox refused it the focus and left it under the focused clock for good.
@pytest.mark.parametrize("desktop", ["fluxbox"], indirect=True)
def test_on_fluxbox_the_main_window_asked_for_right_after_a_login_start_comes_over_the_clock(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    write_settings(desktop, {"general": {"start_hidden": True}, "layout": {"monitors": {"screen": clock()}}})
    program = start_program(desktop, ["--autostart"])
    tray = Tray(desktop, program.pid)
    wait_until(tray.layout, what="the tray's menu")
    tray.click("Open Vellumtide")
    stack = Stack(desktop)
    try:
        face = wait_until(lambda: shown(desktop, "Vellumtide").get(MONITOR), timeout=20, what="the clock")
        main = main_window_over(desktop, stack, face, "the main window asked for at once")
        stays(lambda: active_window(desktop) == main and stack.frame_of(face) not in stack.covers_of(main, MONITOR),
              "the main window over the clock and active")
    finally:
        desktop.screenshot("wins-stacking-fluxbox-main-asked-at-login")
        stack.close()



# Under the main window the user asked for, the program builds a clock anew on its monitor when the window
# manager moved it off, and shows it again when a full-screen program on its monitor ends: each time the
# clock came over the main window (and fluxbox, openbox and icewm gave it the focus).
@pytest.mark.parametrize("desktop", ["fluxbox", "xfwm4"], indirect=True)
def test_the_main_window_stays_over_a_clock_the_program_puts_back_or_shows_again(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    program, face = start_with_a_focused_clock(desktop)
    stack = Stack(desktop)
    try:
        Tray(desktop, program.pid).click("Open Vellumtide")
        main = main_window_over(desktop, stack, face, "the main window opened from the tray")
        wait_until(lambda: active_window(desktop) == main, what="the main window active")

        def main_over_and_active():
            return active_window(desktop) == main and stack.frame_of(face) not in stack.covers_of(main, MONITOR)

        desktop.run(["wmctrl", "-i", "-r", hex(face), "-b", "remove,fullscreen"], check=True)
        desktop.run(["wmctrl", "-i", "-r", hex(face), "-e", "0,200,200,800,600"], check=True)
        # The clock found off its monitor is built anew there: the one now covering the monitor.
        face = wait_until(lambda: shown(desktop, "Vellumtide").get(MONITOR), timeout=15, what="the clock put back")
        stays(main_over_and_active, "the main window over the put-back clock and active")

        film = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "fullscreen"], log_name="film.log")
        wait_until(lambda: not viewable(desktop, face), timeout=15, what="the clock hidden for the film")
        desktop.stop_process(film)
        wait_until(lambda: viewable(desktop, face), timeout=15, what="the clock shown again")
        stays(main_over_and_active, "the main window over the clock shown again and active")
    finally:
        desktop.screenshot(f"wins-stacking-{desktop.wm}-clock-put-back-under-main")
        stack.close()

def savers_over(desktop, clocks, areas):
    """Waits until the saver has a window at each area besides the clocks there; their X ids."""
    def found():
        at = {}
        for xid in map(int, visible_windows(desktop, "Vellumtide")):
            with contextlib.suppress(AttributeError):  # gone between the search and the look at it
                if xid not in clocks:
                    at[geometry(desktop, xid)] = xid
        return all(area in at for area in areas) and [at[area] for area in areas]
    return wait_until(found, timeout=20, what=f"the saver at {areas}")


def end_saver_by_pointer(desktop, savers):
    places = itertools.cycle(["400", "500"])

    def ended():  # the ticker reads the idle time once a second: move until the saver goes
        if not any(viewable(desktop, saver) for saver in savers):
            return True
        desktop.run(["xdotool", "mousemove", next(places), "500"])
        return False
    wait_until(ended, timeout=20, step=0.5, what="the saver ended by the pointer")


def saver_covers_all_and_the_mini_clock_floats_again(desktop, keys, areas, click_first_clock):
    """The program started as at login with a clock on each monitor and the mini clock (and Xfce's panels on
    xfwm4); the saver started from the tray lies over everything and has the keyboard, and once the pointer
    ends it the mini clock floats over the clocks again and the keyboard is back where it was."""
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    if desktop.wm == "xfwm4":
        start_panels(desktop)
    write_settings(desktop, {"general": {"start_hidden": True},
                             "layout": {"monitors": {key: clock() for key in keys}}, "mini": {"on": True}})
    program = start_program(desktop, ["--autostart"])
    stack = Stack(desktop)
    try:
        faces = [wait_until(lambda: shown(desktop, "Vellumtide").get(area), timeout=20, what=f"the clock at {area}")
                 for area in areas]
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
        mini = int(mini)
        topmost(desktop, stack, mini, "the mini clock over the clock at start")
        if click_first_clock:
            activate(desktop, faces[0])
        before = active_window(desktop)

        Tray(desktop, program.pid).click("Start screen saver now")
        savers = savers_over(desktop, faces, areas)

        def over_all():
            return all(not stack.covers_of(saver, area) for saver, area in zip(savers, areas))
        # Over the clocks, the mini clock and the panels, where the panels lie too.
        wait_until(over_all, timeout=10, what="the saver the top frame on every monitor")
        held(over_all, 2, "the saver the top frame on every monitor")
        wait_until(lambda: {active_window(desktop), keyboard_focus(desktop)} <= set(savers), timeout=10,
                   what="the saver with the keyboard")
        drawn_dark(desktop, f"wins-stacking-{desktop.wm}-{len(areas)}-saver",
                   [(960, 5), (960, 1075), (1700, 930)] + ([(2560, 1019)] if len(areas) > 1 else []))

        end_saver_by_pointer(desktop, savers)
        wait_until(lambda: viewable(desktop, mini), what="the mini clock shown again")
        topmost(desktop, stack, mini, "the mini clock over the clock after the saver")
        floating = {stack.frame_of(mini)}
        for face, area in zip(faces, areas):
            wait_until(lambda: set(stack.covers_of(face, area)) <= floating, timeout=10,
                       what=f"only the mini clock over the clock at {area} after the saver")
        if before is not None:
            wait_until(lambda: active_window(desktop) == keyboard_focus(desktop) == before, timeout=10,
                       what="the keyboard back where it was before the saver")
        never_takes_the_focus(desktop, mini, "the mini clock after the saver")
        desktop.screenshot(f"wins-stacking-{desktop.wm}-{len(areas)}-after-saver")
    finally:
        stack.close()


# openbox keeps the mini clock, a utility window of the program, over every window of the program; xfwm4
# puts the focused saver under the windows kept "above", a clock that never had the focus among them;
# fluxbox refuses the saver the focus while a clock has it. No clock is chosen first: the focus is the
# window manager's choice at start.
@pytest.mark.parametrize("desktop", WINDOW_MANAGERS, indirect=True)
def test_the_saver_covers_everything_and_after_it_the_mini_clock_floats_over_the_clock_again(desktop):
    saver_covers_all_and_the_mini_clock_floats_again(desktop, ["screen"], [MONITOR], click_first_clock=False)


# The saver of the other monitor has the keyboard meanwhile: openbox gives it back to no window kept off
# the taskbar, and xfwm4 to the clock it keeps highest.
@pytest.mark.parametrize("two_monitors", ["openbox", "fluxbox", "xfwm4", "kwin"], indirect=True)
def test_on_two_monitors_the_saver_covers_both_and_the_chosen_clock_gets_the_keyboard_back(two_monitors):
    saver_covers_all_and_the_mini_clock_floats_again(two_monitors, ["DUMMY0", "DUMMY1"], [DUMMY0, DUMMY1],
                                                     click_first_clock=True)


def workspace_of(desktop, xid):
    return int(desktop.run(["xprop", "-id", str(xid), "_NET_WM_DESKTOP"]).stdout.split()[-1])


# openbox's own workspace keys bring the program's utility windows to the workspace of its focused window
# as they leave it: the mini clock stayed on the first workspace, also once the main window had closed.
@pytest.mark.parametrize("desktop", ["openbox"], indirect=True)
def test_the_mini_clock_stays_on_every_workspace_through_the_window_managers_own_keys(desktop):
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    program, face = start_with_a_focused_clock(desktop, {"mini": {"on": True, "x": 40, "y": 40}})
    (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
    mini = int(mini)
    stack = Stack(desktop)
    try:
        Tray(desktop, program.pid).click("Open Vellumtide")
        main = main_window_over(desktop, stack, face, "the main window opened from the tray")
        wait_until(lambda: active_window(desktop) == main, what="the main window active")
        for when in ("main window open", "main window open, again", "main window closed"):
            if when == "main window closed":
                desktop.run(["wmctrl", "-i", "-c", hex(main)], check=True)
                wait_until(lambda: not viewable(desktop, main), what="the main window closed")
            for key, workspace in (("ctrl+alt+Right", 1), ("ctrl+alt+Left", 0)):
                desktop.run(["xdotool", "key", key], check=True)
                wait_until(lambda: current_workspace(desktop) == workspace, what=f"workspace {workspace + 1}")
                stays(lambda: viewable(desktop, mini) and workspace_of(desktop, mini) == 0xFFFFFFFF,
                      f"the mini clock on workspace {workspace + 1} with the {when}")
        topmost(desktop, stack, mini, "the mini clock over the clock")
    finally:
        stack.close()


def program_windows(desktop, stack):
    """The frames of the program's shown windows, bottom to top, as {X id: height}, besides the main window and
    WebDriver's view."""
    heights = {frame: i for i, (frame, _) in enumerate(stack.shown_frames())}
    found = {}
    for xid in map(int, visible_windows(desktop, "Vellumtide") + visible_windows(desktop, MINI)):
        with contextlib.suppress(AttributeError, KeyError, XError):  # gone between the search and the look
            if geometry(desktop, xid)[2:] != MAIN_SIZE:
                found[xid] = heights[stack.frame_of(xid)]
    return found


# Mirrored monitors put a clock and a saver of each on one place: fluxbox restacked the larger monitor's
# clock under that monitor's saver, over the other saver, and it showed around it, and at a start it
# focused the second clock before the program heard of its map, which the first clock, taken for the main
# window, gave way to; of openbox's two clocks, the one without the focus left the mini clock under the
# focused one. (openbox makes the windows of mirrored monitors of different sizes all the smaller one's
# size, as it does a full-screen xterm.)
@pytest.mark.parametrize("mirrored_monitors", [("fluxbox", "1280x1024"), ("openbox", "1920x1080")], indirect=True)
def test_on_mirrored_monitors_the_saver_covers_both_clocks_and_the_mini_clock_floats_over_them(mirrored_monitors):
    desktop = mirrored_monitors
    start_helper(desktop, "fake_sni_watcher.py")  # the tray's menu, chosen over D-Bus
    write_settings(desktop, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"DUMMY0": clock(), "DUMMY1": clock()}}, "mini": {"on": True}})
    program = start_program(desktop, ["--autostart"])
    stack = Stack(desktop)
    try:
        (mini,) = wait_until(lambda: visible_windows(desktop, MINI), timeout=20, what="the mini clock")
        mini = int(mini)
        clocks = wait_until(lambda: len(program_windows(desktop, stack)) == 3 and set(program_windows(desktop, stack))
                            - {mini}, timeout=20, what="both clocks")
        topmost(desktop, stack, mini, "the mini clock over both clocks at start")

        # Started at once, while openbox still sizes the clocks its way and the program puts them back.
        Tray(desktop, program.pid).click("Start screen saver now")
        savers = wait_until(lambda: len(program_windows(desktop, stack)) == 4 and set(program_windows(desktop, stack))
                            - clocks, timeout=20, what="the saver's two windows")

        def covered():
            heights = program_windows(desktop, stack)
            return set(heights) == clocks | savers and max(heights[c] for c in clocks) < min(heights[s] for s in savers)
        stays(covered, "both savers over both clocks")
        desktop.screenshot(f"wins-stacking-{desktop.wm}-mirrored-saver")
        end_saver_by_pointer(desktop, savers)
        wait_until(lambda: viewable(desktop, mini), what="the mini clock shown again")
        topmost(desktop, stack, mini, "the mini clock over both clocks after the saver")
        for chosen in sorted(clocks):
            activate(desktop, chosen)
            topmost(desktop, stack, mini, f"the mini clock over both clocks, {chosen} chosen")
    finally:
        stack.close()
