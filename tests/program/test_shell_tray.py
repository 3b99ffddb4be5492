"""The tray icon as a user meets it: its menu and tooltip read over D-Bus through a stand-in tray
watcher, its entries chosen as a tray host chooses them."""
import os
import re
import shutil
import signal
import time
from pathlib import Path

import dbus
import pytest

from conftest import wait_until
from shell_program import (HARNESS, Tray, read_settings, start_helper, start_program, visible_windows, wait_exit,
                           write_settings)

ENGLISH = [
    ("Open Vellumtide", True, None),
    None,
    ("Monitor clocks", True, True),
    ("Mini clock", True, False),
    ("Mini clock click-through", False, False),
    None,
    ("Timer", True, None),
    ("Next design", True, None),
    ("Start screen saver now", True, None),
    None,
    ("Quit", True, None),
]
KOREAN_LABELS = ["Vellumtide 열기", None, "모니터 시계", "미니 시계", "미니 시계 클릭 통과", None, "타이머",
                 "다음 디자인", "화면보호기 지금 실행", None, "종료"]


def outline(layout):
    return [None if e.get("separator") else (e["label"], e["enabled"], e.get("checked")) for e in layout]


@pytest.mark.parametrize("lang", ["en", "ko"])
def test_menu_shows_the_state_in_the_chosen_language(desktop, lang):
    start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"general": {"lang": lang}, "timers": {"timer_min": 25}})
    process = start_program(desktop)
    tray = Tray(desktop, process.pid)
    layout = wait_until(lambda: tray.layout() or None, what="the menu")
    if lang == "en":
        assert outline(layout) == ENGLISH
        timers = [e["label"] for e in layout[6]["children"]]
        assert timers == ["Start Pomodoro", "25-minute timer", "Pause / resume", "Stop"]
    else:
        # the same check marks and enabled states, in Korean
        assert outline(layout) == [None if e is None else (label, *e[1:]) for label, e in zip(KOREAN_LABELS, ENGLISH)]
        timers = [e["label"] for e in layout[6]["children"]]
        assert timers == ["뽀모도로 시작", "타이머 25분", "멈춤 / 계속", "끝내기"]
    desktop.screenshot(f"shell-tray-{lang}")


def test_choosing_entries_runs_their_actions_and_the_tooltip_follows(desktop):
    watcher = start_helper(desktop, "fake_sni_watcher.py")
    write_settings(desktop, {"look": {"h24": True}, "timers": {"timer_min": 10}})
    process = start_program(desktop)
    tray = Tray(desktop, process.pid)
    wait_until(lambda: f"ITEM {tray.name} /StatusNotifierItem" in watcher.log_path.read_text(),
               what="the item to register with the watcher")

    clock = wait_until(lambda: re.fullmatch(r"Vellumtide · (\d\d):(\d\d)", tray.tooltip()), what="the clock")
    now = time.localtime()
    apart = abs((int(clock[1]) * 60 + int(clock[2])) - (now.tm_hour * 60 + now.tm_min))
    assert min(apart, 24 * 60 - apart) <= 1

    tray.click("Mini clock")
    wait_until(lambda: outline(tray.layout())[3:5] == [("Mini clock", True, True),
                                                       ("Mini clock click-through", True, False)],
               what="the mini check mark")
    assert read_settings(desktop)["mini"]["on"] is True

    tray.click("10-minute timer")
    wait_until(lambda: re.fullmatch(r"Vellumtide · ⏱ (10:00|09:[45]\d)", tray.tooltip()), what="the timer")
    tray.click("Stop")
    wait_until(lambda: re.fullmatch(r"Vellumtide · \d\d:\d\d", tray.tooltip()), what="the clock again")

    tray.click("Quit")
    assert wait_exit(process) == 0
    assert read_settings(desktop)["mini"]["on"] is True


def test_the_item_registers_again_when_a_watcher_appears(desktop):
    process = start_program(desktop)  # no watcher: the program keeps running with its fallback icon
    tray = Tray(desktop, process.pid)
    watcher = start_helper(desktop, "fake_sni_watcher.py")
    wait_until(lambda: f"ITEM {tray.name} /StatusNotifierItem" in watcher.log_path.read_text(),
               what="the item to register with the new watcher")
    assert process.poll() is None


def test_without_a_watcher_the_icon_sits_in_an_xembed_tray(desktop):
    desktop.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                   "--heighttype", "pixel", "--height", "32"], log_name="trayer.log")
    wait_until(lambda: desktop.run(["xdotool", "search", "--onlyvisible", "--class", "trayer"]).stdout.strip(),
               timeout=60, what="the tray")
    start_program(desktop, ["--autostart"])  # the main window starts hidden
    icon = wait_until(lambda: visible_windows(desktop), what="the icon in the tray")[0]
    time.sleep(0.5)  # only for the picture: the icon paints after it is mapped, and nothing tells when
    desktop.screenshot("shell-tray-xembed")

    desktop.run(["xdotool", "mousemove", "--window", icon, "10", "10", "click", "3"])  # the menu
    menu = wait_until(lambda: set(desktop.run(["xdotool", "search", "--onlyvisible", "--class", "vellumtide"])
                                  .stdout.split()) - {icon}, what="the menu to open")
    desktop.screenshot("shell-tray-xembed-menu")
    desktop.run(["xdotool", "key", "Escape"])
    wait_until(lambda: not (set(desktop.run(["xdotool", "search", "--onlyvisible", "--class", "vellumtide"])
                                .stdout.split()) & menu), what="the menu to close")

    desktop.run(["xdotool", "mousemove", "--window", icon, "10", "10", "click", "1"])  # the main window
    wait_until(lambda: len(visible_windows(desktop)) == 2, what="the main window")


# fluxbox and icewm draw XEmbed trays of their own: their users start the program without a watcher,
# and icewm's tray may come only after the program (a session that starts its programs first), or go
# and come back with icewm.
@pytest.mark.parametrize("desktop", ["fluxbox", "icewm"], indirect=True)
def test_the_xembed_icon_docks_without_a_critical_line_also_in_a_tray_that_comes_later(desktop):
    def end_tray():
        wm = int(Path(desktop.folder, "wm.pid").read_text())
        os.kill(wm, signal.SIGTERM)
        wait_until(lambda: not Path(f"/proc/{wm}").exists(), what="the window manager gone")

    def start_tray():
        desktop.run(["bash", str(HARNESS / "desktop-env.sh"), "wm", str(desktop.folder), desktop.wm], check=True)

    tray_later = desktop.wm == "icewm"
    if tray_later:
        end_tray()
    process = start_program(desktop, ["--autostart"])  # the main window starts hidden
    if tray_later:
        start_tray()
    wait_until(lambda: visible_windows(desktop), timeout=20, what="the icon in the tray")
    desktop.screenshot(f"shell-tray-{desktop.wm}")
    if tray_later:
        end_tray()
        wait_until(lambda: not visible_windows(desktop), what="the icon gone with its tray")
        start_tray()
        wait_until(lambda: visible_windows(desktop), timeout=20, what="the icon in the tray started again")
    desktop.stop_process(process)
    assert [line for line in process.log_path.read_text().splitlines() if "CRITICAL" in line] == []


def test_the_item_answers_every_property_a_host_asks_for(desktop):
    """Hosts such as lxqt-panel read the attention and overlay icons and the theme path too, and log an
    error for each one an item lacks; empty values of the right types mean "none"."""
    process = start_program(desktop)
    tray = Tray(desktop, process.pid)
    item = tray.bus.get_object(tray.name, "/StatusNotifierItem")
    props = item.GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE)
    strings = ["IconName", "IconThemePath", "OverlayIconName", "AttentionIconName"]
    pixmaps = ["OverlayIconPixmap", "AttentionIconPixmap"]
    assert {name: (type(props.get(name)), props.get(name)) for name in strings} == \
        {name: (dbus.String, "") for name in strings}
    assert {name: (type(props.get(name)), getattr(props.get(name), "signature", None), len(props.get(name, [])))
            for name in pixmaps} == {name: (dbus.Array, "(iiay)", 0) for name in pixmaps}
    assert len(props["IconPixmap"]) == 1  # the icon itself still travels as pixels


def test_the_answer_to_quit_reaches_the_tray_host_even_when_the_bus_is_slow(desktop):
    """The menu's answer is written by GDBus's own thread; strace makes every write of the program's 300 ms
    late, so a program that ended without waiting for it left the host with no reply."""
    if not shutil.which("strace"):
        pytest.skip("strace is missing")
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop)
    tray = Tray(desktop, process.pid)
    wait_until(lambda: tray.layout() or None, what="the menu")
    tracer = desktop.start(["strace", "-f", "-p", str(process.pid), "-o", "/dev/null", "-e", "trace=sendmsg",
                            "-e", "inject=sendmsg:delay_enter=300000"], log_name="strace.log")
    wait_until(lambda: " attached" in tracer.log_path.read_text(), what="strace on every thread")
    tray.click("Quit")  # raised NoReply when the answer was cut off
    assert wait_exit(process) == 0
