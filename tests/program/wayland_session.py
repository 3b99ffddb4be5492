"""A Wayland session for whole-program tests: GNOME's compositor mutter, headless with one virtual
monitor (two with `mutter_two_monitors`), on a private session bus, with the Xwayland it starts. The
program runs there through Xwayland, as in a GNOME Wayland session; X tools (xdotool, xprop, import)
reach the same X display.

    def test_something(mutter_session, webdriver_on):
        session = webdriver_on(mutter_session)(program("vellumtide"))

MutterSession has the `env`, `start`, `run`, `screenshot` and `stop_process` of conftest.Desktop, so
the helpers written for a desktop take it too. Xwayland's root window holds no picture: name the window
to take, `screenshot(name, xid)`.
"""
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import dbus
import pytest

from conftest import ROOT, Desktop, WebDriver, desktop_in_folder, run_command, wait_until

HARNESS = ROOT / "tests" / "harness"

BTN_LEFT = 0x110  # the kernel's code of the left mouse button
CLICK_AGAIN = 2  # seconds a click is given to show before the next; two quick clicks would be a double click

# What a session's own environment must not leak into this one.
FOREIGN = ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE",
           "XDG_CURRENT_DESKTOP", "GNOME_SETUP_DISPLAY")


class MutterSession(Desktop):
    """mutter --wayland --headless on its own bus; its Xwayland display, X auth file and Wayland
    display in `env`. `monitors` are the sizes of its virtual monitors, which mutter lays side by side
    from the left. `services` are stand-ins from tests/harness that mutter reads as it starts (such
    as the session manager); each runs before it, with a pipe to its standard input, in `services`;
    "gnome-session" there is GNOME's own session manager."""

    def __init__(self, folder, monitors=("1920x1080",), services=()):
        self.folder = Path(folder)
        self.processes = []
        self.wm = "mutter"
        self._remote = None
        try:
            self._start_session(monitors, services)
        except BaseException:
            self.close()  # a start that fails half-way ends what it started
            raise

    def _start_session(self, monitors, services):
        for name in ("home", "config", "data", "cache", "runtime"):
            (self.folder / name).mkdir(mode=0o700, parents=True, exist_ok=True)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN}
        self.env.update(HOME=str(self.folder / "home"), XDG_CONFIG_HOME=str(self.folder / "config"),
                        XDG_DATA_HOME=str(self.folder / "data"), XDG_CACHE_HOME=str(self.folder / "cache"),
                        XDG_RUNTIME_DIR=str(self.folder / "runtime"), NO_AT_BRIDGE="1",
                        GSETTINGS_BACKEND="memory")
        self.bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              log_name="bus.log")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = wait_until(self._bus_address, what="the session bus")
        self.services = {script: self._start_service(script) for script in services}
        virtual_monitors = [arg for size in monitors for arg in ("--virtual-monitor", size)]
        self.mutter = self.start(["mutter", "--wayland", "--headless", *virtual_monitors], log_name="mutter.log")
        x_display, wayland_display = wait_until(self._displays, timeout=30, what="mutter's displays")
        self.env.update(DISPLAY=x_display, WAYLAND_DISPLAY=wayland_display, XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME")
        # mutter writes an auth file for the public display and one for its own services; Xwayland
        # starts on the first X client, and xdpyinfo is that client.
        self.env["XAUTHORITY"] = wait_until(self._x_auth, timeout=30, step=0.2, what="Xwayland")

    def _x_auth(self):
        for auth in sorted(Path(self.env["XDG_RUNTIME_DIR"]).glob(".mutter-Xwaylandauth.*")):
            probe = run_command(["xdpyinfo"], env={**self.env, "XAUTHORITY": str(auth)}, capture_output=True)
            if probe.returncode == 0:
                return str(auth)
        return None

    def _bus_address(self):
        return first_line(self.bus.log_path)

    def _start_service(self, script):
        if script == "gnome-session":
            return self._start_gnome_session()
        process = self.start(["/usr/bin/python3", str(HARNESS / script)], log_name=f"{script}.log",
                             stdin=subprocess.PIPE)
        wait_until(lambda: "READY" in process.log_path.read_text(), what=f"{script} to be ready")
        return process

    def _start_gnome_session(self):
        """GNOME's own session manager, in a session of no components: the session's inhibits as in a
        user's GNOME session. It will not start without a system bus, so it gets one of its own with
        nothing on it (no logind), and no autostart folder of the machine's."""
        system_bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                log_name="system-bus.log")
        address = wait_until(lambda: first_line(system_bus.log_path), what="the stand-in system bus")
        sessions = self.folder / "config" / "gnome-session" / "sessions"
        sessions.mkdir(parents=True, exist_ok=True)
        (sessions / "tests.session").write_text("[GNOME Session]\nName=Tests\nRequiredComponents=\n")
        env = {**self.env, "DBUS_SYSTEM_BUS_ADDRESS": address, "XDG_CONFIG_DIRS": str(self.folder / "none")}
        process = self.start(["/usr/libexec/gnome-session-binary", "--builtin", "--disable-acceleration-check",
                              "--session=tests"], log_name="gnome-session.log", env=env)
        # Without a session manager the list prints nothing at all.
        wait_until(lambda: "No inhibitors" in self.run(["gnome-session-inhibit", "--list"]).stdout, timeout=30,
                   step=0.2, what="gnome-session on the bus")
        return process

    def _displays(self):
        assert self.mutter.poll() is None, self.mutter.log_path.read_text()
        log = self.mutter.log_path.read_text()
        x_display = re.search(r"Using public X11 display (:\d+)", log)
        wayland_display = re.search(r"Using Wayland display name '([^']+)'", log)
        return (x_display.group(1), wayland_display.group(1)) if x_display and wayland_display else None

    def _display_config(self):
        """mutter's DisplayConfig, its state's serial, each monitor's current mode (or when it is off its
        preferred one) as (id, width) by connector, and its logical monitors."""
        bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        config = dbus.Interface(bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
                                "org.gnome.Mutter.DisplayConfig")
        serial, monitors, logical_monitors, _properties = config.GetCurrentState()
        modes = {}
        for spec, monitor_modes, _props in monitors:
            chosen = [m for m in monitor_modes if m[6].get("is-current")] or \
                [m for m in monitor_modes if m[6].get("is-preferred")] or list(monitor_modes)
            modes[str(spec[0])] = (str(chosen[0][0]), int(chosen[0][1]))
        return config, serial, modes, logical_monitors

    @staticmethod
    def _apply(config, serial, layout):
        config.ApplyMonitorsConfig(serial, dbus.UInt32(1), layout, {}, signature="uua(iiduba(ssa{sv}))a{sv}")

    def switch_monitor(self, connector, on):
        """Switches one of mutter's monitors off, or on again right of the others, through its
        DisplayConfig, as the monitor's cable would: Xwayland removes its output, and gives it the next
        number when it comes back."""
        config, serial, modes, logical_monitors = self._display_config()
        layout = []
        for x, y, scale, transform, primary, specs, _props in logical_monitors:
            connectors = [str(spec[0]) for spec in specs]
            if connector not in connectors:
                layout.append((x, y, scale, transform, primary, [(c, modes[c][0], {}) for c in connectors]))
        if on:
            right = max((x + modes[str(specs[0][0])][1] for x, _y, _s, _t, _p, specs, _props in logical_monitors),
                        default=0)
            layout.append((right, 0, 1.0, 0, not layout, [(connector, modes[connector][0], {})]))
        self._apply(config, serial, layout)

    def mirror_monitors(self):
        """Mirrors all of mutter's monitors, as a laptop with a projector in mirror mode: one logical monitor
        at 0,0 holds every connector, and Xwayland lists an output for each at that place."""
        self.place_monitors({connector: (0, 0) for connector in self._display_config()[2]})

    def place_monitors(self, corners):
        """Lays mutter's monitors out through its DisplayConfig, as a user does in the display settings:
        `corners` gives each connector's top-left corner; connectors with one corner mirror each other,
        and the monitor at 0,0 is the primary one."""
        config, serial, modes, _logical_monitors = self._display_config()
        at = {}
        for connector, corner in sorted(corners.items()):
            at.setdefault(corner, []).append((connector, modes[connector][0], {}))
        self._apply(config, serial, [(x, y, 1.0, 0, (x, y) == (0, 0), connectors)
                                     for (x, y), connectors in sorted(at.items())])

    def nest_weston(self):
        """Starts weston in this session, as a window of GNOME (its Wayland backend), with an Xwayland of its
        own, and points `env` at weston's displays: the programs and X tools started after run on weston's
        Xwayland, with GNOME's session bus still theirs."""
        if not shutil.which("weston"):
            pytest.skip("weston is not installed")
        weston = self.start(["weston", "--backend=wayland-backend.so", "--use-pixman", "--xwayland", "--no-config",
                             "--socket=wayland-nested", "--width=1920", "--height=1080"], log_name="weston.log")

        def x_display():
            assert weston.poll() is None, weston.log_path.read_text()
            found = re.search(r"xserver listening on display (:\d+)", weston.log_path.read_text())
            return found and found.group(1)
        display = wait_until(x_display, timeout=30, what="weston's Xwayland")
        self.env = {k: v for k, v in self.env.items() if k != "XAUTHORITY"}  # weston's Xwayland asks none
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY="wayland-nested")
        # Xwayland starts with its first client; weston's window manager for X is ready once it names itself.
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]).stdout,
                   timeout=30, step=0.2, what="weston's window manager for X")

    def _input(self):
        """A session of mutter's remote-desktop interface: input that mutter takes as a user's own, where
        xdotool's stays inside Xwayland and mutter never sees it."""
        if not self._remote:
            bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
            remote = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
            path = remote.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
            self._remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                          "org.gnome.Mutter.RemoteDesktop.Session")
            self._remote.Start()
        return self._remote

    def move_pointer(self, dx=10, dy=10):
        """Moves the pointer through mutter itself, as a user's mouse does."""
        self._input().NotifyPointerMotionRelative(dbus.Double(dx), dbus.Double(dy))

    def click(self):
        """Clicks the left button where the pointer is, through mutter itself."""
        for pressed in (True, False):
            self._input().NotifyPointerButton(dbus.Int32(BTN_LEFT), pressed)

    def click_until(self, shows, what):
        """Clicks where the pointer is until `shows()` is true, within 30 s, as a user clicks again. X
        calls a window viewable once mutter maps it, but mutter shows it only with Xwayland's first
        frame of it, measured 2.5 to 3.8 s later on a loaded machine; a click before that lands below it."""
        last_click = [-CLICK_AGAIN]

        def clicked():
            if shows():
                return True
            if time.monotonic() - last_click[0] >= CLICK_AGAIN:
                self.click()
                last_click[0] = time.monotonic()
            return False
        wait_until(clicked, timeout=30, what=what)

    def keys(self, keysyms, pressed):
        """Presses (or releases, in the reverse order) keys given as X keysyms through mutter itself, as a
        user's keyboard does."""
        for keysym in (keysyms if pressed else reversed(keysyms)):
            self._input().NotifyKeyboardKeysym(dbus.UInt32(keysym), pressed)


def first_line(log_path):
    """The first line a bus prints (its address), once whole; its warnings follow in the same log."""
    line, newline, _rest = log_path.read_text().partition("\n")
    return line if newline else None


@pytest.fixture
def mutter_session(request):
    """A MutterSession; a test names the stand-ins to start before mutter with
    @pytest.mark.parametrize("mutter_session", [("fake_gnome_session.py",)], indirect=True), or
    "gnome-session" for GNOME's own session manager."""
    services = getattr(request, "param", ())
    with desktop_in_folder("vt-mutter-", lambda folder: MutterSession(folder, services=services)) as session:
        yield session


@pytest.fixture
def mutter_two_monitors():
    """A MutterSession with two 1920x1080 virtual monitors, side by side."""
    two = ("1920x1080", "1920x1080")
    with desktop_in_folder("vt-mutter-", lambda folder: MutterSession(folder, monitors=two)) as session:
        yield session


@pytest.fixture
def webdriver_on():
    """webdriver_on(session)(binary, args): the program under WebKitWebDriver in that session."""
    drivers = []

    def on(session):
        driver = WebDriver(session)
        drivers.append(driver)
        return driver.session
    yield on
    for driver in drivers:
        driver.close()
