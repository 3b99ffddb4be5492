"""Shared fixtures for whole-program tests.

Each test gets its own private desktop (Xvfb, openbox, a session bus, temporary HOME and XDG folders) from
tests/harness/desktop-env.sh, and may drive the program's real webviews through WebKitWebDriver. Everything
started here is ended by its PID.

Screenshots: take them of the desktop (Desktop.screenshot), which shows what a user sees. WebDriver's own
screenshot command never answers while the views draw without GPU compositing, as the program does.

    def test_something(desktop, webdriver):
        session = webdriver(program("vt-platform-host"), ["--automation"])
        session.navigate("vellumtide://app/host/bridge.html")
        assert session.execute("return await VTN.invoke('echo', {a: 1})")["args"] == {"a": 1}
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
HARNESS = ROOT / "tests" / "harness" / "desktop-env.sh"
OUT = ROOT / "tests" / "out"


def build_dir():
    """The build folder holding the programs; VT_BUILD_DIR overrides the default build/."""
    return Path(os.environ.get("VT_BUILD_DIR", ROOT / "build"))


def program(name):
    """Absolute path of a built program: "vellumtide" or a test program such as "vt-platform-host"."""
    for candidate in (build_dir() / "native" / name, build_dir() / "native" / "tests" / "platform" / name):
        if candidate.exists():
            return str(candidate)
    pytest.skip(f"{name} is not built in {build_dir()}")


def wait_until(check, timeout=10.0, step=0.05, what="condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    """A private X display with a window manager and a session bus."""

    def __init__(self, folder, size="1920x1080"):
        self.folder = Path(folder)
        subprocess.run(["bash", str(HARNESS), "start", str(self.folder), size], check=True, capture_output=True)
        dump = subprocess.run(["bash", "-c", 'source "$1" && env -0', "-", str(self.folder / "env.sh")],
                              check=True, capture_output=True).stdout
        self.env = dict(item.split("=", 1) for item in dump.decode().split("\0") if "=" in item)
        self.processes = []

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
        return subprocess.run(args, env=self.env, capture_output=True, text=True, **kwargs)

    def screenshot(self, name):
        """Saves the whole screen as tests/out/<name>.png and returns the path."""
        OUT.mkdir(parents=True, exist_ok=True)
        path = OUT / f"{name}.png"
        self.run(["/usr/bin/import", "-window", "root", str(path)], check=True)
        return path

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
        subprocess.run(["bash", str(HARNESS), "stop", str(self.folder)], check=False)


@pytest.fixture
def desktop():
    folder = tempfile.mkdtemp(prefix="vt-desktop-")
    d = Desktop(folder)
    try:
        yield d
    finally:
        d.close()
        shutil.rmtree(folder, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.status, self.error, self.message = status, error, message


class Session:
    """One WebDriver session on the program's webviews (W3C protocol over plain HTTP)."""

    def __init__(self, driver, session_id):
        self.driver, self.id = driver, session_id

    def call(self, method, path, body=None, timeout=30):
        return self.driver.request(method, f"/session/{self.id}{path}", body, timeout)

    def navigate(self, url):
        return self.call("POST", "/url", {"url": url})

    def url(self):
        return self.call("GET", "/url")

    def execute(self, script, *args):
        """Runs `script` as an async function body in the page; its returned value (awaited) comes back."""
        return self.call("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      "(async () => {" + script + "})().then(done, e => done({__error: String(e)}));",
            "args": list(args)})

    def find(self, css):
        element = self.call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(element.values()))

    def text(self, css):
        return self.call("GET", f"/element/{self.find(css)}/text")

    def close(self):
        try:
            self.driver.request("DELETE", f"/session/{self.id}", timeout=10)
        except (WebDriverError, OSError):
            pass  # the program may already be gone: "no such window"


class WebDriver:
    """WebKitWebDriver running on a desktop; sessions start the program with --automation themselves."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.port = free_port()
        self.process = desktop.start(["WebKitWebDriver", f"--port={self.port}"], log_name="webdriver.log")
        wait_until(self._ready, what="WebKitWebDriver")
        self.sessions = []

    def _ready(self):
        try:
            self.request("GET", "/status", timeout=1)
            return True
        except (OSError, WebDriverError):
            return False

    def request(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as reply:
                return json.loads(reply.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise WebDriverError(e.code, value.get("error"), value.get("message")) from None

    def session(self, binary, args=(), page_load_ms=15000, automation=True, start_timeout=60):
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": binary, "args": (["--automation"] if automation else []) + list(args)}}}}
        value = self.request("POST", "/session", caps, timeout=start_timeout)
        session = Session(self, value["sessionId"])
        # A navigation the program refuses would otherwise hang until the 300 s default; 15 s leave a busy
        # machine time for a first load (the web process starting, the main window's scripts).
        session.call("POST", "/timeouts", {"pageLoad": page_load_ms, "script": 10000})
        self.sessions.append(session)
        return session

    def close(self):
        for session in self.sessions:
            session.close()


@pytest.fixture
def webdriver(desktop):
    """A factory: webdriver(binary, args) starts the program under WebDriver and returns a Session."""
    driver = None

    def start(binary, args=(), **options):
        nonlocal driver
        driver = driver or WebDriver(desktop)
        return driver.session(binary, args, **options)

    yield start
    if driver:
        driver.close()
