"""CPU and memory of the program's face windows beside one bare 1 Hz window of the engine.

    bench/face_windows.py [--seconds N] [--settle N]

On Xorg with the dummy driver (two monitors: DUMMY0 1920x1080, DUMMY1 1280x1024), openbox and a private
session bus, one after the other: the test host's bare clock page in one window (the engine's floor),
then the real program started at login (main window hidden) with (a) one monitor set to a clock with the
default face and (b) both monitors set to clocks and the mini clock on. Each runs alone for the settle
time, then its whole process tree is measured (bench/process_tree.py). Needs root (Xorg) and a build
(VT_BUILD_DIR, default build/).
"""
import argparse
import json
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests" / "program")]

from process_tree import measure  # noqa: E402
from xorg_desktop import XorgDesktop  # noqa: E402

BUILD = Path(os.environ.get("VT_BUILD_DIR", ROOT / "build"))
HOST = BUILD / "native" / "tests" / "platform" / "vt-platform-host"
PROGRAM = BUILD / "native" / "vellumtide"


def settings(monitors, mini):
    return {"layout": {"monitors": {key: {"mode": "clock"} for key in monitors}}, "mini": {"on": mini}}


def run(desktop, name, args, config, settle, seconds):
    folder = Path(desktop.env["XDG_CONFIG_HOME"]) / "com.vellumtide.desktop"
    shutil.rmtree(folder, ignore_errors=True)
    if config is not None:
        folder.mkdir(parents=True)
        (folder / "settings.json").write_text(json.dumps(config))
    process = desktop.start(args, log_name=f"{name}.log")
    time.sleep(settle)
    cpu, pss, parts = measure(process.pid, seconds)
    desktop.stop_process(process)
    pages = sum(1 for part in parts if part[0] == "WebKitWebProces")
    return {"name": name, "cpu": cpu, "pss": pss, "pages": pages, "parts": parts}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=8)
    options = parser.parse_args()
    for needed in (HOST, PROGRAM):
        if not needed.exists():
            sys.exit(f"build it first: {needed}")

    folder = tempfile.mkdtemp(prefix="vt-bench-faces-")
    desktop = XorgDesktop(folder)
    try:
        desktop.run(["xrandr", "--addmode", "DUMMY1", "1280x1024"], check=True)
        desktop.run(["xrandr", "--output", "DUMMY1", "--mode", "1280x1024", "--right-of", "DUMMY0"], check=True)
        desktop.run(["xrandr"], check=True)
        watcher = desktop.start(["/usr/bin/python3", str(ROOT / "tests" / "harness" / "fake_sni_watcher.py")],
                                log_name="watcher.log")
        time.sleep(1)
        program = [str(PROGRAM), "--autostart"]
        results = [
            run(desktop, "bare", [str(HOST), "--instance=vt-bench", "--page=/host/clock.html"], None,
                options.settle, options.seconds),
            run(desktop, "a", program, settings(["DUMMY0"], False), options.settle, options.seconds),
            run(desktop, "b", program, settings(["DUMMY0", "DUMMY1"], True), options.settle, options.seconds),
        ]
        desktop.stop_process(watcher)
    finally:
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)

    bare, a, b = results
    print(f"face windows, {options.seconds:.0f} s after {options.settle:.0f} s settle")
    print(f"{'run':<44} {'CPU %':>7} {'PSS MiB':>8} {'web processes':>14}")
    labels = {"bare": "bare 1 Hz engine window (test host)", "a": "(a) one clock monitor, default face",
              "b": "(b) two clock monitors and the mini clock"}
    for r in results:
        print(f"{labels[r['name']]:<44} {r['cpu']:7.2f} {r['pss']:8.1f} {r['pages']:14d}")
    print(f"(a) CPU / bare CPU: {a['cpu'] / bare['cpu']:.2f}x  (target at most 1.5x)")
    print(f"(a) PSS / bare PSS: {a['pss'] / bare['pss']:.2f}x")
    print(f"(b) PSS / (a) PSS:  {b['pss'] / a['pss']:.2f}x  (target at most 1.4x)")
    print(f"(b) CPU / bare CPU: {b['cpu'] / bare['cpu']:.2f}x")
    for r in results:
        print(f"{r['name']} by process:")
        for name, cpu, pss in r["parts"]:
            print(f"  {name:<16} {cpu:6.2f}% {pss:7.1f} MiB")


if __name__ == "__main__":
    main()
