"""sway, the tiling Wayland compositor, headless, with its Xwayland: the program runs there as it does in a
user's sway session, through Xwayland (the program asks GDK for X11 only). sway refuses to run as root, so
under root it runs as a user of its own ("vt-sway", made when missing), which lets root's clients onto its
Xwayland. The program, the X tools and the session bus run as the test does."""
import glob
import os
import pwd
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import HARNESS, Desktop, desktop_in_folder, run_command, wait_until

SWAY_USER = "vt-sway"
CONFIG = """xwayland force
output HEADLESS-1 resolution 1920x1080
exec sh -c 'until xhost +si:localuser:{client}; do sleep 0.1; done && echo "$DISPLAY" > {folder}/display'
"""


def sway_user():
    """The user sway runs as: this one, or under root a user of its own."""
    if os.geteuid() != 0:
        return None
    if run_command(["id", SWAY_USER], capture_output=True).returncode != 0:
        # Another test worker may be making it at the same moment: what counts is that it exists after.
        run_command(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", SWAY_USER],
                    capture_output=True)
        run_command(["id", SWAY_USER], check=True, capture_output=True)
    return SWAY_USER


class SwayDesktop(Desktop):
    """Desktop's private session, on the Xwayland of a headless sway with one 1920x1080 output."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.wm = "sway"
        self.processes = []
        for sub in ("home", "config", "data", "cache", "runtime"):
            (self.folder / sub).mkdir(parents=True, exist_ok=True)
        (self.folder / "runtime").chmod(0o700)
        # sway's own folder: its configuration, runtime folder (sockets) and the display it reports.
        own = self.folder / "sway"
        (own / "runtime").mkdir(parents=True)
        self.folder.chmod(0o755)
        user = sway_user()
        (own / "config").write_text(CONFIG.format(client=pwd.getpwuid(os.geteuid()).pw_name, folder=own))
        if user:
            shutil.chown(own, user)
            shutil.chown(own / "runtime", user)
        (own / "runtime").chmod(0o700)
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "XDG_RUNTIME_DIR": str(own / "runtime"), "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        command = ["sway", "-c", str(own / "config")]
        if user:
            command = ["runuser", "-u", user, "--", "env", "-i", *(f"{k}={v}" for k, v in env.items()), *command]
        with open(self.folder / "sway.log", "wb") as log:
            sway = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        (self.folder / "wm.pid").write_text(str(sway.pid))  # the harness ends it with the rest
        display = own / "display"
        wait_until(lambda: display.exists() and display.read_text().strip() or sway.poll() is not None,
                   timeout=30, what="sway's Xwayland")
        if sway.poll() is not None:
            pytest.skip("sway cannot run here: " + (self.folder / "sway.log").read_text()[-500:])
        self.swaysock = glob.glob(str(own / "runtime" / "sway-ipc.*.sock"))[0]
        self.env = {key: value for key, value in os.environ.items() if not key.startswith("DBUS_")}
        self.env.update(DISPLAY=display.read_text().strip(), HOME=str(self.folder / "home"), NO_AT_BRIDGE="1",
                        XDG_CONFIG_HOME=str(self.folder / "config"), XDG_DATA_HOME=str(self.folder / "data"),
                        XDG_CACHE_HOME=str(self.folder / "cache"), XDG_RUNTIME_DIR=str(self.folder / "runtime"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["SWAYSOCK"] = self.swaysock  # as in a user's sway session: its programs can ask sway
        bus = run_command(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                          env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        (self.folder / "bus.pid").write_text(bus[1])

    def swaymsg(self, *command):
        return run_command(["swaymsg", "-s", self.swaysock, *command], capture_output=True, text=True,
                           check=True).stdout


@pytest.fixture
def sway():
    if not shutil.which("sway"):
        pytest.skip("sway is not installed")
    with desktop_in_folder("vt-sway-", SwayDesktop) as desktop:
        yield desktop
