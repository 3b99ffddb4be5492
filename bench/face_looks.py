"""Look comparison: every built-in face drawn from two web trees at the same pinned instants, side by side.

Each case opens the clock-face page as a clock window loads it, 1920x1080, with the clock stopped at a
chosen instant and every style animation held at the same moment, once with the pages of BEFORE_WEB (a copy
of web/ from an earlier commit: `git archive HEAD~n web | tar -x -C /tmp/before`) and once with the current
ones. It saves both snapshots and their difference under tests/out/look/ (FACE-CASE-before.png, -after.png,
-diff.png, the difference in red over a faded "after") and prints the share of pixels that differ at all
and by more than a tenth of the colour range, with the summary in tests/out/look/report.txt.
Run: /usr/bin/python3 bench/face_looks.py BEFORE_WEB [FACES]   (FACES: comma-separated, default all)
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "program"))
from face_page import FACES, OUT, PINNED_CLOCK, REDUCED_MOTION, face_address  # noqa: E402
from engine import engine  # noqa: E402
from web_trees import BEFORE, serve_before  # noqa: E402

SIZE = (1920, 1080)
FOLDER = os.path.join(OUT, "look")
MORNING = (2026, 0, 5, 10, 8, 42)
EVENING = (2026, 2, 14, 21, 59, 7)
# Before the hour turns, so that five flip cards turn at once when the clock moves on a second.
BEFORE_HOUR = (2026, 0, 5, 10, 59, 59)
# Where endless style animations (aurora's blobs) are held: well inside their first cycle.
HELD_AT_MS = 7000

# `__look.hold()` cancels the timers and animation frames the page has asked for and drops any it asks for
# later, so that a held flap stays on screen and no loop moves a held animation on.
HOLD_TIMERS = r"""
(function () {
  var realSetTimeout = window.setTimeout, realFrame = window.requestAnimationFrame;
  var timers = new Set(), frames = new Set(), held = false;
  window.setTimeout = function (fn, ms) {
    if (held) return 0;
    var id = realSetTimeout(function () { timers.delete(id); fn(); }, ms);
    timers.add(id);
    return id;
  };
  window.requestAnimationFrame = function (fn) {
    if (held) return 0;
    var id = realFrame(function (t) { frames.delete(id); fn(t); });
    frames.add(id);
    return id;
  };
  window.__look = {
    hold: function () {
      held = true;
      timers.forEach(clearTimeout);
      frames.forEach(cancelAnimationFrame);
    },
    wait: function (ms) { return new Promise(function (done) { realSetTimeout(done, ms); }); }
  };
})();
"""

# Holds every style animation and transition: finite ones at their end (or at `at` ms when given),
# endless ones at HELD_AT_MS; then waits a moment so that the held state is painted.
HOLD_ANIMATIONS = """
  var at = %s;
  document.getAnimations().forEach(function (a) {
    var timing = a.effect.getComputedTiming();
    a.pause();
    if (at !== null) a.currentTime = at;
    else a.currentTime = isFinite(timing.endTime) ? timing.endTime : %d;
  });
  await __look.wait(100);
"""

# Moves the stopped clock on by one second and has the page draw it at once, as when it is shown again.
NEXT_SECOND = "__clock.set(__clock.now() + 1000); document.dispatchEvent(new Event('visibilitychange'));"


def cases_of(face):
    """(name, address options, instant, start script, mid-animation ms or None, step a second first)."""
    cases = [
        ("24h", {}, MORNING, "", None, False),
        ("12h", {"h24": False}, EVENING, "", None, False),
        ("no-seconds", {"sec": False}, MORNING, "", None, False),
        ("no-date", {"date": False}, EVENING, "", None, False),
    ]
    if face == "flip":
        cases += [("turning-%dms" % ms, {}, BEFORE_HOUR, "", ms, True) for ms in (150, 450)]
    if face in ("flip", "analog", "aurora", "rings"):
        cases.append(("reduced-motion", {}, MORNING, REDUCED_MOTION, None, False))
    return cases


def snapshot(eng, prefix, face, case, path):
    _name, options, at, script, mid_ms, step = case
    clock = PINNED_CLOCK % ("new RealDate(%d, %d, %d, %d, %d, %d).getTime()" % at)
    page = eng.open_app(prefix + face_address(face, **options), size=SIZE, start_script=clock + HOLD_TIMERS + script)
    page.wait_for("window.VT && document.querySelector('.th.on')")
    page.eval_async("await document.fonts.ready;")
    page.sleep(0.3)
    held = HOLD_ANIMATIONS % ("null" if mid_ms is None else mid_ms, HELD_AT_MS)
    page.eval_async((NEXT_SECOND + "__look.hold();" if step else "__look.hold();") + held)
    page.snapshot(path)
    page.close()


def differing_pixels(before, after, diff, fuzz):
    """Pixels of the two images that differ by more than `fuzz` (a percentage of the colour range)."""
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "%g%%" % fuzz, "-highlight-color", "red",
                           "-lowlight-color", "rgba(255,255,255,0.25)", before, after, diff],
                          capture_output=True, text=True)
    if done.returncode > 1:
        raise RuntimeError("compare: " + done.stderr.strip())
    return float(done.stderr.split()[0])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    before_web = sys.argv[1]
    faces = sys.argv[2].split(",") if len(sys.argv) > 2 else FACES
    os.makedirs(FOLDER, exist_ok=True)
    eng = engine()
    serve_before(eng, before_web)
    area = SIZE[0] * SIZE[1]
    lines = ["%-30s %10s %12s" % ("face and case", "differing", "beyond 10%")]
    print(lines[0], flush=True)
    for face in faces:
        for case in cases_of(face):
            stem = os.path.join(FOLDER, "%s-%s" % (face, case[0]))
            snapshot(eng, BEFORE, face, case, stem + "-before.png")
            snapshot(eng, "", face, case, stem + "-after.png")
            exact = differing_pixels(stem + "-before.png", stem + "-after.png", "null:", 0)
            beyond = differing_pixels(stem + "-before.png", stem + "-after.png", stem + "-diff.png", 10)
            line = "%-30s %9.3f%% %11.3f%%" % ("%s %s" % (face, case[0]), 100 * exact / area, 100 * beyond / area)
            lines.append(line)
            print(line, flush=True)
    with open(os.path.join(FOLDER, "report.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
