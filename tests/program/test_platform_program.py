"""The test host as a user meets it: storage across restarts, single instance, its windows on the desktop."""
import os
import signal
import subprocess
from pathlib import Path

from selenium.common.exceptions import WebDriverException

from conftest import end_session, program, wait_until

PAGE = "vellumtide://app/host/bridge.html"


def instance_is_running(desktop, name):
    """Whether a program listens on the single-instance socket (in its runtime folder, listed in
    /proc/net/unix)."""
    socket_path = Path(desktop.env["XDG_RUNTIME_DIR"]) / f"{name}-{desktop.display}.socket"
    with open("/proc/net/unix") as table:
        return f" {socket_path}\n" in table.read()


def quit_program(desktop, session, name="vt-platform-host"):
    try:
        session.execute_script("VTN.invoke('quit'); return true")
    except WebDriverException:
        pass  # the program may end before it answers
    wait_until(lambda: not instance_is_running(desktop, name), what="the program to end")
    end_session(session)


def test_local_storage_and_indexeddb_survive_a_restart(desktop, webdriver):
    first = webdriver(program("vt-platform-host"))
    first.get(PAGE)
    first.execute_script("""
        localStorage.setItem('vtd-theme', 'dark');
        const db = await new Promise((ok, fail) => {
            const open = indexedDB.open('vt-test', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('kv');
            open.onsuccess = () => ok(open.result);
            open.onerror = () => fail(open.error);
        });
        await new Promise(ok => {
            const tx = db.transaction('kv', 'readwrite');
            tx.objectStore('kv').put('kept', 'key');
            tx.oncomplete = ok;
        });
        db.close();
        return true""")
    quit_program(desktop, first)

    second = webdriver(program("vt-platform-host"))
    second.get(PAGE)
    kept = second.execute_script("""
        const db = await new Promise(ok => { const open = indexedDB.open('vt-test', 1);
                                              open.onsuccess = () => ok(open.result); });
        const value = await new Promise(ok => {
            const get = db.transaction('kv').objectStore('kv').get('key');
            get.onsuccess = () => ok(get.result);
        });
        return {theme: localStorage.getItem('vtd-theme'), value};""")
    assert kept == {"theme": "dark", "value": "kept"}
    assert (desktop.folder / "data" / "com.vellumtide.desktop").is_dir()


def start_host(desktop, name, env=None):
    process = desktop.start([program("vt-platform-host"), f"--instance={name}"], log_name=f"{name}.log",
                            **({"env": env} if env else {}))
    wait_until(lambda: "ready" in process.log_path.read_text(), what="the host to start")
    return process


def launch_again(desktop, name, *args, env=None):
    return subprocess.run([program("vt-platform-host"), f"--instance={name}", *args], env=env or desktop.env,
                          capture_output=True, text=True, timeout=20)


def test_second_launch_hands_over_its_arguments_and_exits_0(desktop):
    first = start_host(desktop, "vt-handover")
    second = launch_again(desktop, "vt-handover", "--autostart", "ünï")
    assert second.returncode == 0 and second.stdout.strip() == "handed over"
    wait_until(lambda: "second launch:" in first.log_path.read_text(), what="the hand-over")
    assert "--autostart ünï" in first.log_path.read_text()
    assert first.poll() is None


def test_hand_over_needs_no_session_bus(desktop):
    env = {k: v for k, v in desktop.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    start_host(desktop, "vt-nobus", env=env)
    assert launch_again(desktop, "vt-nobus", env=env).returncode == 0


def test_a_crashed_first_instance_leaves_nothing_in_the_way(desktop):
    crashed = start_host(desktop, "vt-crash")
    os.killpg(crashed.pid, signal.SIGKILL)
    crashed.wait()
    start_host(desktop, "vt-crash")  # takes over as the running program
    assert launch_again(desktop, "vt-crash").stdout.strip() == "handed over"
