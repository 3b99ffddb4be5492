"""The monitor list and the identify overlays on a real two-monitor X server: Xorg with the dummy video
driver, outputs added and removed with xrandr, the program driven through WebKitWebDriver."""
from conftest import WebDriver, program, wait_until
from shell_program import start_helper
from xorg_desktop import two_monitors  # noqa: F401 (a fixture)


def monitors(session):
    return session.execute_script("return (await VTN.invoke('get_all')).monitors")


def overlay_boxes(desktop):
    """The places "x,y" of the shown windows of the overlay's size (a window and its frame count once)."""
    # One xdotool for all windows: one per window (the frames make dozens) takes longer on a busy
    # machine than the overlays live.
    shapes = desktop.run(["xdotool", "search", "--onlyvisible", "--name", ".*",
                          "getwindowgeometry", "--shell", "%@"]).stdout
    boxes = []
    for shape in shapes.split("WINDOW=")[1:]:
        values = dict(line.split("=") for line in shape.split()[1:])
        if (values.get("WIDTH"), values.get("HEIGHT")) == ("360", "220"):
            boxes.append(f'{values["X"]},{values["Y"]}')
    return sorted(set(boxes))


def test_monitors_are_listed_by_position_and_identified_one_by_one(two_monitors):
    desktop = two_monitors
    start_helper(desktop, "fake_sni_watcher.py")
    driver = WebDriver(desktop)
    try:
        session = driver.session(program("vellumtide"))
        session.get("vellumtide://app/app/index.html")
        listed = monitors(session)
        assert [(m["key"], m["label"], m["x"], m["y"], m["w"], m["h"], m["primary"]) for m in listed] == [
            ("DUMMY0", "m0", 0, 0, 1920, 1080, True),
            ("DUMMY1", "m1", 1920, 0, 1280, 1024, False),
        ]

        session.execute_script("return await VTN.invoke('identify')")
        # Each shows once its page has loaded, which a busy machine may take seconds over, and then for
        # 3 s: one listing per look, since a listing takes a while.
        boxes = wait_until(lambda: len(found := overlay_boxes(desktop)) == 2 and found, timeout=20,
                           what="two overlays")
        assert boxes == ["2380,402", "780,430"]  # centred on each monitor
        desktop.screenshot("shell-identify-two-monitors")
        wait_until(lambda: not overlay_boxes(desktop), timeout=15, what="the overlays to close")

        desktop.run(["xrandr", "--output", "DUMMY1", "--off"], check=True)
        wait_until(lambda: len(monitors(session)) == 1, what="the monitor to go")
    finally:
        driver.close()
