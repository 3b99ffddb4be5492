"""The face windows in a Wayland session, where the program runs through Xwayland: under sway, whose
window manager for X programs tiles windows and floats desktop windows over everything, under GNOME's
mutter with two monitors, and under weston with two outputs."""
import hashlib
import os
import re
import signal
import time

import pytest

from conftest import FIRST_DRAW_DEADLINE, OUT, program, run_command, wait_until
from shell_program import HARNESS, read_settings, start_helper, start_program, visible_windows, write_settings
from sway_desktop import sway  # noqa: F401 (a fixture)
from wayland_session import mutter_session, mutter_two_monitors  # noqa: F401 (fixtures)
from weston_session import weston  # noqa: F401 (a fixture)
from test_platform_windows import geometry, xprop
from test_wins_faces import colours_at, dark, painted, window_pixels

MINI = {"on": True, "x": 100, "y": 100, "w": 300, "h": 120}


def window_picture(desktop, xid, name):
    """The window's own pixels as tests/out/<name>.png, once its face is drawn: Xwayland has no root
    window to take a screenshot of."""
    alpha = [None]  # the last look's greatest alpha; None while X cannot read the window

    def drawn():
        alpha[0] = window_pixels(desktop, xid)[0]
        return alpha[0] == 1.0
    wait_until(drawn, timeout=FIRST_DRAW_DEADLINE, step=0.3,
               what=lambda: f"the face in {name} (greatest alpha at the last look: {alpha[0]})")
    OUT.mkdir(parents=True, exist_ok=True)
    desktop.run(["sh", "-c", f'xwd -silent -id {xid} | convert xwd:- "{OUT / name}.png"'], check=True)


def full_screen_clocks(session, on=None):
    """The program's shown full-screen windows by their geometry; with `on`, only once those are exactly
    the areas named there."""
    clocks = {}
    for xid in visible_windows(session, "Vellumtide"):
        if "_NET_WM_STATE_FULLSCREEN" not in xprop(session, xid, "_NET_WM_STATE"):
            continue
        try:
            clocks[geometry(session, xid)] = xid
        except AttributeError:  # closed since it was listed: xwininfo found no window
            continue
    return clocks if on is None or set(clocks) == set(on) else {}


def other_users_full_sockets(desktop, name, count=80):
    """Another local user's (daemon's) `count` listening sockets named `name`, in folders of that user's, all
    with full queues: a blocking connect to any of them waits."""
    if os.geteuid() != 0:
        pytest.skip("sockets of another user need root to make")
    sockets = desktop.start(["/usr/bin/python3", str(HARNESS / "full_queue_sockets.py"), "daemon", name,
                             str(count)], log_name="full-queue-sockets.log")
    wait_until(lambda: "READY" in sockets.log_path.read_text() or sockets.poll() is not None,
               what="the other user's sockets")
    assert sockets.poll() is None, sockets.log_path.read_text()


def keeps_ticking(desktop, xid, what, changes=3, within=10):
    """The window's picture changes `changes` times, each within `within` s of the one before: a clock
    showing seconds draws each second while its main loop runs (and takes longer on a loaded machine, as
    in draws_each_second)."""
    def picture():
        return hashlib.sha1(run_command(["xwd", "-silent", "-id", str(xid)], env=desktop.env,
                                        capture_output=True).stdout).digest()
    last = picture()
    for change in range(changes):
        last = wait_until(lambda: (now := picture()) != last and now, timeout=within, step=0.2,
                          what=f"{what} drawing its next second ({change + 1} of {changes})")


def display_config_asks(session):
    """Counts the calls of mutter's DisplayConfig.GetCurrentState on the session's bus from now on."""
    monitor = session.start(["dbus-monitor", "--session", "type='method_call',member='GetCurrentState'"],
                            log_name="display-config-asks.log")
    wait_until(lambda: "NameAcquired" in monitor.log_path.read_text(), what="dbus-monitor on the bus")
    return lambda: monitor.log_path.read_text().count("member=GetCurrentState")


def test_sway_floats_the_mini_clock_keeps_its_size_when_tiled_and_gets_no_wallpaper_window(sway):
    monitor = re.search(r"^(\S+) connected", sway.run(["xrandr"]).stdout, re.M).group(1)  # XWAYLAND0
    write_settings(sway, {"general": {"start_hidden": True}, "mini": MINI,
                          "layout": {"monitors": {monitor: {"mode": "wallpaper", "same": True}}}})
    running = sway.start([program("vellumtide"), "--autostart"])  # as at login: no main window

    # The mini clock floats at its own size, a utility window of a fixed size.
    (mini,) = wait_until(lambda: visible_windows(sway, "Vellumtide mini"), timeout=30, what="the mini clock")
    wait_until(lambda: geometry(sway, mini)[2:] == (300, 120), what="the mini clock floating at its size")
    assert "_NET_WM_WINDOW_TYPE_UTILITY" in xprop(sway, mini, "_NET_WM_WINDOW_TYPE")
    hints = xprop(sway, mini, "WM_NORMAL_HINTS")
    assert "minimum size: 300 by 120" in hints and "maximum size: 300 by 120" in hints, hints
    window_picture(sway, mini, "wins-sway-mini-floating")

    # Where the user's rules tile it anyway, sway's tile is not taken for the user's size.
    sway.swaymsg('[title="^Vellumtide mini$"]', "floating", "disable")
    wait_until(lambda: geometry(sway, mini)[3] > 1000, what="sway to tile the mini clock")  # the full height
    window_picture(sway, mini, "wins-sway-mini-tiled")

    # No window over the whole desktop for the wallpaper monitor, and the log says why.
    wait_until(lambda: "no wallpaper clock" in running.log_path.read_text(), what="the reason in the log")
    assert "wlroots wm" in running.log_path.read_text()
    assert visible_windows(sway, "Vellumtide") == []

    os.killpg(running.pid, signal.SIGTERM)
    wait_until(lambda: running.poll() is not None, timeout=15, what="the program to end")
    saved = read_settings(sway)
    assert "saver" in saved  # written anew at exit, not the file the test wrote
    assert {k: saved["mini"][k] for k in "xywh"} == {k: MINI[k] for k in "xywh"}


def test_sway_keys_a_monitor_by_its_connector_without_swaysock_and_other_users_sockets_never_stall_it(sway):
    """sway's Xwayland numbers its outputs as they appear (a second output is XWAYLAND1); the program keys
    the monitor by sway's name for the output, as sway's own configuration does. It finds sway's socket
    without SWAYSOCK, as when a launcher or a user service starts it without sway's environment. Another
    user's sockets named as sway's, with full queues, are neither asked nor waited on: the clock shows,
    and keeps ticking through a monitor change."""
    sway.swaymsg("create_output")  # HEADLESS-2, right of the first
    wait_until(lambda: "XWAYLAND1 connected" in sway.run(["xrandr"]).stdout, what="the second monitor's output")
    # sway maps a new X window full screen on the focused output, wherever the window was put.
    sway.swaymsg("focus", "output", "HEADLESS-2")
    write_settings(sway, {"general": {"start_hidden": True},
                          "layout": {"monitors": {"HEADLESS-2": {"mode": "clock"}}}})
    start_helper(sway, "fake_sni_watcher.py")
    other_users_full_sockets(sway, os.path.basename(sway.swaysock))  # sway-ipc.<uid>.<pid>.sock
    without_swaysock = {k: v for k, v in sway.env.items() if k != "SWAYSOCK"}
    start_program(sway, ["--autostart"], env=without_swaysock)  # as at login: no main window
    (clock,) = wait_until(lambda: visible_windows(sway, "Vellumtide"), timeout=30, step=0.3, what="the clock")
    wait_until(lambda: geometry(sway, clock) == (1920, 0, 1920, 1080), what="the clock over the second monitor")
    corners = painted(sway, "wins-sway-clock-by-connector", [(960, 10), (960, 1070)], window=clock)
    assert all(dark(c) for c in corners), corners

    sway.swaymsg("create_output")  # HEADLESS-3: a monitor change, read again
    wait_until(lambda: "XWAYLAND2 connected" in sway.run(["xrandr"]).stdout, what="the third monitor's output")
    keeps_ticking(sway, clock, "the clock after a monitor change")
    assert geometry(sway, clock) == (1920, 0, 1920, 1080)  # HEADLESS-2 is still HEADLESS-2


def test_mutter_makes_each_clock_full_screen_on_its_own_of_two_monitors(mutter_two_monitors):
    """GNOME Shell keeps its top bar over a window that is only monitor-sized, not full screen."""
    session = mutter_two_monitors
    monitors = {"XWAYLAND0": (0, 0, 1920, 1080), "XWAYLAND1": (1920, 0, 1920, 1080)}
    start_helper(session, "fake_sni_watcher.py")
    write_settings(session, {"general": {"start_hidden": True},
                             "layout": {"monitors": {key: {"mode": "clock"} for key in monitors}}})
    start_program(session, ["--autostart"])  # as at login: no main window

    clocks = wait_until(lambda: full_screen_clocks(session, on=monitors.values()), timeout=30, step=0.3,
                        what="a full-screen clock on each monitor")
    for key, area in monitors.items():
        # The default face's dark background, also where the top bar would lie.
        corners = painted(session, f"wins-mutter-clock-{key}", [(960, 10), (960, 1070)], window=clocks[area])
        assert all(dark(c) for c in corners), corners


def test_mutter_gives_a_monitor_plugged_in_again_its_clock(mutter_two_monitors):
    """Xwayland 22 numbers its outputs as they appear: the second monitor, switched off and on again as
    by its cable, comes back as XWAYLAND2. Its clock follows it by mutter's connector, and the settings an
    earlier version saved under XWAYLAND1 move there."""
    session = mutter_two_monitors
    right = (1920, 0, 1920, 1080)
    start_helper(session, "fake_sni_watcher.py")
    write_settings(session, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"XWAYLAND1": {"mode": "clock"}}}})
    start_program(session, ["--autostart"])  # as at login: no main window

    def outputs():
        return re.findall(r"^(\S+) connected", session.run(["xrandr"]).stdout, re.M)

    wait_until(lambda: right in full_screen_clocks(session), timeout=30, step=0.3,
               what="the clock on the second monitor")
    wait_until(lambda: "Meta-1" in read_settings(session)["layout"]["monitors"], what="the settings under the connector")
    assert "XWAYLAND1" not in read_settings(session)["layout"]["monitors"]

    session.switch_monitor("Meta-1", on=False)
    wait_until(lambda: outputs() == ["XWAYLAND0"], what="the second monitor's output to go")
    wait_until(lambda: not full_screen_clocks(session), timeout=30, step=0.3, what="its clock to close")
    session.switch_monitor("Meta-1", on=True)
    wait_until(lambda: outputs() == ["XWAYLAND0", "XWAYLAND2"], what="the monitor back as XWAYLAND2")
    clocks = wait_until(lambda: right in full_screen_clocks(session) and full_screen_clocks(session), timeout=30,
                        step=0.3, what="the clock on the monitor plugged in again")
    corners = painted(session, "wins-mutter-clock-plugged-in-again", [(960, 10), (960, 1070)], window=clocks[right])
    assert all(dark(c) for c in corners), corners
    assert set(read_settings(session)["layout"]["monitors"]) == {"Meta-1"}


def test_mutter_gives_mirrored_monitors_a_clock_and_asks_for_their_names_once(mutter_two_monitors):
    """Two monitors mirrored, as a laptop with a projector: one logical monitor holds both connectors, and
    Xwayland lists XWAYLAND0 and XWAYLAND1 at one place. The clock set for either connector shows there,
    mutter is asked for its outputs again when Xwayland's list changes, not at every reading, and another
    program full screen there hides the clock."""
    session = mutter_two_monitors
    start_helper(session, "fake_sni_watcher.py")
    write_settings(session, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"Meta-1": {"mode": "clock"}}}})
    start_program(session, ["--autostart"])  # as at login: no main window
    right = (1920, 0, 1920, 1080)
    before = wait_until(lambda: full_screen_clocks(session).get(right), timeout=30, step=0.3,
                        what="the clock on the second monitor")

    session.mirror_monitors()
    mirrored = (0, 0, 1920, 1080)

    def new_clock():  # mutter takes the old window along with its output; the program builds one anew
        clock = full_screen_clocks(session, on=[mirrored]).get(mirrored)
        return clock if clock != before else None
    clock = wait_until(new_clock, timeout=15, step=0.3, what="the clock on the mirrored monitors")
    corners = painted(session, "wins-mutter-clock-mirrored", [(960, 10), (960, 1070)], window=clock)
    assert all(dark(c) for c in corners), corners
    asks = display_config_asks(session)
    time.sleep(20)  # a window in which mutter is not asked again: a list it could not name was asked each second
    assert asks() <= 3, asks()

    session.start(["xterm", "-fullscreen"], log_name="xterm.log")
    wait_until(lambda: not visible_windows(session, "Vellumtide"), timeout=15, step=0.3,
               what="the clock to step aside for a full-screen program")


def faces_by_area(session, name):
    """Each shown full-screen clock's area, as the X server reports it, with the colour its page draws at
    the top, or "" while it has not drawn (a new view shows black, then white); a clock closed meanwhile
    is left out."""
    OUT.mkdir(parents=True, exist_ok=True)
    found = []
    for xid in visible_windows(session, "Vellumtide"):
        try:
            if "_NET_WM_STATE_FULLSCREEN" not in xprop(session, xid, "_NET_WM_STATE"):
                continue
            area = geometry(session, xid)
        except AttributeError:  # closed since it was listed: xwininfo found no window
            continue
        shot = OUT / f"{name}-{area[0]}-{len(found)}.png"
        if session.run(["sh", "-c", f'xwd -silent -id {xid} | convert xwd:- "{shot}"'], timeout=15).returncode != 0:
            continue
        (colour,) = colours_at(session, shot, [(960, 10)]) or ("",)
        found.append((area, "" if colour in ("000000", "FFFFFF", "F6F5F4") else colour))
    return sorted(found)


def test_mutter_gives_each_of_two_same_size_monitors_its_own_clock_as_they_change_places(mutter_two_monitors):
    """Two monitors of one size mirrored, then side by side with the second on the left, swapped, and so
    on, as a user arranges them in the display settings. mutter takes each window along with its monitor,
    and a window at the place where another monitor now is is not that monitor's: each monitor is covered
    by exactly one clock with its own face, flip (dark) on Meta-0 and swiss (light) on Meta-1."""
    session = mutter_two_monitors
    start_helper(session, "fake_sni_watcher.py")
    faces = {"Meta-0": "flip", "Meta-1": "swiss"}
    write_settings(session, {"general": {"start_hidden": True}, "layout": {"monitors": {
        connector: {"mode": "clock", "same": False, "look": {"face": face}} for connector, face in faces.items()}}})
    start_program(session, ["--autostart"])  # as at login: no main window

    def own_face(connector, colour):
        return colour != "" and (dark(colour) if faces[connector] == "flip" else colour == "F2F2EF")

    left, right = (0, 0), (1920, 0)
    layouts = [  # each connector's corner; one corner for both: mirrored
        {"Meta-0": left, "Meta-1": right},  # as the session starts
        {"Meta-0": left, "Meta-1": left},
        {"Meta-0": right, "Meta-1": left},
        {"Meta-0": left, "Meta-1": right},
        {"Meta-0": right, "Meta-1": left},
        {"Meta-0": left, "Meta-1": left},
        {"Meta-0": right, "Meta-1": left},
        {"Meta-0": left, "Meta-1": left},
        {"Meta-0": right, "Meta-1": left},
    ]
    for step, corners in enumerate(layouts):
        if step:
            session.place_monitors(corners)
        wanted = sorted(((*corner, 1920, 1080), connector) for connector, corner in corners.items())
        # Mirrored, both clocks lie at one place: the one below is not seen, and its page draws nothing.
        mirrored = len(set(corners.values())) == 1

        def covered():
            found = faces_by_area(session, f"wins-mutter-same-size-{step}")
            if [area for area, _colour in found] != [want for want, _connector in wanted]:
                return False
            if mirrored:
                return any(colour for _area, colour in found)
            return all(own_face(connector, colour) for (_area, colour), (_want, connector) in zip(found, wanted))
        wait_until(covered, timeout=45 if step else FIRST_DRAW_DEADLINE, step=0.5,
                   what=lambda: f"layout {step} {corners}: a clock with its own face on each monitor, "
                                f"found {faces_by_area(session, f'wins-mutter-same-size-{step}')}")


def test_a_weston_nested_in_gnome_keeps_its_own_output_names(mutter_session):
    """weston run as a window of GNOME has an Xwayland of its own, whose XWAYLAND0 lies where GNOME's
    Meta-0 does: it is not GNOME's monitor, and GNOME's mutter is not asked to name it."""
    session = mutter_session
    start_helper(session, "fake_sni_watcher.py")
    session.nest_weston()
    asks = display_config_asks(session)
    write_settings(session, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"XWAYLAND0": {"mode": "clock"}}}})
    start_program(session, ["--autostart"])  # as at login: no main window
    wait_until(lambda: visible_windows(session, "Vellumtide"), timeout=30, step=0.3,
               what="the clock on weston's output")
    time.sleep(5)  # a window past the monitor check, about 3 s after the start, which moves settings to a connector
    assert set(read_settings(session)["layout"]["monitors"]) == {"XWAYLAND0"}
    assert asks() == 0


def test_mutter_clocks_shortcut_brings_back_the_focused_clock_it_closed(mutter_session):
    """The clocks' shortcut closes the focused clock while its keys are down; GNOME gives the keyboard to
    the X11 window below, and the keys' release goes there. The next press brings the clock back."""
    session = mutter_session
    session.start(["xterm", "-geometry", "80x24+100+100"], log_name="xterm.log")
    (xterm,) = wait_until(lambda: visible_windows(session, "xterm"), timeout=15, what="xterm")
    session.run(["xset", "r", "off"], check=True)  # no repeated presses while the keys are held
    start_helper(session, "fake_sni_watcher.py")
    write_settings(session, {"general": {"start_hidden": True},
                             "layout": {"monitors": {"Meta-0": {"mode": "clock"}}}})
    start_program(session, ["--autostart"])  # as at login: no main window
    (clock,) = wait_until(lambda: visible_windows(session, "Vellumtide"), timeout=30, step=0.3, what="the clock")

    def focused():
        return session.run(["xdotool", "getwindowfocus"]).stdout.strip()
    session.move_pointer(960, 540)
    # A clock shown at login has the keyboard once clicked.
    session.click_until(lambda: focused() == clock, what="the clock to have the keyboard")
    shortcut = (0xFFE3, 0xFFE9, ord("f"))  # Control_L, Alt_L, f
    session.keys(shortcut, pressed=True)
    wait_until(lambda: not visible_windows(session, "Vellumtide"), step=0.02, what="the clock to close")
    wait_until(lambda: focused() == xterm, what="the keyboard to go to xterm")
    session.keys(shortcut, pressed=False)

    session.keys(shortcut, pressed=True)
    session.keys(shortcut, pressed=False)
    wait_until(lambda: visible_windows(session, "Vellumtide"), timeout=10, step=0.3, what="the clock back")


def face_drawn(desktop, xid, name):
    """The colours at the top and in the middle of a clock once its page has drawn (a view shows black,
    then its white, until the page draws at a new size), saved as tests/out/<name>.png."""
    def drawn():
        found = colours_at(desktop, desktop.screenshot(name, xid), [(960, 10), (960, 540)])
        return found if not {"000000", "FFFFFF", "F6F5F4"} & set(found) else None
    return wait_until(drawn, timeout=60, step=0.5, what=f"the face drawn in {name}")


def test_weston_unplugging_an_output_leaves_the_other_clock_whole(weston):
    """When an output goes, weston makes the full-screen clock of an output that stays 1 x 1 at that
    output's centre; the program builds it anew over its output. Another user's sockets named as a sway's
    would be for weston's user and process, with full queues, slow neither the start nor the change:
    weston is no sway, and no sway is asked."""
    other_users_full_sockets(weston, f"sway-ipc.{os.geteuid()}.{weston.weston.pid}.sock")
    write_settings(weston, {"general": {"start_hidden": True},
                            "layout": {"monitors": {key: {"mode": "clock"} for key in ("XWAYLAND0", "XWAYLAND1")}}})
    # As at login: no main window; weston has no tray.
    running = weston.start([program("vellumtide"), "--autostart"])
    # weston keeps the second output's clock on the first: it is built anew twice, then left there.
    wait_until(lambda: "keeps the clock of XWAYLAND1" in running.log_path.read_text(), timeout=60,
               what="the second clock left where weston keeps it")
    clocks = wait_until(lambda: len(visible_windows(weston, "Vellumtide")) == 2 and visible_windows(weston, "Vellumtide"),
                        timeout=30, what="both clocks")
    for clock in clocks:  # running, as when a user unplugs a monitor
        face_drawn(weston, clock, "wins-weston-clock-before-unplug")
    weston.unplug("screen1")

    def whole_clock():
        shown = visible_windows(weston, "Vellumtide")
        return shown[0] if len(shown) == 1 and geometry(weston, shown[0]) == (0, 0, 1920, 1080) else None
    clock = wait_until(whole_clock, timeout=30, step=0.3, what="the clock left over its whole output")
    assert "_NET_WM_STATE_FULLSCREEN" in xprop(weston, clock, "_NET_WM_STATE")
    assert all(dark(c) for c in face_drawn(weston, clock, "wins-weston-clock-after-unplug"))
    keeps_ticking(weston, clock, "the clock after the unplug")
