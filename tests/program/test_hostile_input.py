"""The real program against another local account (uid 65534, through setpriv) and hostile files and
messages: it starts, takes later launches, quits and stays small whatever they do."""
import os
import socket
import stat
import subprocess
import tempfile
import threading
from pathlib import Path

import pytest

from conftest import program, wait_until
from shell_program import (Tray, config_dir, minimise, read_settings, start_helper, start_program,
                           visible_windows, wait_exit)

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as a second account")

# Takes the name the program's hand-over once had (an abstract socket anyone can bind) and fills its
# queue, and tries the user's runtime folder: prints what it could do there.
SQUATTER = r"""
import socket, sys, time
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind("\0" + sys.argv[1])
listener.listen(0)
held = []
for _ in range(8):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect("\0" + sys.argv[1])
    except BlockingIOError:
        pass
    held.append(s)
try:
    socket.socket(socket.AF_UNIX, socket.SOCK_STREAM).bind(sys.argv[2])
    print("BOUND", flush=True)
except OSError:
    print("REFUSED", flush=True)
time.sleep(600)
"""

# Opens the folder and holds a lock on it for as long as it runs.
LOCKER = r"""
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("LOCKED", flush=True)
time.sleep(600)
"""


def as_nobody(desktop, script, *args, log_name):
    process = desktop.start([*NOBODY, "/usr/bin/python3", "-c", script, *args], log_name=log_name,
                            env={"PATH": "/usr/bin:/bin"})
    wait_until(lambda: process.log_path.read_text().strip() or process.poll() is not None,
               what="the other account's program")
    return process


def shared_folder(mode=0o755):
    """A folder the other account can reach (the desktop's own folders are closed to it)."""
    folder = Path(tempfile.mkdtemp(prefix="vt-shared-"))
    folder.chmod(mode)
    return folder


def quit_from_tray(desktop, process):
    tray = Tray(desktop, process.pid)
    wait_until(lambda: tray.layout() or None, what="the menu")
    tray.click("Quit")
    assert wait_exit(process, timeout=10) == 0, process.log_path.read_text()


def launch_again(desktop, env=None):
    """A second launch's exit status and what it printed; the timeout only guards against the old endless
    wait."""
    done = subprocess.run([program("vellumtide")], env=env or desktop.env, capture_output=True, text=True,
                          timeout=30)
    return done.returncode, done.stderr


def peak_memory_mib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    raise AssertionError("no VmHWM")


def test_another_account_cannot_take_or_block_the_hand_over(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    runtime = Path(desktop.env["XDG_RUNTIME_DIR"])
    socket_path = runtime / f"com.vellumtide.desktop-{desktop.display}.socket"
    old_name = f"com.vellumtide.desktop-{os.getuid()}-{desktop.display}"
    squatter = as_nobody(desktop, SQUATTER, old_name, str(socket_path), log_name="squatter.log")
    assert squatter.log_path.read_text().strip() == "REFUSED"

    process = start_program(desktop)
    wait_until(lambda: visible_windows(desktop), what="the main window")
    assert stat.S_ISSOCK(socket_path.stat().st_mode)
    minimise(desktop, *visible_windows(desktop))

    code, _ = launch_again(desktop)
    assert code == 0
    wait_until(lambda: visible_windows(desktop), what="the window the second launch asked for")
    quit_from_tray(desktop, process)
    assert not socket_path.exists()


def test_a_stand_in_runtime_folder_planted_by_another_account_is_not_trusted(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    tmp = shared_folder(0o1777)  # a temporary folder shared by everyone, as /tmp is
    planted = tmp / f"vellumtide-{os.getuid()}"
    subprocess.run([*NOBODY, "mkdir", "-m", "0777", str(planted)], check=True)
    env = {**{k: v for k, v in desktop.env.items() if k != "XDG_RUNTIME_DIR"}, "TMPDIR": str(tmp)}
    try:
        process = start_program(desktop, env=env)
        assert "no private runtime folder" in process.log_path.read_text()
        assert list(planted.iterdir()) == []  # nothing of ours went into the other account's folder
        quit_from_tray(desktop, process)
    finally:
        subprocess.run(["rm", "-rf", str(tmp)], check=False)


def test_pipes_and_endless_files_in_place_of_the_files(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    folder = config_dir(desktop)
    folder.mkdir(parents=True)
    os.mkfifo(folder / "settings.json")
    (folder / "account.json").symlink_to("/dev/zero")

    process = start_program(desktop)
    wait_until(lambda: visible_windows(desktop), what="the main window")
    assert peak_memory_mib(process.pid) < 400
    quit_from_tray(desktop, process)

    assert stat.S_ISFIFO((folder / "settings.json.bad").lstat().st_mode)  # set aside like any unreadable file
    assert read_settings(desktop)["general"]["lang"] == "auto"
    assert (folder / "account.json").is_symlink()  # never signed in, so never written


def test_an_open_folder_is_closed_and_a_lock_on_it_does_not_hold_up_quit(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    shared = shared_folder()
    folder = shared / "com.vellumtide.desktop"
    folder.mkdir(mode=0o777)
    folder.chmod(0o777)
    locker = as_nobody(desktop, LOCKER, str(folder), log_name="locker.log")
    assert locker.log_path.read_text().strip() == "LOCKED"
    env = {**desktop.env, "XDG_CONFIG_HOME": str(shared)}
    try:
        process = start_program(desktop, env=env)
        tray = Tray(desktop, process.pid)
        wait_until(lambda: tray.layout() or None, what="the menu")
        assert stat.S_IMODE(folder.stat().st_mode) == 0o700
        tray.click("Mini clock")  # an action that saves at once
        quit_from_tray(desktop, process)
        assert "now closed to them (0700)" in process.log_path.read_text()
        assert (folder / "settings.json").is_file()
        assert [p.name for p in folder.iterdir()] == ["settings.json"]
    finally:
        subprocess.run(["rm", "-rf", str(shared)], check=False)


def test_a_folder_of_another_account_is_not_used(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    shared = shared_folder(0o1777)
    theirs = shared / "com.vellumtide.desktop"
    subprocess.run([*NOBODY, "mkdir", "-m", "0777", str(theirs)], check=True)
    tmp = Path(tempfile.mkdtemp(prefix="vt-tmp-"))
    env = {**desktop.env, "XDG_CONFIG_HOME": str(shared), "TMPDIR": str(tmp)}
    try:
        process = start_program(desktop, env=env)
        quit_from_tray(desktop, process)
        own = tmp / f"vellumtide-{os.getuid()}"
        assert f"belongs to another user; using {own}" in process.log_path.read_text()
        assert (own / "settings.json").is_file()
        assert list(theirs.iterdir()) == []
    finally:
        subprocess.run(["rm", "-rf", str(shared), str(tmp)], check=False)


def trickle(path, stop, connected):
    """A peer of the same user that sends one byte every 1.5 s and never finishes its message; dropped,
    it comes back. Each connection adds one to `connected`."""
    while not stop.is_set():
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            try:
                peer.connect(str(path))
                connected.append(1)
                while True:
                    peer.send(b"[")
                    if stop.wait(1.5):
                        return
            except OSError:
                pass


def test_a_trickling_peer_does_not_hold_up_a_second_launch(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    process = start_program(desktop)
    wait_until(lambda: visible_windows(desktop), what="the main window")
    minimise(desktop, *visible_windows(desktop))

    stop = threading.Event()
    path = Path(desktop.env["XDG_RUNTIME_DIR"]) / f"com.vellumtide.desktop-{desktop.display}.socket"
    connected = []
    peers = [threading.Thread(target=trickle, args=(path, stop, connected)) for _ in range(3)]
    try:
        for peer in peers:
            peer.start()
        wait_until(lambda: len(connected) >= 3, what="the peers to connect")
        code, said = launch_again(desktop)
        assert code == 0
        # Held up past its hand-over deadline, a launch says so and ends without being taken. The deadline
        # starts once the launch runs, so a slow machine does not trip it.
        assert "did not take this launch's request in time" not in said, said
        wait_until(lambda: visible_windows(desktop), what="the window the second launch asked for")
    finally:
        stop.set()
        for peer in peers:
            peer.join()
    quit_from_tray(desktop, process)


INVOKE_DEEP = """
    function deep(levels) {
        let value = {};
        for (let i = 0; i < levels; i++) value = {a: value};
        return value;
    }
    const [name, args] = arguments[0];
    try { return {ok: await VTN.invoke(name, typeof args === 'number' ? deep(args) : {...args, ignored: deep(8500)})}; }
    catch (e) { return {error: String(e)}; }"""


def test_a_deeply_nested_command_is_refused_with_an_error(desktop, webdriver):
    start_helper(desktop, "fake_sni_watcher.py")
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    refused = {"error": "malformed message: nested deeper than 128 levels"}
    calls = [
        ["get_all", 8500],
        ["no_such_command", 8500],
        ["set_settings", {"settings": {}}],  # deep in a member nobody reads
        ["act", 129],
    ]
    for call in calls:
        assert session.execute_script(INVOKE_DEEP, call) == refused, call
    # Nesting within the bound is read as usual, and the program is still there to answer.
    assert session.execute_script(INVOKE_DEEP, ["no_such_command", 100]) == {"error": "Command no_such_command not found"}
    assert "ok" in session.execute_script(INVOKE_DEEP, ["get_all", 0])
