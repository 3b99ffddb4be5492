"""The real main window on the desktop: where it opens, how small it may get, and what its own close button
does, with the page's buttons clicked as a user clicks them."""
import time

from conftest import wait_until
from main_page import MainPage
from shell_program import Tray, config_dir, read_settings, start_helper, start_program, visible_windows, wait_exit, write_settings
from test_feeds_program import program_pid


def geometry(desktop, window):
    out = desktop.run(["xdotool", "getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def shown_window(desktop):
    return wait_until(lambda: visible_windows(desktop), timeout=15, what="the main window")[0]


def click_close_button(desktop, window):
    """The page's close button: the top-right 46 x 32 corner of the frameless window."""
    x, y, w, _ = geometry(desktop, window)
    desktop.run(["xdotool", "mousemove", "--sync", str(x + w - 23), str(y + 16), "click", "1"])


def page_drawn(desktop, window):
    """The page has drawn its top bar: the close button's corner turns red under the pointer. The pointer steps
    off and back each time: a page that loads under a still pointer learns of it only when the pointer moves."""
    x, y, w, _ = geometry(desktop, window)
    desktop.run(["xdotool", "mousemove", "--sync", str(x + w - 23), str(y + 17),
                 "mousemove", "--sync", str(x + w - 23), str(y + 16)])
    pixel = desktop.run(["/usr/bin/convert", "x:root[1x1+%d+%d]" % (x + w - 10, y + 4), "-format",
                         "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"]).stdout
    return pixel.strip() == "232,17,35"


def test_started_in_the_tray_the_window_opens_centred_at_its_size_and_keeps_its_minimum(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop, ["--autostart"])
    time.sleep(1)  # a window in which nothing is to show
    assert not visible_windows(desktop)
    Tray(desktop, process.pid).activate()
    window = shown_window(desktop)
    assert geometry(desktop, window) == (320, 180, 1280, 720)  # centred on the 1920 x 1080 screen
    wait_until(lambda: page_drawn(desktop, window), timeout=40, what="the page, loaded while hidden")

    desktop.run(["xdotool", "windowsize", "--sync", window, "500", "300"])
    # The program holds the window at its minimum size.
    wait_until(lambda: geometry(desktop, window)[2:] == (960, 600), what="the window at its minimum size")
    desktop.screenshot("main-window-minimum")


def test_the_close_button_hides_to_the_tray_or_quits_as_set(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop)
    window = shown_window(desktop)
    wait_until(lambda: page_drawn(desktop, window), timeout=40, what="the page")
    desktop.screenshot("main-window-default")
    click_close_button(desktop, window)
    wait_until(lambda: not visible_windows(desktop), what="the window to hide to the tray")
    time.sleep(0.5)  # a window in which the program is not to end
    assert process.poll() is None

    desktop.stop_process(process)

    # Close to tray off: the same button ends the program, which saves its settings on the way out.
    write_settings(desktop, {"general": {"close_to_tray": False}, "timers": {"pomo_work": 40}})
    process = start_program(desktop)
    window = shown_window(desktop)
    wait_until(lambda: page_drawn(desktop, window), timeout=40, what="the page")
    (config_dir(desktop) / "settings.json").unlink()
    click_close_button(desktop, window)
    assert wait_exit(process) == 0
    settings = read_settings(desktop)
    assert settings["timers"]["pomo_work"] == 40 and settings["general"]["close_to_tray"] is False


def test_a_mini_clock_switched_off_in_the_tray_stays_off_through_an_edit_in_the_main_window(desktop, webdriver):
    """The main window's page learns of the tray's change, so its next save of another setting does not send
    the old mini clock back."""
    page = MainPage(desktop, webdriver, {"mini": {"on": True}, "general": {"lang": "en"}})
    page.go("mini")
    switch_on = """document.querySelector("[data-tile='mini/on']").classList.contains('on')"""
    assert page.js("return " + switch_on)
    wait_until(lambda: visible_windows(desktop, "Vellumtide mini"), what="the mini clock")
    tray = Tray(desktop, wait_until(lambda: program_pid(desktop), what="the tray item"))

    tray.click("Mini clock")
    wait_until(lambda: read_settings(desktop)["mini"]["on"] is False, what="the mini clock off in the file")
    wait_until(lambda: not visible_windows(desktop, "Vellumtide mini"), what="the mini clock gone")
    page.wait("!" + switch_on, "the page's switch off")
    page.picture("main-window-mini-off-from-the-tray")

    page.go("settings")
    page.click("[data-tile='general/tray_time']")
    wait_until(lambda: read_settings(desktop)["general"]["tray_time"] is False, what="the page's save")
    assert read_settings(desktop)["mini"]["on"] is False
    time.sleep(1)  # a window in which the mini clock is not to come back
    assert not visible_windows(desktop, "Vellumtide mini")
    page.go("mini")
    assert not page.js("return " + switch_on)
