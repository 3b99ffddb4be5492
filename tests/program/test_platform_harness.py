"""The private desktop harness itself: desktops started at the same moment never share a display."""
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor

from conftest import Desktop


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
