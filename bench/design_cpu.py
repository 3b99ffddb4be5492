"""Benchmark: the CPU that one mounted design costs per second in the WebKitGTK engine the program ships.

Each case mounts one design full-screen (1920x1080) in its own page, lets it settle, then reads the CPU
time of the page's processes (the web process, this UI process, and the X server that shows the frames)
over a fixed window. An empty page measured the same way is the baseline.
Run: /usr/bin/python3 bench/design_cpu.py [seconds]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "harness"))
from engine import engine  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%%;background:#000}#host{position:absolute;inset:0}</style></head>
<body><div id="host"></div><script src="/design.js"></script><script>
var design = %s;
if (design) VTD.mount(document.getElementById('host'), design, { locale: 'en-US' });
</script></body></html>"""

CASES = [
    ("empty page (no design)", "null"),
    ("static text: time and date on a solid fill",
     "{ bg: { color: '#101014' }, els: [{ type: 'time', y: 46, s: 24 }, { type: 'date', y: 64, s: 3.4 }] }"),
    ("analog dial with a sweeping second hand",
     "{ els: [{ type: 'analog', s: 70, num: true }] }"),
    ("analog dial without the second hand",
     "{ els: [{ type: 'analog', s: 70, num: true, secOn: false }] }"),
    ("progress bars: minute, hour and day",
     "{ els: [{ type: 'time', y: 30 }, { type: 'bar', y: 55, unit: 'minute' }, { type: 'bar', y: 62, unit: 'hour' },"
     " { type: 'bar', y: 69, unit: 'day' }] }"),
    ("particle background: stars, amount 0.5 (138 particles)",
     "{ bg: { anim: 'stars', amount: 0.5 }, els: [{ type: 'time', y: 46, s: 24 }] }"),
    ("particle background: rain, amount 1 (600 particles, the cap)",
     "{ bg: { anim: 'rain', amount: 1 }, els: [{ type: 'time', y: 46, s: 24 }] }"),
]

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def child_pids(parent):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/status" % name) as f:
                if any(line.split()[1:] == [str(parent)] for line in f if line.startswith("PPid:")):
                    pids.append(int(name))
        except OSError:
            pass
    return pids


def xvfb_pid(eng):
    try:
        with open(os.path.join(eng._desk, "xvfb.pid")) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, AttributeError):
        return None


def measure(eng, design, seconds):
    page = eng.open_app_html(PAGE % design, size=(1920, 1080))
    page.sleep(2.0)
    me = os.getpid()
    web = child_pids(me)
    x = xvfb_pid(eng)
    start = {"web": sum(cpu_seconds(p) for p in web), "ui": cpu_seconds(me), "x": cpu_seconds(x) if x else 0.0}
    page.sleep(seconds)
    end = {"web": sum(cpu_seconds(p) for p in web), "ui": cpu_seconds(me), "x": cpu_seconds(x) if x else 0.0}
    page.close()
    return {k: 100.0 * (end[k] - start[k]) / seconds for k in start}


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    eng = engine()
    print("CPU in %% of one core, averaged over %.0f s at 1920x1080 (web process + UI process + X server)" % seconds)
    print("%-62s %7s %7s %7s %7s" % ("case", "web", "ui", "X", "total"))
    for name, design in CASES:
        r = measure(eng, design, seconds)
        print("%-62s %7.1f %7.1f %7.1f %7.1f" % (name, r["web"], r["ui"], r["x"], r["web"] + r["ui"] + r["x"]))


if __name__ == "__main__":
    main()
