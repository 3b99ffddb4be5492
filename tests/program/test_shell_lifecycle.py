"""Start, second launch and the end of the real program, as a user meets them on the desktop."""
import subprocess
import time
from pathlib import Path

from conftest import program, wait_until
from shell_program import (Tray, config_dir, read_settings, start_helper, start_program, visible_windows,
                           wait_exit, write_settings)
from test_main_window import page_drawn


def main_window_shown(desktop):
    return bool(visible_windows(desktop))


def close_main_window(desktop):
    """Alt+F4 on the main window: the window manager asks it to close."""
    window = wait_until(lambda: visible_windows(desktop), what="the main window")[0]
    desktop.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"])


def launch_again(desktop, *args):
    return desktop.run([program("vellumtide"), *args], timeout=20).returncode


def test_second_launch_brings_the_main_window_back(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop)
    window = wait_until(lambda: visible_windows(desktop), what="the main window")[0]
    wait_until(lambda: page_drawn(desktop, window), timeout=40, what="the page painted, for the picture")
    desktop.screenshot("shell-main-window")

    close_main_window(desktop)
    wait_until(lambda: not main_window_shown(desktop), what="the window to hide to the tray")
    assert process.poll() is None

    assert launch_again(desktop, "--autostart") == 0
    time.sleep(0.5)  # a window in which nothing is to show
    assert not main_window_shown(desktop)

    assert launch_again(desktop, "--Autostart") == 0
    wait_until(lambda: main_window_shown(desktop), what="the window to come back")

    window = visible_windows(desktop)[0]
    desktop.run(["xdotool", "windowminimize", "--sync", window])
    wait_until(lambda: not main_window_shown(desktop), what="the window to minimise")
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
        wait_until(lambda: not main_window_shown(desktop), what="the window to hide to the tray")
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
    wait_until(lambda: not main_window_shown(desktop), what="the window to hide to the tray")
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

    desktop.run(["xdotool", "windowminimize", "--sync", window])
    desktop.run(["xdotool", "key", "ctrl+alt+c"])
    wait_until(lambda: main_window_shown(desktop), what="the minimised window to be raised")


def test_without_a_display_the_program_ends_at_once_with_its_reason(desktop):
    env = {key: value for key, value in desktop.env.items() if key != "DISPLAY"}
    done = subprocess.run([program("vellumtide")], env=env, capture_output=True, text=True, timeout=20)
    assert done.returncode != 0
    assert "Vellumtide을 시작하지 못했어요: " in done.stderr
    assert not config_dir(desktop).exists()  # nothing was read or written
