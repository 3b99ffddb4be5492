"""The private desktop harness itself: desktops started at the same moment never share a display, each is
ready for windows when it says so, and a tool that hangs on one fails the test instead of holding it up."""
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor

import pytest
from Xlib import X, display

import conftest
from conftest import Desktop, wait_until


def test_desktops_started_together_each_get_their_own_display():
    folders = [tempfile.mkdtemp(prefix="vt-desktop-") for _ in range(4)]
    sizes = ["800x600", "1024x768", "1280x720", "640x480"]
    desktops = []
    try:
        with ThreadPoolExecutor(len(folders)) as pool:
            desktops = list(pool.map(Desktop, folders, sizes))
        assert len({d.display for d in desktops}) == len(desktops)
        for d, size in zip(desktops, sizes):
            info = d.run(["xdpyinfo"]).stdout
            assert f"dimensions:    {size} pixels" in info, (d.display, size)
            # Each has its own window manager and session bus too.
            assert "window id" in d.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
            assert d.run(["dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"]).returncode == 0
    finally:
        for d in desktops:
            d.close()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)



def ready_desktop_with_a_window(folder, wm):
    """A desktop and, at once, a plain window mapped on it and the work area as the root held it then."""
    desktop = Desktop(folder, "800x600", wm)
    d = display.Display(desktop.display)
    window = d.screen().root.create_window(0, 0, 200, 100, 0, X.CopyFromParent)
    window.map()
    workarea = d.screen().root.get_full_property(d.intern_atom("_NET_WORKAREA"), X.AnyPropertyType)
    return desktop, d, window, workarea


def shown_in_a_frame(d, window):
    return (window.get_attributes().map_state == X.IsViewable
            and window.query_tree().parent != d.screen().root)


# Panels and trays started at once read the work area, and openbox sets _NET_SUPPORTING_WM_CHECK before
# it handles map requests.
@pytest.mark.parametrize("wm", ["openbox", "fluxbox", "icewm", "xfwm4"])
def test_a_window_mapped_once_the_desktop_is_ready_shows(wm):
    folders = [tempfile.mkdtemp(prefix="vt-desktop-") for _ in range(8)]
    with ThreadPoolExecutor(len(folders)) as pool:
        starts = [pool.submit(ready_desktop_with_a_window, folder, wm) for folder in folders]
    try:
        for desktop, d, window, workarea in (start.result() for start in starts):
            assert workarea, (wm, desktop.display, "no work area once ready")
            wait_until(lambda: shown_in_a_frame(d, window), what=f"the window framed by {wm}")
    finally:
        for desktop, d, _, _ in (start.result() for start in starts if not start.exception()):
            d.close()
            desktop.close()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


def test_a_screenshot_of_a_window_gone_fails_by_name_and_lets_go_of_the_pointer(desktop, monkeypatch):
    """ImageMagick's import, given a window that has gone meanwhile, grabs the pointer and waits for a
    click to pick another window."""
    monkeypatch.setattr(conftest, "COMMAND_DEADLINE", 3)
    d = display.Display(desktop.display)
    window = d.screen().root.create_window(0, 0, 20, 20, 0, X.CopyFromParent)
    gone = hex(window.id)
    window.destroy()
    d.sync()
    with pytest.raises(AssertionError, match=f"import -window {gone} .* did not finish within 3 s"):
        desktop.screenshot("harness-window-gone", window=gone)
    assert d.screen().root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                                        X.CurrentTime) == X.GrabSuccess
