"""What another window dragged over many open windows costs the program: the sight watch's price.

    bench/sight_drag.py [--seconds N] [--settle N] [--windows N] [--before BUILD_DIR] [--cases none,wall]

On Xorg with the dummy driver (one monitor, DUMMY0 1920x1080) and openbox: a client of its own opens N
still windows (30 unless told) in a grid over the screen and one more that it drags with the pointer
(XTest: a press on its title bar, then 50 moves a second back and forth across the others, which the
window manager follows as it follows a user's drag). The real program is started at login (main window
hidden) with
  none: no face window,
  covered: a wallpaper clock on DUMMY0 that the still windows, tiling the screen, cover whole,
  wall: a wallpaper clock on DUMMY0, seen in the gaps of a grid of still windows,
  engine: not the program but the test host's bare 1 Hz clock page, in a screen-sized window kept below
  the same grid: what repainting the uncovered parts costs the engine itself,
and measured for the given seconds, first with nothing moving, then during the drag: the CPU of its
main process (the UI process, where the sight watch runs) and of its whole tree, as a share of one core.
The drag's cost is the second less the first. With --before, another build folder's program (an
earlier commit's) is measured right after each run of this build, so both see the same load. Needs
root (Xorg) and a build (VT_BUILD_DIR, default build/).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests" / "program")]

from process_tree import cpu_ticks, thread_figures, thread_rates, tree  # noqa: E402
from xorg_desktop import XorgDesktop  # noqa: E402
from conftest import wait_until  # noqa: E402

BUILD = Path(os.environ.get("VT_BUILD_DIR", ROOT / "build"))
TICK = os.sysconf("SC_CLK_TCK")
HOST = BUILD / "native" / "tests" / "platform" / "vt-platform-host"
WALLPAPER = {"DUMMY0": {"mode": "wallpaper"}}
# The program's face windows (None: the test host instead), and whether the still windows tile the screen.
CASES = {"none": ({}, False), "covered": (WALLPAPER, True), "wall": (WALLPAPER, False), "engine": (None, False)}

# Opens the still windows and the dragged one; on "drag SECONDS" drags it, then prints how many times
# the window manager had moved it when looked at after a move of the pointer.
WINDOWS = r"""
import sys, time
from Xlib import X, Xatom, display
from Xlib.ext import xtest

count, tiled = int(sys.argv[1]), sys.argv[2] == "tiled"
d = display.Display()
screen = d.screen()
root = screen.root


def window(x, y, w, h, name):
    win = root.create_window(x, y, w, h, 0, screen.root_depth, background_pixel=screen.white_pixel,
                             event_mask=X.StructureNotifyMask)
    win.set_wm_name(name)
    win.set_wm_normal_hints(flags=1 | 2, x=x, y=y, width=w, height=h)  # placed where asked
    win.map()
    return win


columns = 6
rows = -(-count // columns)
for i in range(count):
    if tiled:  # overlapping, frames and all, so no pixel of the desktop shows
        window((i % columns) * 320, (i // columns) * 1080 // rows, 340, 1080 // rows + 20, f"still {i}")
    else:
        window(40 + (i % columns) * 310, 40 + (i // columns) * 200 % 1000, 280, 160, f"still {i}")
dragged = window(200, 300, 420, 300, "dragged")
d.sync()
time.sleep(1)  # mapped and framed
print("READY", flush=True)


def title_bar():
    position = dragged.translate_coords(root, 0, 0)
    extents = dragged.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
    top = extents.value[2] if extents else 0
    return -position.x + 210, -position.y - max(top // 2, 1)


def pointer(kind, x=0, y=0, button=0):
    if kind == X.MotionNotify:
        xtest.fake_input(d, kind, x=x, y=y)
    else:
        xtest.fake_input(d, kind, button)
    d.sync()


for line in sys.stdin:
    seconds = float(line.split()[1])
    x, y = title_bar()
    pointer(X.MotionNotify, x, y)
    pointer(X.ButtonPress, button=1)
    moves, step, end, now = 0, 30, time.monotonic() + seconds, (x, y)
    while time.monotonic() < end:
        x += step
        if not 250 < x < 1650:
            step = -step
        pointer(X.MotionNotify, x, y)
        was, now = now, title_bar()
        moves += now != was
        time.sleep(0.01)
    pointer(X.ButtonRelease, button=1)
    print("DONE", moves, flush=True)
"""


def ticks(pids):
    return sum(cpu_ticks(pids).values())


def span_cpu(pid, seconds):
    """(main process, whole tree) as % of one core over `seconds`, and the main process's threads."""
    pids = tree(pid)
    main0, tree0, threads0, t0 = ticks([pid]), ticks(pids), thread_figures(pid), time.monotonic()
    time.sleep(seconds)
    pids |= tree(pid)
    main1, tree1, threads1, t1 = ticks([pid]), ticks(pids), thread_figures(pid), time.monotonic()
    scale = 100 / TICK / (t1 - t0)
    return (main1 - main0) * scale, (tree1 - tree0) * scale, thread_rates(threads0, threads1, t1 - t0)


def drags(windows):
    """How many times the window manager moved the dragged window, drag by drag."""
    return [int(line.split()[1]) for line in windows.log_path.read_text().splitlines() if line.startswith("DONE")]


def below_all(desktop):
    """The host's window as a wallpaper: screen-sized, kept below the other windows."""
    found = desktop.run(["xdotool", "search", "--sync", "--name", "^Vellumtide host$"], timeout=20)
    window = found.stdout.split()[0]
    desktop.run(["wmctrl", "-i", "-r", window, "-b", "add,below"], check=True)
    desktop.run(["xdotool", "windowsize", window, "1920", "1080", "windowmove", window, "0", "0"], check=True)


def write_config(desktop, monitors):
    folder = Path(desktop.env["XDG_CONFIG_HOME"]) / "com.vellumtide.desktop"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "settings.json").write_text(json.dumps({"layout": {"monitors": monitors}, "mini": {"on": False}}))


def measure(desktop, name, binary, case, count, settle, seconds):
    monitors, tiled = CASES[case]
    windows = desktop.start(["/usr/bin/python3", "-c", WINDOWS, str(count), "tiled" if tiled else "grid"],
                            log_name=f"{name}-windows.log", stdin=subprocess.PIPE)
    wait_until(lambda: "READY" in windows.log_path.read_text(), timeout=20, what="the windows")
    if monitors is None:
        process = desktop.start([str(HOST), "--instance=vt-bench", "--page=/host/clock.html"], log_name=f"{name}.log")
        below_all(desktop)
    else:
        write_config(desktop, monitors)
        process = desktop.start([str(binary), "--autostart"], log_name=f"{name}.log")
    try:
        time.sleep(settle)
        still = span_cpu(process.pid, seconds)
        done = len(drags(windows))
        windows.stdin.write(f"drag {seconds}\n".encode())
        windows.stdin.flush()
        dragged = span_cpu(process.pid, seconds)
        wait_until(lambda: len(drags(windows)) > done, timeout=seconds + 10, what="the drag's end")
        return {"name": name, "still": still, "dragged": dragged, "moves": drags(windows)[-1]}
    finally:
        desktop.stop_process(process)
        desktop.stop_process(windows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--windows", type=int, default=30)
    parser.add_argument("--before", type=Path, help="an earlier build folder, measured beside this one")
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated of " + ",".join(CASES))
    options = parser.parse_args()
    programs = {"": BUILD / "native" / "vellumtide"}
    if options.before:
        programs["before "] = options.before / "native" / "vellumtide"
    for binary in programs.values():
        if not binary.exists():
            sys.exit(f"build it first: {binary}")

    folder = tempfile.mkdtemp(prefix="vt-bench-drag-")
    desktop = XorgDesktop(folder)
    results = []
    try:
        desktop.start_wm()
        desktop.start(["/usr/bin/python3", str(ROOT / "tests" / "harness" / "fake_sni_watcher.py")],
                      log_name="watcher.log")
        for case in options.cases.split(","):
            for tag, binary in programs.items() if CASES[case][0] is not None else [("", None)]:
                results.append(measure(desktop, (tag + case).replace(" ", "-"), binary, case, options.windows,
                                       options.settle, options.seconds))
    finally:
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"a window dragged over {options.windows} others, {options.seconds:.0f} s still then "
          f"{options.seconds:.0f} s dragged, after {options.settle:.0f} s settle; CPU % of one core")
    print(f"{'run':<14} {'moves':>6} {'main still':>11} {'main dragged':>13} {'drag costs':>11} "
          f"{'tree still':>11} {'tree dragged':>13} {'drag costs':>11}")
    for r in results:
        (main0, tree0, _), (main1, tree1, _) = r["still"], r["dragged"]
        print(f"{r['name']:<14} {r['moves']:>6} {main0:11.2f} {main1:13.2f} {main1 - main0:11.2f} "
              f"{tree0:11.2f} {tree1:13.2f} {tree1 - tree0:11.2f}")
    print("targets: the drag costs the program at most 1 % with no face, at most 1.5 % with the wallpaper clock")
    for r in results:
        print(f"{r['name']}, its main process by thread (CPU % still, dragged; wakes a second still, dragged):")
        still = {name: (cpu, wakes) for name, cpu, wakes in r["still"][2]}
        for name, cpu, wakes in r["dragged"][2]:
            cpu0, wakes0 = still.get(name, (0, 0))
            if max(cpu, cpu0) >= 0.05:
                print(f"  {name:<16} {cpu0:6.2f} {cpu:6.2f}   {wakes0:7.1f} {wakes:7.1f}")


if __name__ == "__main__":
    main()
