"""The clock-face page inside the program: the real bridge, `face_hello` and the core's timer events."""
import math
import time

from conftest import program, wait_until

FACE = "vellumtide://app/face.html?role=clock&lang=en&h24=1&sec=1&date=1&face=flip&embed=1"
PILL = """const p = document.getElementById('dk-timer');
          return [p.className, p.querySelector('.t').textContent, p.querySelector('.l').textContent];"""


def test_the_timer_pill_follows_the_timer_the_core_runs(desktop, webdriver):
    # The first page of a fresh program waits for its web process, which can pass the usual 3 s here.
    session = webdriver(program("vellumtide"))
    session.get(FACE)
    wait_until(lambda: session.execute_script("return !!document.getElementById('dk') && !!document.querySelector('#fl .fc b').textContent"),
               what="the desktop layer over the flip face")
    assert session.execute_script(PILL) == ["", "", ""]
    started = time.monotonic()
    session.execute_script("await VTN.invoke('act', {name: 'pomo', min: 25})")
    wait_until(lambda: session.execute_script(PILL)[0] == "on", what="the pill of the started focus timer")
    _, shown, label = session.execute_script(PILL)
    # The whole seconds left, counted down from 25 minutes since the timer was started (a loaded machine
    # may take seconds to get here).
    minutes, seconds = map(int, shown.split(":"))
    elapsed = math.ceil(time.monotonic() - started)
    assert 25 * 60 - elapsed - 1 <= minutes * 60 + seconds <= 25 * 60 and label == "Focus 1", (shown, elapsed)
    session.execute_script("await VTN.invoke('act', {name: 'pause'})")
    wait_until(lambda: session.execute_script(PILL)[0] == "on paused", what="the paused pill")
    desktop.screenshot("face-in-program")
    session.execute_script("await VTN.invoke('act', {name: 'stop'})")
    wait_until(lambda: session.execute_script(PILL)[0] == "", what="the pill gone with the timer")
    assert session.execute_script("return window.__vtErrors ? window.__vtErrors.length : 0") == 0
