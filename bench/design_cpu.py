"""Benchmark: the CPU that one mounted design or built-in face costs per second in the WebKitGTK engine the
program ships.

Each case shows one design, or one built-in face of the clock-face page as a clock window loads it,
full-screen (1920x1080) in its own page, lets it settle, then reads the CPU time of the page's processes
(the web process, this UI process, and the X server that shows the frames) over a fixed window. An empty
page and the bare page that writes the time once a second are the baselines. Over the same window the
damage meter (bench/damage.py) sums the screen area the X server is told was drawn: frames a second,
pixels a frame and pixels a second.
Run: /usr/bin/python3 bench/design_cpu.py [seconds] [designs|faces] [BEFORE_WEB|-] [WORDS]

With BEFORE_WEB (a copy of web/ from an earlier commit, e.g. made by `git archive`), each case is measured
twice in turn, with those pages and with the current ones, so that a change is compared under one load
("-": the current pages only). WORDS (comma-separated) keeps the baselines and the cases whose name holds
one of them, e.g. "analog,minimal".
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "harness"))
from damage import DamageMeter  # noqa: E402
from engine import engine  # noqa: E402
from web_trees import BEFORE, serve_before  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%%;background:#000}#host{position:absolute;inset:0}</style></head>
<body><div id="host"></div><script src="/%(dir)sframes.js"></script><script src="/%(dir)sdesign.js"></script><script>
var design = %(design)s;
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

# The platform benchmark's page: the time as text, rewritten once a second.
BARE_1HZ = """<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;background:#101418;
color:#f4f1e8;font:180px/1 sans-serif}body{display:flex;align-items:center;justify-content:center}</style></head>
<body><div id="t"></div><script>function tick(){document.getElementById('t').textContent=new Date().toLocaleTimeString('en-GB');}
tick();setInterval(tick,1000);</script></body></html>"""

FACES = ["minimal", "flip", "analog", "aurora", "nixie", "word", "swiss", "alarm", "lcd", "dots", "sky", "rings",
         "serif"]
# Stops the flip cards' flaps, to tell what the card animation itself costs.
NO_FLAPS = "var s = document.createElement('style'); s.textContent = '.fc.go .f{animation:none!important}'; document.head.appendChild(s);"


# Where the pages under test are served: "" for web/, "before/" for the copy given on the command line.
PREFIX = {"dir": ""}


def face_case(face, sec=1, script=""):
    def open_page(eng):
        page = eng.open_app(PREFIX["dir"] + "face.html?role=clock&lang=en&h24=1&sec=%d&date=1&face=%s&embed=1" % (sec, face),
                            size=(1920, 1080))
        if script:
            page.eval_async(script)
        return page
    return open_page


FACE_CASES = [
    ("empty page", lambda eng: design_page("null")(eng)),
    ("bare 1 Hz page (the platform benchmark's)", lambda eng: eng.open_app_html(BARE_1HZ, size=(1920, 1080))),
    ("design: static text", lambda eng: design_page(CASES[1][1])(eng)),
] + [("face: " + face, face_case(face)) for face in FACES] + [
    ("face: flip without seconds", face_case("flip", sec=0)),
    ("face: flip, card flaps not animated", face_case("flip", script=NO_FLAPS)),
    ("face: analog without seconds", face_case("analog", sec=0)),
    ("face: rings without seconds", face_case("rings", sec=0)),
]

# The first cases of each list are the baselines the others are compared with.
# What any change costs in this engine, whatever draws it, beside the designs: a 4 px square moved once a second
# and on every animation frame, and a fill over the whole view whose colour changes once a second.
CHANGE = """<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%%;background:#000}
#q{position:absolute;%s;background:#111}</style></head><body><div id="q"></div>
<script>var q = document.getElementById('q'), k = 0;
function change() { q.style.background = k++ %% 2 ? '#111' : '#121212'; }
%s</script></body></html>"""
SQUARE = "left:900px;top:500px;width:4px;height:4px"
EACH_FRAME = "(function frame() { change(); requestAnimationFrame(frame); })();"
REFERENCE_CASES = [
    (name, lambda eng, html=CHANGE % (box, run): eng.open_app_html(html, size=(1920, 1080)))
    for name, box, run in [
        ("a 4 px square changed once a second", SQUARE, "setInterval(change, 1000);"),
        ("a 4 px square changed on every frame", SQUARE, EACH_FRAME),
        ("the whole view changed once a second", "inset:0", "setInterval(change, 1000);"),
    ]
]

BASELINES = 2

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


def measure(eng, open_page, seconds, meter):
    page = open_page(eng)
    page.sleep(2.0)
    me = os.getpid()
    web = child_pids(me)
    x = xvfb_pid(eng)
    start = {"web": sum(cpu_seconds(p) for p in web), "ui": cpu_seconds(me), "x": cpu_seconds(x) if x else 0.0}
    damage = meter.start(seconds)
    page.sleep(seconds)
    end = {"web": sum(cpu_seconds(p) for p in web), "ui": cpu_seconds(me), "x": cpu_seconds(x) if x else 0.0}
    drawn = damage.result() if damage else None
    page.close()
    return {k: 100.0 * (end[k] - start[k]) / seconds for k in start}, drawn


def design_page(design):
    return lambda eng: eng.open_app_html(PAGE % {"dir": PREFIX["dir"], "design": design}, size=(1920, 1080))


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    which = sys.argv[2] if len(sys.argv) > 2 else "designs"
    before = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] != "-" else None
    words = sys.argv[4].split(",") if len(sys.argv) > 4 else None
    cases = FACE_CASES if which == "faces" else [(name, design_page(design)) for name, design in CASES] + REFERENCE_CASES
    if words:
        cases = cases[:BASELINES] + [case for case in cases[BASELINES:] if any(w in case[0] for w in words)]
    eng = engine()
    if before:
        serve_before(eng, before)
    meter = DamageMeter()
    print("CPU in %% of one core, averaged over %.0f s at 1920x1080 (web process + UI process + X server);" % seconds)
    print("damage over the same window: frames a second, pixels a frame, pixels a second")
    print("load average at start: %s" % " ".join("%.2f" % v for v in os.getloadavg()))
    print("%-60s %6s %6s %6s %6s %7s %10s %11s" % ("case", "web", "ui", "X", "total", "frames", "px/frame", "px/s"))
    for name, open_page in cases:
        for label, prefix in ([("before", BEFORE), ("after", "")] if before else [("", "")]):
            PREFIX["dir"] = prefix
            cpu, drawn = measure(eng, open_page, seconds, meter)
            drawn = drawn or {"fps": float("nan"), "px_frame": float("nan"), "px_s": float("nan")}
            print("%-60s %6.1f %6.1f %6.1f %6.1f %7.1f %10.0f %11.0f" % (
                (name + " " + label).strip(), cpu["web"], cpu["ui"], cpu["x"], cpu["web"] + cpu["ui"] + cpu["x"],
                drawn["fps"], drawn["px_frame"], drawn["px_s"]), flush=True)
    if meter.problem:
        print("no damage figures: " + meter.problem)
    print("load average at end: %s" % " ".join("%.2f" % v for v in os.getloadavg()))


if __name__ == "__main__":
    main()
