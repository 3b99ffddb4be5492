"""CPU, memory and first paint of the program's face windows beside one bare 1 Hz window of the engine.

    bench/face_windows.py [--seconds N] [--settle N] [--paint-rounds N] [--before BUILD_DIR] [--cases A,B]

On Xorg with the dummy driver (two monitors: DUMMY0 1920x1080, DUMMY1 1280x1024), openbox and a private
session bus, one after the other: the test host's bare clock page in one window (the engine's floor),
then the real program started at login (main window hidden) with
  (a) one monitor set to a clock with the default face,
  (b) both monitors set to clocks and the mini clock on,
  mini, mini-still: the mini clock alone (at opacity 0.6), with seconds and without,
  none: no face window at all,
  covered: a wallpaper face on DUMMY0 under a maximised window of another program,
  off: the faces of (b) with the screen blanked by the X server (keep-awake off, so nothing holds it).
Each runs alone for the settle time, then its whole process tree is measured (bench/process_tree.py).
Then, alternating for the given rounds, each started under WebDriver: the time from the process's
start to the first contentful paint of the host's clock page and of the program's clock face on
DUMMY0 (the page's own paint timing). Needs root (Xorg) and a build (VT_BUILD_DIR, default build/).
With --before, the program of another build folder (an earlier commit's) is measured too, each of its
runs right after the same run of this build, so that a change is compared under one load.
--cases runs only the named ones of bare, a, b, mini, mini-still, none, covered, off and paint (the first
paints).
A settle of 30 s or more measures the hidden faces at rest: in the first seconds after a start the
engine's processes still tidy up after loading (collection, returned memory), a cost that ends.
Besides each run's processes, the first process's threads are listed with their time on a processor
(schedstat) and how often they woke (voluntary context switches) over the same span.
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests" / "program")]

from process_tree import measure, thread_figures, thread_rates  # noqa: E402
from xorg_desktop import XorgDesktop  # noqa: E402
from conftest import WebDriver, wait_until  # noqa: E402
from test_feeds_program import FULLSCREEN_WINDOW  # noqa: E402
from test_platform_windows import children  # noqa: E402

BUILD = Path(os.environ.get("VT_BUILD_DIR", ROOT / "build"))
HOST = BUILD / "native" / "tests" / "platform" / "vt-platform-host"
PROGRAM = BUILD / "native" / "vellumtide"
HOST_ARGS = ["--instance=vt-bench", "--page=/host/clock.html"]
CASES = ["bare", "a", "b", "mini", "mini-still", "none", "covered", "off", "paint"]
TICK = os.sysconf("SC_CLK_TCK")


def settings(monitors, mini, mode="clock", keep_awake=True):
    return {"layout": {"monitors": {key: {"mode": mode} for key in monitors}}, "mini": {"on": mini},
            "general": {"keep_awake": keep_awake}}


def mini_alone(seconds):
    config = settings([], True)
    config["mini"].update({"opacity": 0.6, "same": False, "look": {"face": "flip", "sec": seconds}})
    return config


def write_config(desktop, config):
    folder = Path(desktop.env["XDG_CONFIG_HOME"]) / "com.vellumtide.desktop"
    shutil.rmtree(folder, ignore_errors=True)
    if config is not None:
        folder.mkdir(parents=True)
        (folder / "settings.json").write_text(json.dumps(config))


def run(desktop, name, args, config, settle, seconds, arrange=None):
    """Starts `args`, lets it settle (after `arrange` sets the scene), measures its process tree."""
    write_config(desktop, config)
    process = desktop.start(args, log_name=f"{name}.log")
    undo = arrange() if arrange else None
    time.sleep(settle)
    first, t0 = thread_figures(process.pid), time.monotonic()
    cpu, pss, parts = measure(process.pid, seconds)
    last = thread_figures(process.pid)
    threads = thread_rates(first, last, time.monotonic() - t0)
    threads_ended = len(first.keys() - last.keys())
    threads_started = len(last.keys() - first.keys())
    desktop.stop_process(process)
    if undo:
        undo()
    pages = sum(1 for part in parts if part[0] == "WebKitWebProces")
    return {"name": name, "cpu": cpu, "pss": pss, "pages": pages, "parts": parts, "threads": threads,
            "threads_started": threads_started, "threads_ended": threads_ended}


def cover_first_monitor(desktop):
    time.sleep(2)  # the wallpaper window first
    window = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "maximise"], log_name="cover.log")
    wait_until(lambda: "READY" in window.log_path.read_text(), what="the maximised window")
    return lambda: desktop.stop_process(window)


def blank_screen(desktop):
    time.sleep(2)  # the face windows first
    desktop.run(["xset", "s", "activate"], check=True)
    return lambda: desktop.run(["xset", "s", "reset"], check=True)


def started_at(pid):
    """The process's start as seconds of the epoch."""
    with open(f"/proc/{pid}/stat") as stat:
        ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
    with open("/proc/stat") as stat:
        boot = next(int(line.split()[1]) for line in stat if line.startswith("btime"))
    return boot + ticks / TICK


FIRST_PAINT = """const p = performance.getEntriesByType('paint').find(e => e.name == 'first-contentful-paint');
                 return p ? performance.timeOrigin + p.startTime : null;"""


def first_paint(desktop, binary, args, marker):
    """Seconds from the start of `binary` to the first contentful paint of its page whose address
    holds `marker`, started under WebDriver so that the page can be read."""
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"  # the driver reaches every page of the program
    driver = WebDriver(desktop)
    try:
        session = driver.session(str(binary), args)
        pid = wait_until(lambda: children(driver.process.pid, binary.name[:15]), what="the program")[0]
        main = session.current_window_handle

        def page():
            for handle in session.window_handles:
                session.switch_to.window(handle)
                if marker in session.current_url:
                    return handle
            session.switch_to.window(main)
            return None

        wait_until(page, timeout=30, what=f"the page {marker}")
        painted = wait_until(lambda: session.execute_script(FIRST_PAINT), timeout=30, what="its first paint")
        return painted / 1000 - started_at(pid)
    finally:
        driver.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=8)
    parser.add_argument("--paint-rounds", type=int, default=5)
    parser.add_argument("--before", type=Path, help="an earlier build folder, measured beside this one")
    parser.add_argument("--cases", help="comma-separated: only these of " + ",".join(CASES))
    options = parser.parse_args()
    cases = options.cases.split(",") if options.cases else CASES
    programs = {"": PROGRAM}
    if options.before:
        programs["before "] = options.before / "native" / "vellumtide"
    for needed in (HOST, *programs.values()):
        if not needed.exists():
            sys.exit(f"build it first: {needed}")

    folder = tempfile.mkdtemp(prefix="vt-bench-faces-")
    desktop = XorgDesktop(folder)
    paints = {"bare": [], **{tag + "face": [] for tag in programs}}
    try:
        desktop.run(["xrandr", "--addmode", "DUMMY1", "1280x1024"], check=True)
        desktop.run(["xrandr", "--output", "DUMMY1", "--mode", "1280x1024", "--right-of", "DUMMY0"], check=True)
        desktop.run(["xrandr"], check=True)
        watcher = desktop.start(["/usr/bin/python3", str(ROOT / "tests" / "harness" / "fake_sni_watcher.py")],
                                log_name="watcher.log")
        time.sleep(1)
        both = ["DUMMY0", "DUMMY1"]
        measured = (options.settle, options.seconds)
        results = [run(desktop, "bare", [str(HOST), *HOST_ARGS], None, *measured)] if "bare" in cases else []
        for name, config, arrange in (
                ("a", settings(["DUMMY0"], False), None),
                ("b", settings(both, True), None),
                ("mini", mini_alone(True), None),
                ("mini-still", mini_alone(False), None),
                ("none", settings([], False), None),
                ("covered", settings(["DUMMY0"], False, "wallpaper"), lambda: cover_first_monitor(desktop)),
                ("off", settings(both, True, keep_awake=False), lambda: blank_screen(desktop))):
            if name not in cases:
                continue
            for tag, binary in programs.items():
                results.append(run(desktop, tag + name, [str(binary), "--autostart"], config, *measured,
                                   arrange=arrange))
        for _ in range(options.paint_rounds if "paint" in cases else 0):
            write_config(desktop, None)
            paints["bare"].append(first_paint(desktop, HOST, HOST_ARGS, "/host/clock.html"))
            write_config(desktop, settings(["DUMMY0"], False))
            for tag, binary in programs.items():
                paints[tag + "face"].append(first_paint(desktop, binary, [], "role=clock"))
        desktop.stop_process(watcher)
    finally:
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)

    report(results, paints, options)


def report(results, paints, options):
    by = {r["name"]: r for r in results}
    print(f"face windows, {options.seconds:.0f} s after {options.settle:.0f} s settle")
    print(f"{'run':<59} {'CPU %':>7} {'PSS MiB':>8} {'web processes':>14}")
    labels = {"bare": "bare 1 Hz engine window (test host)", "a": "(a) one clock monitor, default face",
              "b": "(b) two clock monitors and the mini clock", "none": "no face window",
              "mini": "the mini clock alone, seconds on", "mini-still": "the mini clock alone, seconds off",
              "covered": "wallpaper face under a maximised window",
              "off": "(b) with the screen blanked"}
    for r in results:
        tag, _, name = r["name"].rpartition(" ")
        print(f"{(tag + ' ' if tag else '') + labels[name]:<59} {r['cpu']:7.2f} {r['pss']:8.1f} {r['pages']:14d}")
    for tag in sorted({r["name"].rpartition(" ")[0] for r in results} - {""}) + [""]:
        run_of = {name: by.get((tag + " " if tag else "") + name, by.get(name)) for name in CASES}
        print(f"{tag or 'this build'}:")
        ratios = (("a", "bare", "cpu", "(a) CPU / bare CPU:       ", "4x"),
                  ("a", "bare", "pss", "(a) PSS / bare PSS:       ", None),
                  ("b", "a", "pss", "(b) PSS / (a) PSS:        ", "1.4x"),
                  ("b", "bare", "cpu", "(b) CPU / bare CPU:       ", None),
                  ("covered", "none", "cpu", "covered CPU / no face CPU:", "1.25x"),
                  ("off", "none", "cpu", "off CPU / no face CPU:    ", "1.25x"))
        for top, bottom, key, text, target in ratios:
            if run_of[top] and run_of[bottom]:
                print(f"  {text} {run_of[top][key] / run_of[bottom][key]:.2f}x"
                      + (f"  (target at most {target})" if target else ""))
    if paints["bare"]:
        bare_paint = statistics.median(paints["bare"])
        print(f"start to first paint, median of {len(paints['bare'])}: bare window {bare_paint:.3f} s")
        print("  bare: " + " ".join(f"{t:.3f}" for t in paints["bare"]))
        for key in sorted(paints):
            if key == "bare":
                continue
            face_paint = statistics.median(paints[key])
            print(f"  {key}: {face_paint:.3f} s, {face_paint - bare_paint:+.3f} s (target at most +0.3 s); "
                  + " ".join(f"{t:.3f}" for t in paints[key]))
    for r in results:
        print(f"{r['name']} by process:")
        for name, cpu, pss in r["parts"]:
            print(f"  {name:<16} {cpu:6.2f}% {pss:7.1f} MiB")
        print(f"  its first process by thread (CPU, wakes a second; {r['threads_started']} started and "
              f"{r['threads_ended']} ended within the span):")
        for name, cpu, wakes in r["threads"]:
            if cpu >= 0.005 or wakes >= 0.05:
                print(f"    {name:<16} {cpu:6.3f}% {wakes:6.2f}/s")


if __name__ == "__main__":
    main()
