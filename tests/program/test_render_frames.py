"""The frame rules in the WebKitGTK engine the program ships: moving parts written by half-pixel steps, the
loop asleep while nothing moves, nothing running while a page is hidden, one faulty view stopping alone,
and captures of the sweeping second hand and of rain."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from engine import engine  # noqa: E402
from face_page import PINNED_CLOCK, face_address, open_face, page_errors  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out", "frames")

# Counts the timers and animation frames the page asks for, and the writes to what it draws.
COUNTERS = r"""
(function () {
  var asked = window.__asked = { frames: 0, timers: 0 };
  var frame = window.requestAnimationFrame.bind(window);
  var timeout = window.setTimeout.bind(window);
  var interval = window.setInterval.bind(window);
  window.requestAnimationFrame = function (cb) { asked.frames++; return frame(cb); };
  window.setTimeout = function (cb, ms) { asked.timers++; return timeout(cb, ms); };
  window.setInterval = function (cb, ms) { asked.timers++; return interval(cb, ms); };
  window.__writes = [];
  window.watchWrites = function (node) {
    new MutationObserver(function (list) {
      list.forEach(function (m) { window.__writes.push(m.target.getAttribute('class') || m.target.nodeName); });
    }).observe(node, { attributes: true, subtree: true, childList: true, characterData: true });
  };
})();
"""

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%%;background:#202024}.host{position:absolute;top:0;bottom:0;width:50%%}
</style><script>%s%s</script></head><body><div class="host" id="a" style="left:0"></div>
<div class="host" id="b" style="left:50%%"></div><script src="/frames.js"></script><script src="/design.js"></script></body></html>"""


def open_page(at="new RealDate(2026, 0, 5, 10, 10, 30).getTime()", size=(1280, 720)):
    return engine().open_app_html(PAGE % (PINNED_CLOCK % at, COUNTERS), size=size)


def move_clock(page, ms):
    page.eval("(__clock.set(__clock.now() + %d), 0)" % ms)


def reset_counts(page):
    page.eval("(__asked.frames = 0, __asked.timers = 0, __writes.length = 0)")


def test_parts_move_by_half_pixel_steps_and_the_loop_sleeps_until_then():
    page = open_page()
    # In a view 640 px wide: a 320 px dial, whose minute hand tip moves half a pixel in 2.4 s, and a 320 px
    # minute bar, whose edge moves half a pixel every 94 ms.
    page.eval_async("""window.v = VTD.mount(document.getElementById('a'), { els: [
        { id: 'dl', type: 'analog', s: 50, secOn: false }, { id: 'br', type: 'bar', y: 90, s: 50, unit: 'minute' }] }, {});
      return null;""")
    page.wait_for("v.node('dl').querySelector('.hm').getAttribute('transform')")
    page.eval("(watchWrites(v.root), 0)")
    hand = "v.node('dl').querySelector('.hm').getAttribute('transform')"
    bar = "v.node('br').querySelector('.fl').style.width"
    assert [page.eval(hand), page.eval(bar)] == ["rotate(63.00)", "50%"]
    page.wait_for("__asked.timers >= 1")  # the first drawing is done: the loop sleeps on a timer
    reset_counts(page)
    page.sleep(1.5)  # a window in which nothing is to be asked for or written
    assert page.eval("[__asked.frames, __writes.length]") == [0, 0], \
        "a still clock asks for no frames and writes nothing"
    assert page.eval("__asked.timers") >= 1, "it sleeps on a timer"

    move_clock(page, 1000)   # the minute hand moves 0.1 degree, 0.2 px at its tip; the bar 5 px
    page.wait_for("%s === '51.67%%'" % bar)  # at the loop's next wake, which writes the hand too if due
    assert page.eval(hand) == "rotate(63.00)", "less than a step: not written"
    move_clock(page, 2000)   # 0.3 degree from the last write: 0.6 px
    page.wait_for("%s === 'rotate(63.30)'" % hand)
    assert page.eval("__writes.filter(function (w) { return w === 'hm'; }).length") == 1
    assert page.eval("__asked.frames") == 0, "a clock that jumps is drawn on the loop's timer"
    assert page_errors(page) == []
    page.close()


def test_a_view_that_throws_stops_alone_and_says_so():
    page = open_page()
    page.eval_async("""
      var d = { els: [{ id: 't', type: 'time', fmt: 'hms', y: 30 }, { id: 'dl', type: 'analog', y: 70, s: 40 }] };
      window.a = VTD.mount(document.getElementById('a'), d, { h24: true });
      window.b = VTD.mount(document.getElementById('b'), d, { h24: true });
      return null;""")
    page.wait_for("a.node('t').textContent === '10:10:30' && b.node('t').textContent === '10:10:30'")
    page.eval("(a.node('dl').querySelector('.hm').setAttribute = function () { throw new Error('broken hand'); }, 0)")
    move_clock(page, 60000)
    page.wait_for("b.node('t').textContent === '10:11:30'")
    for second in ("10:11:31", "10:11:32"):
        move_clock(page, 1000)
        page.wait_for("b.node('t').textContent === '%s'" % second)
    assert page.eval("b.node('dl').querySelector('.hs').getAttribute('transform')") == "rotate(192.00)"
    assert page.eval("a.node('t').textContent") == "10:11:30", "the faulty view stopped after its last text pass"
    errors = page_errors(page)
    assert len(errors) == 1 and "A design view stopped drawing after an error" in errors[0] and "broken hand" in errors[0]
    assert page.eval("document.getElementById('a').contains(a.root)"), "its last drawing stays in place"
    page.close()


def hide_and_show(page, while_hidden):
    """Hides the view's window as the program does for a face nobody can see, runs `while_hidden`, shows it
    again, and returns what the page asked for while hidden."""
    page.window.hide()
    page.wait_for("document.visibilityState === 'hidden'")
    reset_counts(page)
    page.sleep(1.5)  # a window in which nothing is to be asked for or written
    asked = page.eval("[__asked.frames, __asked.timers, __writes.length]")
    while_hidden()
    page.window.show_all()
    return asked


def test_a_hidden_design_does_nothing_and_draws_the_current_time_when_shown():
    page = open_page()
    page.eval_async("""window.v = VTD.mount(document.getElementById('a'), { bg: { anim: 'rain', amount: 1,
        slides: ['vt:car', 'vt:van'], every: 3 }, els: [{ id: 't', type: 'time', fmt: 'hms' },
        { id: 'dl', type: 'analog', y: 75, s: 30 }] }, { h24: true });
      return null;""")
    page.wait_for("v.node('t').textContent === '10:10:30'")
    page.eval("(watchWrites(v.root), 0)")
    asked = hide_and_show(page, lambda: move_clock(page, 3600000))
    assert asked == [0, 0, 0], "no frame, no timer and no drawing while hidden"
    page.wait_for("document.visibilityState === 'visible'")
    assert page.eval("v.node('t').textContent") == "11:10:30", "drawn at once with the current time"
    assert page.eval("v.node('dl').querySelector('.hh').getAttribute('transform')") == "rotate(335.25)"
    page.wait_for("v.root.querySelectorAll('.im > i')[1].style.opacity === '1'")  # slides go on
    assert page_errors(page) == []
    page.close()


def test_a_hidden_face_does_nothing_and_draws_the_current_time_when_shown():
    page = open_face(face_address("analog"), at=(2026, 0, 5, 10, 10, 30), script=COUNTERS)
    page.eval("(watchWrites(document.getElementById('stage')), 0)")
    hands = "['hh','mh','sh'].map(id => document.getElementById(id).getAttribute('transform'))"
    asked = hide_and_show(page, lambda: page.eval("(__clock.local(2026, 0, 5, 11, 20, 45), 0)"))
    assert asked == [0, 0, 0]
    page.wait_for("document.visibilityState === 'visible'")
    assert page.eval(hands) == ["rotate(340.4)", "rotate(124.5)", "rotate(270.00)"]
    page.close()


def test_captures_of_the_sweeping_second_hand_and_of_rain():
    """A short sequence of captures of each, with how often the hand was written and the rain drawn."""
    page = engine().open_app_html(PAGE.replace("%s%s", "%s") % COUNTERS, size=(1280, 720))
    page.eval_async("""window.v = VTD.mount(document.getElementById('a'), { els: [{ id: 'dl', type: 'analog', s: 90 }] },
        {});
      window.r = VTD.mount(document.getElementById('b'), { bg: { anim: 'rain', amount: 1 }, els: [] }, {});
      window.turns = [];
      new MutationObserver(function () { turns.push(performance.now()); })
        .observe(v.node('dl').querySelector('.hs'), { attributes: true });
      var canvas = r.root.querySelector('canvas'), ctx = canvas.getContext('2d'), clear = ctx.clearRect;
      window.rainFrames = [];
      ctx.clearRect = function () { rainFrames.push(performance.now()); return clear.apply(this, arguments); };
      return null;""")
    page.wait_for("turns.length && rainFrames.length")
    page.eval("(turns.length = 0, rainFrames.length = 0)")
    page.sleep(1.0)  # the second the figures below are counted over
    cadence = page.eval("""(function (list) {
        var gaps = list.slice(1).map(function (t, i) { return t - list[i]; });
        return [list.length, gaps.length ? Math.max.apply(null, gaps) : 0];
      })""" + "(turns)")
    print("in one second: %d writes of the second hand (longest gap %.0f ms), %d drawings of the rain"
          % (cadence[0], cadence[1], page.eval("rainFrames.length")))
    page.wait_for("turns.length > 0")  # the hand goes on being written
    os.makedirs(OUT, exist_ok=True)
    angles, drops = [], []
    for i in range(6):
        page.snapshot(os.path.join(OUT, "sweep-and-rain-%d.png" % i))
        angles.append(page.eval("v.node('dl').querySelector('.hs').getAttribute('transform')"))
        drops.append(page.eval("r.root.querySelector('canvas').toDataURL().length"))
        # The next capture after the hand is written and the rain drawn again: a starved page may do neither
        # for longer than any fixed pause.
        written = page.eval("[turns.length, rainFrames.length]")
        page.wait_for("turns.length > %d && rainFrames.length > %d" % tuple(written))
    assert len(set(angles)) == len(angles), "the second hand moves between captures"
    assert len(set(drops)) > 1, "the rain moves between captures"
    assert page_errors(page) == []
    page.close()
