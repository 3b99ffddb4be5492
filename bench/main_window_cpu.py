#!/usr/bin/env python3
"""CPU of the program with its main window page open on each pane, and with the main window hidden after it
was shown, beside the program whose main window was never shown; one private desktop, one run.

    bench/main_window_cpu.py [--seconds N] [--settle N] [--panes design,timer,...]

CPU is the share of one core used by the program's process tree (the program, its web and network
processes) over the span. The panes are shown in a WebDriver window (the page and view options the main
window has) while the program's own main window waits hidden in the tray; the hidden case closes the real
main window to the tray. VT_BUILD_DIR picks the build folder (default build/)."""
import argparse
import shutil
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "program"))

from conftest import Desktop, WebDriver, program, wait_until  # noqa: E402
from main_page import PAGE, PANES  # noqa: E402
from shell_program import start_helper, visible_windows  # noqa: E402
from process_tree import measure, tree  # noqa: E402


def cpu_percent(root, seconds):
    return measure(root, seconds)[0]


def fresh_desktop():
    desktop = Desktop(tempfile.mkdtemp(prefix="vt-bench-"))
    start_helper(desktop, "fake_sni_watcher.py")
    return desktop


def end_desktop(desktop):
    desktop.close()
    shutil.rmtree(desktop.folder, ignore_errors=True)


def program_pid(driver):
    """The program the driver started: its child named vellumtide."""
    for pid in tree(driver.process.pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() == "vellumtide":
                return pid
        except OSError:
            pass
    raise RuntimeError("the driver started no program")


def main_page_session(desktop, driver):
    """The program started by the driver, its main page in the driver's 1280 x 720 window; and its pid."""
    session = driver.session(program("vellumtide"), ["--autostart"])
    session.get(PAGE)
    window = wait_until(lambda: visible_windows(desktop), what="the driver's window")[0]
    desktop.run(["xdotool", "windowsize", "--sync", window, "1280", "720"])
    return session, program_pid(driver)


def never_shown(args):
    desktop = fresh_desktop()
    try:
        process = desktop.start([program("vellumtide"), "--autostart"])
        time.sleep(args.settle)
        return cpu_percent(process.pid, args.seconds)
    finally:
        end_desktop(desktop)


def hidden_after_shown(args):
    desktop = fresh_desktop()
    try:
        process = desktop.start([program("vellumtide")])
        window = wait_until(lambda: visible_windows(desktop), timeout=20, what="the main window")[0]
        time.sleep(3)  # the page draws
        desktop.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"])
        wait_until(lambda: not visible_windows(desktop), what="the window in the tray")
        time.sleep(args.settle)
        return cpu_percent(process.pid, args.seconds)
    finally:
        end_desktop(desktop)


def per_pane(args):
    desktop = fresh_desktop()
    driver = None
    try:
        driver = WebDriver(desktop)
        session, pid = main_page_session(desktop, driver)
        results = {}
        for pane in args.panes:
            session.execute_script("VTM.go(arguments[0])", pane)
            time.sleep(args.settle)
            results[pane] = cpu_percent(pid, args.seconds)
        return results
    finally:
        if driver:
            driver.close()
        end_desktop(desktop)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=8)
    parser.add_argument("--panes", default=",".join(PANES))
    args = parser.parse_args()
    args.panes = args.panes.split(",")

    base = never_shown(args)
    hidden = hidden_after_shown(args)
    panes = per_pane(args)
    print(f"main window, {args.seconds:.0f} s after {args.settle:.0f} s settle; CPU % of one core")
    print(f"{'case':<32} {'CPU %':>7} {'÷ never shown':>14}")
    rows = [("never shown (--autostart)", base), ("hidden after it was shown", hidden)]
    rows += [(f"open on {pane}", value) for pane, value in panes.items()]
    for name, value in rows:
        ratio = f"{value / base:.2f}x" if base > 0 else "-"
        print(f"{name:<32} {value:7.2f} {ratio:>14}")


if __name__ == "__main__":
    main()
