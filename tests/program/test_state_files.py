"""The settings and account files as a user meets them: the program started over a broken or a
missing configuration, used and quit from its tray, and the files it leaves behind."""
import json
import stat

from conftest import ROOT, wait_until
from shell_program import Tray, config_dir, start_helper, start_program, wait_exit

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
