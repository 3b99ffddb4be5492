"""Shared fixtures for whole-program tests.

Each test gets its own private desktop (Xvfb, openbox, a session bus, temporary HOME and XDG folders) from
tests/harness/desktop-env.sh, and may drive the program's real webviews with Selenium through WebKitWebDriver.
Everything started here is ended by its PID. docs/testing.md says how to write such a test.

Screenshots: take them of the desktop (Desktop.screenshot), which shows what a user sees. WebDriver's own
screenshot command never answers while the views draw without GPU compositing, as the program does.

    def test_something(desktop, webdriver):
        driver = webdriver(program("vt-platform-host"))
        driver.get("vellumtide://app/host/bridge.html")
        assert driver.execute_script("return await VTN.invoke('echo', {a: 1})")["args"] == {"a": 1}
"""
import contextlib
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
import urllib3
from selenium.common.exceptions import WebDriverException
from selenium.webdriver import Remote
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options

ROOT = Path(__file__).resolve().parents[2]
HARNESS = ROOT / "tests" / "harness" / "desktop-env.sh"
OUT = ROOT / "tests" / "out"


def pytest_configure(config):
    config.addinivalue_line("markers", "serial: uses something the machine has once (such as a fixed display "
                                       "number); the test command runs these one at a time, after the rest")


def pytest_collection_modifyitems(items):
    # The Xorg server of two_monitors takes a display number found by scanning, which two at once could race for.
    for item in items:
        if {"two_monitors", "mirrored_monitors"} & set(getattr(item, "fixturenames", ())):
            item.add_marker(pytest.mark.serial)


def build_dir():
    """The build folder holding the programs; VT_BUILD_DIR overrides the default build/."""
    return Path(os.environ.get("VT_BUILD_DIR", ROOT / "build"))


def app_build_dir():
    """The build users run and install (scripts/build.sh app, no test hooks); VT_APP_BUILD_DIR overrides."""
    return Path(os.environ.get("VT_APP_BUILD_DIR", ROOT / "build-app"))


def program(name):
    """Absolute path of a built program: "vellumtide" or a test program such as "vt-platform-host"."""
    for candidate in (build_dir() / "native" / name, build_dir() / "native" / "tests" / "platform" / name):
        if candidate.exists():
            return str(candidate)
    pytest.skip(f"{name} is not built in {build_dir()}")


def wait_until(check, timeout=10.0, step=0.05, what="condition"):
    """Polls `check` until it returns something true, and returns that. `what` names the wait in the
    failure; a callable is asked at the failure, so it can tell what the last look saw."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what() if callable(what) else what}")


# A program just started draws its first page seconds after its window maps, and far later on a loaded
# machine: the mini clock under sway, on two cores that three other test runs shared, drew 22 to 43 s
# after it mapped (6 s alone, on all eight).
FIRST_DRAW_DEADLINE = 90
COMMAND_DEADLINE = 60  # seconds: generous for a loaded machine, yet a hang still ends the test


def run_command(args, timeout=None, check=False, capture_output=False, **kwargs):
    """subprocess.run for the commands the tests run, with a deadline: an X tool reading a window that
    went away meanwhile, or a server that stopped answering, fails the test by name instead of holding
    it up for good. The command runs in a process group of its own, which the deadline ends whole (a
    shell's pipeline with it)."""
    timeout = timeout or COMMAND_DEADLINE
    if capture_output:
        kwargs.update(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with subprocess.Popen(args, start_new_session=True, **kwargs) as process:
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            raise AssertionError(f"{' '.join(map(str, args))} did not finish within {timeout} s") from None
    done = subprocess.CompletedProcess(args, process.returncode, stdout, stderr)
    if check:
        done.check_returncode()
    return done


def process_runs(pid):
    """Whether `pid` names a running process (an ended one not yet reaped counts as gone)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


class Desktop:
    """A private X display with a window manager (openbox, fluxbox or icewm) and a session bus."""

    kept_number = None  # the number of an ended display held from others (end_display)
    kept_socket = None  # the socket that holds its name

    def __init__(self, folder, size="1920x1080", wm="openbox"):
        self.folder = Path(folder)
        self.size = size
        self.wm = wm
        self.processes = []
        self._open_session()

    def _open_session(self):
        # The harness gives the X server and the window manager 30 s each.
        run_command(["bash", str(HARNESS), "start", str(self.folder), self.size, self.wm], check=True,
                    capture_output=True, timeout=2 * COMMAND_DEADLINE)
        dump = run_command(["bash", "-c", 'source "$1" && env -0', "-", str(self.folder / "env.sh")],
                           check=True, capture_output=True).stdout
        self.env = dict(item.split("=", 1) for item in dump.decode().split("\0") if "=" in item)

    def log_in_again(self):
        """The same user's next session: the display, window manager and session bus of this one end
        (what is left of them) and start afresh, with the same home and XDG folders. Services on the
        old bus are gone with it; the display's number may differ."""
        run_command(["bash", str(HARNESS), "stop", str(self.folder)], check=True, capture_output=True)
        self._let_go_of_the_kept_number()
        self._open_session()

    def _let_go_of_the_kept_number(self):
        if self.kept_number is not None:
            self.kept_socket.close()
            for left in (f"/tmp/.X{self.kept_number}-lock", f"/tmp/.X11-unix/X{self.kept_number}"):
                Path(left).unlink(missing_ok=True)
        self.kept_number = None

    @property
    def display(self):
        return self.env["DISPLAY"]

    def start(self, args, log_name="program.log", env=None, **kwargs):
        """Starts a program on this desktop; it is ended (by PID) when the desktop goes."""
        log = open(self.folder / log_name, "wb")
        process = subprocess.Popen(args, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        log.close()  # the child keeps its own copy
        process.log_path = self.folder / log_name
        self.processes.append(process)
        return process

    def run(self, args, **kwargs):
        return run_command(args, env=self.env, capture_output=True, text=True, **kwargs)

    def screenshot(self, name, window="root"):
        """Saves the whole screen (or one window) as tests/out/<name>.png and returns the path."""
        OUT.mkdir(parents=True, exist_ok=True)
        path = OUT / f"{name}.png"
        self.run(["/usr/bin/import", "-window", window, str(path)], check=True)
        return path

    def end_display(self, keep_number=False):
        """Ends the X server alone, as a session whose server goes first does (xinit when the window
        manager exits, a display manager at logout): its clients get no signal. The window manager ends
        with it; both are forgotten once gone, so the end of the desktop never signals a reused PID.
        With `keep_number` the server is killed and this process takes its abstract socket's name, so that
        a desktop a parallel test starts meanwhile does not take the number (Xvfb -displayfd picks the first
        number whose socket it can make, whatever lock file is left), where a program of this session would
        connect again and find a display; log_in_again lets it go."""
        number = self.display.lstrip(":")
        for name in ("xvfb", "wm"):
            pid_file = self.folder / f"{name}.pid"
            pid = int(pid_file.read_text().split()[0])
            if name == "xvfb":
                os.kill(pid, signal.SIGKILL if keep_number else signal.SIGTERM)
            wait_until(lambda: not process_runs(pid), timeout=15, what=f"{name} to end")
            pid_file.unlink()
            if name == "xvfb" and keep_number:
                self.kept_number = number
                self.kept_socket = wait_until(lambda: self._socket_named(f"\0/tmp/.X11-unix/X{number}"),
                                              timeout=15, step=0.001, what="the ended display's socket name")

    @staticmethod
    def _socket_named(name):
        """A unix socket bound to NAME that takes no connection; none while another holds the name."""
        held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            held.bind(name)
            return held
        except OSError:
            held.close()
            return None

    def stop_process(self, process, timeout=5):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def close(self):
        for process in reversed(self.processes):
            try:
                self.stop_process(process)
            except ProcessLookupError:
                pass
        run_command(["bash", str(HARNESS), "stop", str(self.folder)])
        self._let_go_of_the_kept_number()


@contextlib.contextmanager
def desktop_in_folder(prefix, make):
    """The desktop `make(folder)` starts in a temporary folder of its own; whatever it started, also
    by a start that failed half-way, ends with it, and the folder goes."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        made = make(folder)
        try:
            yield made
        finally:
            made.close()
    finally:
        run_command(["bash", str(HARNESS), "stop", folder])
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def desktop(request):
    """Openbox, or the window manager a test names:
    @pytest.mark.parametrize("desktop", ["fluxbox", "icewm"], indirect=True)."""
    wm = getattr(request, "param", "openbox")
    with desktop_in_folder("vt-desktop-", lambda folder: Desktop(folder, wm=wm)) as desktop:
        yield desktop


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class _Connection(RemoteConnection):
    """Selenium's connection with a time limit of its own (a session the program never lets in would
    otherwise keep the test waiting with no end), reporting a driver that stops answering, or a program
    that ends in the middle of a command, as Selenium's own WebDriverException."""

    def __init__(self, url, timeout):
        self._limit = timeout
        super().__init__(url, keep_alive=True)

    def get_timeout(self):
        return self._limit

    def _request(self, method, url, body=None):
        try:
            return super()._request(method, url, body)
        except urllib3.exceptions.HTTPError as e:
            raise WebDriverException(f"no answer from WebKitWebDriver: {e}") from None


def program_options(binary, args):
    """Capabilities that start `binary args` under WebKitWebDriver. Selenium's defaults also name the
    MiniBrowser with a version and a platform, which the driver cannot match with another program."""
    options = Options()
    options.binary_location = binary
    for arg in args:
        options.add_argument(arg)
    for key in ("browserName", "version", "platform"):
        options._caps.pop(key, None)
    return options


def end_session(driver):
    """Ends a session; the program may already be gone ("no such window") or going."""
    try:
        driver.quit()
    except WebDriverException:
        pass


class WebDriver:
    """WebKitWebDriver running on a desktop; each session starts the program itself (with --automation)
    and is a Selenium driver on the program's webviews."""

    def __init__(self, desktop):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.process = desktop.start(["WebKitWebDriver", f"--port={self.port}"], log_name="webdriver.log")
        wait_until(self._ready, what="WebKitWebDriver")
        self.sessions = []

    def _ready(self):
        # Another test's driver may have taken the port in the meantime: ours then ends, and the port
        # answering is not ours.
        assert self.process.poll() is None, self.process.log_path.read_text()
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def session(self, binary, args=(), automation=True, start_timeout=60):
        options = program_options(binary, (["--automation"] if automation else []) + list(args))
        driver = Remote(command_executor=_Connection(self.url, start_timeout), options=options)
        # A first load starts a web process and runs the page's scripts, 3-5 s of CPU time: on two loaded
        # cores it took up to 25 s, mostly waiting for a CPU. Still well short of the 300 s default: a
        # navigation the program refuses never finishes and waits for this limit.
        driver.set_page_load_timeout(60)
        driver.set_script_timeout(30)
        self.sessions.append(driver)
        return driver

    def close(self):
        for driver in self.sessions:
            end_session(driver)


@pytest.fixture
def webdriver(desktop):
    """A factory: webdriver(binary, args) starts the program under WebKitWebDriver and returns its
    Selenium driver."""
    driver = None

    def start(binary, args=(), **options):
        nonlocal driver
        driver = driver or WebDriver(desktop)
        return driver.session(binary, args, **options)

    yield start
    if driver:
        driver.close()
