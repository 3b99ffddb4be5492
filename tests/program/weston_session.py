"""weston, the reference Wayland compositor, with its Xwayland: the program runs there as it does in a user's
weston session, through Xwayland. weston runs on its X11 backend inside an Xvfb of its own, with two
1920x1080 outputs (`screen0`, `screen1`; Xwayland's XWAYLAND0 and XWAYLAND1, side by side): each output is a
window of that Xvfb, and closing it takes the output away as unplugging its monitor does. The headless
backend of weston 10 has one output and none can be removed."""
import os
import re
import signal
import subprocess
from pathlib import Path

import pytest
from Xlib import X, display
from Xlib.protocol import event

from conftest import Desktop, desktop_in_folder, process_runs, wait_until

OUTPUT_SIZE = (1920, 1080)


class WestonSession(Desktop):
    """Desktop's private session, on the Xwayland of a weston with `outputs` outputs; its X display and
    Wayland display in `env`."""

    def __init__(self, folder, outputs=2):
        self.folder = Path(folder)
        self.processes = []
        self.wm = "weston"
        try:
            self._start_session(outputs)
        except BaseException:
            self.close()  # a start that fails half-way ends what it started
            raise

    def _start_session(self, outputs):
        for name in ("home", "config", "data", "cache", "runtime"):
            (self.folder / name).mkdir(mode=0o700, parents=True, exist_ok=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY") and not k.startswith("DBUS_")}
        self.env.update(HOME=str(self.folder / "home"), XDG_CONFIG_HOME=str(self.folder / "config"),
                        XDG_DATA_HOME=str(self.folder / "data"), XDG_CACHE_HOME=str(self.folder / "cache"),
                        XDG_RUNTIME_DIR=str(self.folder / "runtime"), NO_AT_BRIDGE="1")
        # The X server weston's outputs are windows of; it picks a free display number itself.
        read, write = os.pipe()
        self.host = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "3840x1080x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(self.host)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.host_display = ":" + numbers.readline().strip()
        width, height = OUTPUT_SIZE
        self.weston = self.start(["weston", "--backend=x11-backend.so", f"--output-count={outputs}",
                                  f"--width={width}", f"--height={height}", "--use-pixman", "--xwayland",
                                  "--no-config", "--socket=wayland-vt"],
                                 log_name="weston.log", env={**self.env, "DISPLAY": self.host_display})
        x_display = wait_until(self._x_display, timeout=30, what="weston's Xwayland")
        self.env.update(DISPLAY=x_display, WAYLAND_DISPLAY="wayland-vt", XDG_SESSION_TYPE="wayland")
        # Xwayland starts with its first client; its window manager is weston's, ready once it names itself.
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]).stdout,
                   timeout=30, step=0.2, what="weston's window manager for X")
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        (self.folder / "bus.pid").write_text(bus[1])  # the harness ends it with the rest

    def _x_display(self):
        assert self.weston.poll() is None, self.weston.log_path.read_text()
        found = re.search(r"xserver listening on display (:\d+)", self.weston.log_path.read_text())
        return found and found.group(1)

    def unplug(self, output):
        """Takes an output away, as unplugging its monitor does: its window on the X11 backend is closed
        (WM_DELETE_WINDOW, as a window manager's close button sends)."""
        host = display.Display(self.host_display)
        try:
            name, utf8 = host.intern_atom("_NET_WM_NAME"), host.intern_atom("UTF8_STRING")
            for window in host.screen().root.query_tree().children:
                title = window.get_full_property(name, utf8)
                if title and title.value == f"Weston Compositor - {output}".encode():
                    protocols, delete = host.intern_atom("WM_PROTOCOLS"), host.intern_atom("WM_DELETE_WINDOW")
                    window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])))
                    host.sync()
                    return
            raise AssertionError(f"weston has no output {output}")
        finally:
            host.close()

    def end_display(self):
        """Ends weston alone, as at the end of a user's weston session: it takes its Xwayland with it, and
        the programs on it get no signal."""
        os.kill(self.weston.pid, signal.SIGTERM)
        self.weston.wait(15)
        wait_until(lambda: not any(process_runs(pid) for pid in xwayland_pids(self.env["DISPLAY"])), timeout=15,
                   what="weston's Xwayland to end")


def xwayland_pids(x_display):
    """PIDs of the Xwayland serving `x_display`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            command = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if command[0].endswith(b"Xwayland") and x_display.encode() in command:
            found.append(int(pid))
    return found


@pytest.fixture
def weston():
    if not os.path.exists("/usr/bin/weston"):
        pytest.skip("weston is not installed")
    with desktop_in_folder("vt-weston-", WestonSession) as session:
        yield session
