"""The settings and account files as a user meets them: the program started over a broken or a
missing configuration, used and quit from its tray, and the files it leaves behind."""
import json
import stat
import subprocess

from selenium.common.exceptions import WebDriverException

from conftest import ROOT, program, wait_until
from shell_program import Tray, config_dir, start_helper, start_program, wait_exit, write_settings
from test_feeds_program import notifications, program_pid

DEFAULT_FILE = (ROOT / "native" / "tests" / "state" / "fixtures" / "default_settings.json").read_bytes()


def quit_from_tray(desktop, process):
    tray = Tray(desktop, process.pid)
    wait_until(lambda: tray.layout() or None, what="the menu")
    tray.click("Quit")
    assert wait_exit(process) == 0


def test_first_run_creates_a_private_folder_with_the_default_file(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    folder = config_dir(desktop)
    assert not folder.exists()
    process = start_program(desktop)
    quit_from_tray(desktop, process)
    assert (folder / "settings.json").read_bytes() == DEFAULT_FILE
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700
    assert sorted(p.name for p in folder.iterdir()) == ["settings.json"]


def test_a_broken_settings_file_is_kept_aside_and_the_account_is_read(desktop):
    start_helper(desktop, "fake_sni_watcher.py")
    folder = config_dir(desktop)
    folder.mkdir(parents=True)
    broken = b'{"general": {"lang": "ko"}, "timers": {"pomo_work": 25.0}}'
    (folder / "settings.json").write_bytes(broken)
    (folder / "account.json").write_text(json.dumps({"token": "t0k", "email": "kim@example.com"}))

    process = start_program(desktop)
    tray = Tray(desktop, process.pid)
    # The whole file falls back to the defaults: the menu is not in Korean.
    labels = [e.get("label") for e in wait_until(lambda: tray.layout() or None, what="the menu")]
    assert "Open Vellumtide" in labels
    assert (folder / "settings.json").read_bytes() == broken  # nothing is written at start
    quit_from_tray(desktop, process)

    assert (folder / "settings.json.bad").read_bytes() == broken
    assert (folder / "settings.json").read_bytes() == DEFAULT_FILE
    assert not (folder / "settings.json.tmp").exists()
    assert json.loads((folder / "account.json").read_text()) == {"token": "t0k", "email": "kim@example.com"}


def test_a_save_that_fails_is_told_once_with_its_cause_and_tried_again_until_written(desktop, webdriver):
    """A file-size limit, as a full disk or a read-only folder: "settings.json" stays whole, the change
    stays in force, the user learns why once, and the autosave tries again each minute until the file
    is written, with no further change to bring it."""
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    write_settings(desktop, {"general": {"lang": "en"}})
    folder = config_dir(desktop)
    written = (folder / "settings.json").read_bytes()
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    pid = wait_until(lambda: program_pid(desktop), what="the program's tray item")

    def limit_file_size(limit):  # the program alone, not the web processes it started
        subprocess.run(["prlimit", f"--pid={pid}", f"--fsize={limit}:unlimited"], check=True)

    # No answer is awaited: the limit also breaks the program's messages to its pages now and then (a full
    # disk does not); the file written in the end shows the change was applied.
    settings = session.execute_script("return (await VTN.invoke('get_all')).settings")
    settings["timers"]["timer_min"] = 7
    limit_file_size(1000)  # the file's text is larger
    session.execute_script("""
        VTN.invoke('set_settings', {settings: arguments[0]});
        return 1;""", settings)
    (note,) = wait_until(lambda: notifications(daemon), what="the notification")
    assert (note["summary"], note["body"]) == ("Vellumtide", "Settings cannot be saved: file too large")
    assert "Settings cannot be saved: file too large" in (desktop.folder / "webdriver.log").read_text()

    # Each save makes a file of its own in the folder, and removes it when the save fails.
    tried = folder.stat().st_mtime_ns
    wait_until(lambda: folder.stat().st_mtime_ns != tried, timeout=90, step=0.5, what="the autosave to try")
    assert (folder / "settings.json").read_bytes() == written
    assert len(notifications(daemon)) == 1  # the same run of failures

    limit_file_size("unlimited")
    saved = wait_until(lambda: json.loads((folder / "settings.json").read_text()).get("timers"),
                       timeout=90, step=0.5, what="the autosave to write the change")
    assert saved["timer_min"] == 7
    assert sorted(p.name for p in folder.iterdir()) == ["settings.json"]


def test_a_change_the_settings_file_could_not_hold_is_refused_and_the_next_start_has_the_settings_in_force(
        desktop, webdriver):
    """Many long alarms past the 4 MiB the file may hold: the change is refused with its reason, the user
    is told, and the settings in force stay, in memory and in the file the next start reads."""
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    write_settings(desktop, {"general": {"lang": "en"}})
    folder = config_dir(desktop)
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    answer = session.execute_script("""
        const settings = (await VTN.invoke('get_all')).settings;
        settings.timers.timer_min = 7;
        await VTN.invoke('set_settings', {settings});
        const inForce = (await VTN.invoke('get_all')).settings;
        settings.alarms = Array.from({length: 90}, (_, n) => ({id: n + 1, h: 7, m: 0, label: 'x'.repeat(50000)}));
        try { await VTN.invoke('set_settings', {settings}); return {ok: 'applied'}; }
        catch (e) { return {error: e, same: JSON.stringify((await VTN.invoke('get_all')).settings)
                                                    === JSON.stringify(inForce)}; }""")
    assert answer == {"error": "settings_too_large", "same": True}
    (note,) = wait_until(lambda: notifications(daemon), what="the notification")
    assert (note["summary"], note["body"]) == ("Vellumtide", "Settings cannot be saved: more than the file may hold")
    assert "Settings cannot be saved: more than the file may hold" in (desktop.folder / "webdriver.log").read_text()

    try:
        session.execute_script("VTN.invoke('act', {name: 'quit'}); return 1")
    except WebDriverException:
        pass  # the program may end before it answers
    wait_until(lambda: program_pid(desktop) is None, timeout=20, what="the program to end")
    process = start_program(desktop)
    menu = wait_until(lambda: Tray(desktop, process.pid).layout() or None, what="the menu")
    timers = next(e for e in menu if e.get("label") == "Timer")
    assert "7-minute timer" in [e.get("label") for e in timers["children"]]  # not the defaults: the file was read
    assert sorted(p.name for p in folder.iterdir()) == ["settings.json"]
