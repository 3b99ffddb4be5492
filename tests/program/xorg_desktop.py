"""Xorg with the dummy video driver: a private desktop whose RandR outputs GDK sees as real monitors
(Xvfb offers one). Two outputs, DUMMY0 (1920x1080) and DUMMY1 (1280x1024, right of it), are switched
with xrandr before the window manager (openbox, or the one a test names as two_monitors' parameter)
starts; mirrored_monitors shows DUMMY0's picture on DUMMY1 too."""
import contextlib
import os
import select
import subprocess
from pathlib import Path

import pytest

from conftest import HARNESS, Desktop, desktop_in_folder, run_command, wait_until

DUMMY_CONF = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
    Virtual 4096 2048
  EndSubSection
EndSection
"""


class XorgDesktop(Desktop):
    """Desktop's private session, but on Xorg with the dummy driver, whose outputs GDK sees as monitors."""

    def __init__(self, folder, wm="openbox"):
        self.folder = Path(folder)
        self.wm = wm
        self.processes = []
        for sub in ("home", "config", "data", "cache", "runtime"):
            (self.folder / sub).mkdir(parents=True, exist_ok=True)
        (self.folder / "runtime").chmod(0o700)
        conf = self.folder / "dummy.conf"
        conf.write_text(DUMMY_CONF)
        # Xorg claims a free display number itself and writes it once it takes clients: a number picked here
        # from the sockets could be picked by a test starting beside this one, and both would share a display.
        read_end, write_end = os.pipe()
        xorg = subprocess.Popen(["Xorg", "-displayfd", str(write_end), "-config", str(conf), "-noreset",
                                 "-nolisten", "tcp", "-logfile", str(self.folder / "xorg.log")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                                pass_fds=(write_end,))
        os.close(write_end)
        (self.folder / "xvfb.pid").write_text(str(xorg.pid))  # the harness ends it with the rest
        with os.fdopen(read_end) as claimed:
            wait_until(lambda: select.select([claimed], [], [], 0)[0], timeout=30, what="Xorg")
            number = claimed.readline().strip()  # empty once Xorg has ended without a display
        if not number:
            pytest.skip("Xorg with the dummy driver cannot run here")
        self.env = {key: value for key, value in os.environ.items() if not key.startswith("DBUS_")}
        self.env.update(DISPLAY=f":{number}", HOME=str(self.folder / "home"), NO_AT_BRIDGE="1",
                        XDG_CONFIG_HOME=str(self.folder / "config"), XDG_DATA_HOME=str(self.folder / "data"),
                        XDG_CACHE_HOME=str(self.folder / "cache"), XDG_RUNTIME_DIR=str(self.folder / "runtime"))
        bus = run_command(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                          env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        (self.folder / "bus.pid").write_text(bus[1])

    def start_wm(self):
        self.run(["bash", str(HARNESS), "wm", str(self.folder), self.wm], check=True)


@contextlib.contextmanager
def outputs(wm, mode, place):
    """The desktop with DUMMY1 at `mode` and `place` (xrandr's words for where it lies) beside DUMMY0."""
    with desktop_in_folder("vt-xorg-", lambda folder: XorgDesktop(folder, wm=wm)) as desktop:
        desktop.run(["xrandr", "--addmode", "DUMMY1", mode], check=True)
        desktop.run(["xrandr", "--output", "DUMMY1", "--mode", mode, *place], check=True)
        desktop.run(["xrandr"], check=True)  # a full probe: the output then reports itself connected
        desktop.start_wm()
        yield desktop


@pytest.fixture
def two_monitors(request):
    with outputs(getattr(request, "param", "openbox"), "1280x1024", ["--right-of", "DUMMY0"]) as desktop:
        yield desktop


@pytest.fixture
def mirrored_monitors(request):
    """DUMMY1 showing what DUMMY0 shows (xrandr --same-as), at the mode of the parameter (window manager,
    mode)."""
    wm, mode = request.param
    with outputs(wm, mode, ["--same-as", "DUMMY0"]) as desktop:
        yield desktop
