"""Start, second launch and the end of the real program, as a user meets them on the desktop."""
import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

from bridge import invoke
from conftest import program, wait_until
from shell_program import (Tray, config_dir, minimise, read_settings, start_helper, start_program,
                           visible_windows, wait_exit, write_settings)
from test_main_window import page_drawn
from test_platform_windows import drag, geometry
from test_wins_faces import painted
from wayland_session import mutter_session  # noqa: F401 (a fixture)
from weston_session import weston  # noqa: F401 (a fixture)


def main_window_shown(desktop):
    return bool(visible_windows(desktop))


def close_main_window(desktop):
    """Alt+F4 on the main window until it is gone: the window manager asks it to close. A key pressed while
    the window manager is still handing the window the focus goes elsewhere, so it is pressed again."""
    wait_until(lambda: visible_windows(desktop), what="the main window")

    def gone():
        shown = visible_windows(desktop)
        if shown:
            desktop.run(["xdotool", "windowactivate", "--sync", shown[0], "key", "alt+F4"], timeout=30)
        return not shown

    wait_until(gone, timeout=30, step=1, what="the window to close")


def launch_again(desktop, *args):
    return desktop.run([program("vellumtide"), *args], timeout=20).returncode


def test_second_launch_brings_the_main_window_back(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop)
    window = wait_until(lambda: visible_windows(desktop), what="the main window")[0]
    wait_until(lambda: page_drawn(desktop, window), timeout=40, what="the page painted, for the picture")
    desktop.screenshot("shell-main-window")

    close_main_window(desktop)
    assert process.poll() is None

    assert launch_again(desktop, "--autostart") == 0
    time.sleep(0.5)  # a window in which nothing is to show
    assert not main_window_shown(desktop)

    assert launch_again(desktop, "--Autostart") == 0
    wait_until(lambda: main_window_shown(desktop), what="the window to come back")

    minimise(desktop, visible_windows(desktop)[0])
    assert launch_again(desktop) == 0
    wait_until(lambda: main_window_shown(desktop), what="the minimised window to come back")
    assert process.poll() is None


def test_launch_arguments_that_are_not_utf8_are_read_with_replacement_characters(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    # Not the exact "--autostart" once made valid: a plain start, so the window shows despite start_hidden.
    process = start_program(desktop, [b"--autostart\xc3"])
    wait_until(lambda: main_window_shown(desktop), what="the main window of the first launch")

    for argument in (b"\xff\xfeabc", b"--autostart\xc3", b"caf\xe9.png"):
        close_main_window(desktop)
        done = desktop.run([program("vellumtide"), argument], timeout=20)
        assert done.returncode == 0, (argument, done.stderr)
        wait_until(lambda: main_window_shown(desktop), what=f"the main window after a launch with {argument!r}")
    assert process.poll() is None, process.log_path.read_text()
    reports = [line for line in process.log_path.read_text().splitlines() if line.startswith("vellumtide: ")]
    assert not reports  # nothing failed on the way, not even a caught failure


def test_a_launch_during_the_start_is_heard_once_the_program_is_up(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = desktop.start([program("vellumtide"), "--autostart"], log_name="vellumtide.log")
    name = Path(desktop.env["XDG_RUNTIME_DIR"]) / f"com.vellumtide.desktop-{desktop.display}.socket"
    wait_until(lambda: f" {name}\n" in Path("/proc/net/unix").read_text(), timeout=10,
               what="the first launch's claim")
    assert launch_again(desktop) == 0  # while the first one is still starting
    wait_until(lambda: main_window_shown(desktop), what="the main window the second launch asked for")
    close_main_window(desktop)  # the window is the program's own: it hides to the tray
    time.sleep(0.5)  # a window in which the program is not to end
    assert process.poll() is None, process.log_path.read_text()


def test_started_at_login_without_start_hidden_the_window_shows(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"general": {"start_hidden": False}})
    start_program(desktop, ["--autostart"])
    wait_until(lambda: main_window_shown(desktop), what="the main window")


def test_started_at_login_the_window_waits_in_the_tray(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop, ["--autostart"])
    time.sleep(1)  # a window in which nothing is to show
    assert not main_window_shown(desktop)
    Tray(desktop, process.pid).activate()  # a left click on the icon
    wait_until(lambda: main_window_shown(desktop), what="the main window from the tray")


def test_closing_the_window_quits_when_not_kept_in_the_tray(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"general": {"close_to_tray": False}, "look": {"face": "aurora"}})
    before = (config_dir(desktop) / "settings.json").read_text()
    process = start_program(desktop)
    close_main_window(desktop)
    assert wait_exit(process) == 0
    saved = read_settings(desktop)
    assert saved["look"]["face"] == "aurora" and saved["general"]["close_to_tray"] is False
    assert (config_dir(desktop) / "settings.json").read_text() != before  # rewritten whole at exit


def test_the_main_shortcut_hides_a_shown_window_and_raises_a_minimised_one(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    start_program(desktop)
    window = wait_until(lambda: visible_windows(desktop), what="the main window")[0]
    desktop.run(["xdotool", "key", "ctrl+alt+c"])
    wait_until(lambda: not main_window_shown(desktop), what="the window to hide")
    desktop.run(["xdotool", "key", "ctrl+alt+c"])
    wait_until(lambda: main_window_shown(desktop), what="the window to come back")

    minimise(desktop, window)
    desktop.run(["xdotool", "key", "ctrl+alt+c"])
    wait_until(lambda: main_window_shown(desktop), what="the minimised window to be raised")


@pytest.mark.parametrize("locale, reason", [
    ({"LANG": "en_US.UTF-8"}, "Vellumtide could not start: no display to show the program on"),
    ({"LANG": "ko_KR.UTF-8"}, "Vellumtide을 시작하지 못했어요: 프로그램을 보여 줄 화면이 없어요"),
    ({"LANG": "ko_KR.UTF-8", "LC_ALL": "en_US.UTF-8"}, "Vellumtide could not start: no display to show the program on"),
], ids=["English", "Korean", "LC_ALL-over-LANG"])
def test_without_a_display_the_program_ends_at_once_with_its_reason_in_the_system_language(desktop, locale, reason):
    """No settings have been read yet, so the locale variables choose the language."""
    env = {key: value for key, value in desktop.env.items()
           if key not in ("DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    done = subprocess.run([program("vellumtide")], env={**env, **locale}, capture_output=True, text=True, timeout=20)
    assert done.returncode != 0
    assert reason in done.stderr
    assert not config_dir(desktop).exists()  # nothing was read or written


# Runs the program and writes its exit status beside this script once it ends: WebKitWebDriver starts
# this script, so the test can both drive the program and read how it ended.
STATUS_WRAPPER = """#!/bin/sh
"$VT_PROGRAM" "$@"
echo $? > "$0.status"
"""


@pytest.mark.parametrize("end", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, "display"],
                         ids=["SIGTERM", "SIGHUP", "SIGINT", "display-gone"])
def test_the_end_of_the_session_ends_the_program_as_quit_does(desktop, webdriver, tmp_path, end):
    """A logout or a shutdown (SIGTERM, SIGHUP), Ctrl-C in a terminal (SIGINT), or the X server going
    away with no signal to the program first (xinit when the window manager exits, a display manager
    at logout): the settings are saved, with the mini clock where the user moved it since the last
    save, and the exit status is 0."""
    start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"mini": {"on": True}})
    wrapper = tmp_path / "vellumtide-run"
    wrapper.write_text(STATUS_WRAPPER)
    wrapper.chmod(0o755)
    desktop.env["VT_PROGRAM"] = program("vellumtide")
    session = webdriver(str(wrapper))
    session.get("vellumtide://app/app/index.html")
    mini = wait_until(lambda: visible_windows(desktop, "Vellumtide mini"), what="the mini clock")[0]

    at = geometry(desktop, mini)
    drag(desktop, (at[0] + 170, at[1] + 65), (10, 10), lambda: geometry(desktop, mini)[:2] != at[:2],
         what="the mini clock to follow the drag")

    seen = []

    def saved_where_shown():  # the window manager may still be applying the drag's last moves
        place = geometry(desktop, mini)[:2]
        mini_settings = invoke(session, "get_all")["ok"]["settings"]["mini"]
        seen[:] = [place, (mini_settings.get("x"), mini_settings.get("y"))]
        return seen[1] == place and place
    at = wait_until(saved_where_shown, what=lambda: f"the move in the settings (shown at, saved at: {seen})")

    (running,) = wait_until(lambda: programs_run_by(wrapper), what="the program")
    if end == "display":
        desktop.end_display()
    else:
        os.kill(running, end)
    status_file = Path(f"{wrapper}.status")
    status = wait_until(lambda: status_file.exists() and status_file.read_text(), timeout=15,
                        what="the program to end")
    assert status.strip() == "0"
    saved = read_settings(desktop)
    assert (saved["mini"]["x"], saved["mini"]["y"], saved["mini"]["on"]) == (at[0], at[1], True)


def test_xwayland_ending_with_its_compositor_ends_the_program_as_quit_does(mutter_session):
    """In a Wayland session the program's display is Xwayland, which ends with the compositor at logout;
    the program is sent no signal first."""
    write_settings(mutter_session, {"mini": {"on": True}})
    running = mutter_session.start([program("vellumtide")])
    wait_until(lambda: visible_windows(mutter_session, "Vellumtide mini"), timeout=30, what="the mini clock")
    os.kill(mutter_session.mutter.pid, signal.SIGTERM)  # mutter alone: it ends the Xwayland it started
    assert wait_exit(running, timeout=30) == 0, running.log_path.read_text()
    assert "saver" in read_settings(mutter_session)  # written anew at the end, not the file the test wrote


def test_weston_ending_with_its_windows_first_ends_the_program_as_quit_does(weston):
    """weston takes down its window manager's frames, and the clock and mini clock in them, before its
    Xwayland goes: what the program and GDK still ask of those windows answers with X errors, which end
    nothing; the display going then ends the program as designed."""
    write_settings(weston, {"general": {"start_hidden": True}, "mini": {"on": True},
                            "layout": {"monitors": {"XWAYLAND0": {"mode": "clock"}}}})
    running = weston.start([program("vellumtide"), "--autostart"])
    (clock,) = wait_until(lambda: visible_windows(weston, "Vellumtide"), timeout=30, what="the clock")
    wait_until(lambda: visible_windows(weston, "Vellumtide mini"), timeout=30, what="the mini clock")
    painted(weston, "lifecycle-weston-clock", [(960, 10)], window=clock)  # its page running, not starting
    weston.end_display()
    log = running.log_path
    assert wait_exit(running, timeout=30) == 0, log.read_text()
    assert "the display has gone" in log.read_text()
    assert "saver" in read_settings(weston)  # written anew at the end, not the file the test wrote


def programs_run_by(script):
    """PIDs of the programs called vellumtide whose parent runs `script`."""
    found = []
    for pid in map(int, filter(str.isdigit, os.listdir("/proc"))):
        try:
            parent = int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
            if (Path(f"/proc/{pid}/comm").read_text().strip() == "vellumtide"
                    and str(script).encode() in Path(f"/proc/{parent}/cmdline").read_bytes()):
                found.append(pid)
        except (OSError, IndexError, ValueError):
            pass
    return found
