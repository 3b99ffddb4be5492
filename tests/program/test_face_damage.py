"""What the built-in faces draw on screen at 1920x1080: a change repaints its own part, not the face around
it. The area is what the X server's DAMAGE extension reports on the root window (bench/damage_meter.c)."""
import os
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from damage import DamageMeter  # noqa: E402
from face_page import face_address  # noqa: E402
from engine import engine  # noqa: E402

SPAN = 3.0
METER = DamageMeter()


def drawn(face, steady, tries=3):
    """Damage figures of `face` running on the real clock over SPAN seconds that hold no new minute (the
    minute's digits are a change of their own): the first of up to `tries` spans whose figures are
    `steady`, else the last. On a loaded machine a page's first spans can still hold one-off repaints of
    its start (a late first frame, the sky's opening colour transition); a face that repaints too much on
    every second fails every span."""
    page = engine().open_app(face_address(face), size=(1920, 1080))
    page.wait_for("window.VT && document.querySelector('.th.on')")
    page.settle()
    figures = None
    for _ in range(tries):
        while time.localtime().tm_sec > 60 - SPAN - 2:
            page.sleep(0.5)
        run = METER.start(SPAN)
        if run is None:
            page.close()
            pytest.skip(METER.problem)
        page.sleep(SPAN + 0.3)  # the meter's own span
        figures = run.result()
        if figures and steady(figures):
            break
    page.close()
    return figures


@pytest.mark.parametrize("face", ["minimal", "nixie", "dots", "serif", "sky"])
def test_a_face_that_changes_once_a_second_repaints_the_changed_digits(face):
    def within(figures):
        return figures["px_s"] <= 150000

    figures = drawn(face, within)
    assert figures and within(figures), figures


def test_the_sweeping_second_hand_repaints_its_surroundings_not_the_dial():
    dial = 760 * 760

    def hand_only(figures):
        # the hand and its shadow's region, turned: from a thin strip to about a third of the dial at 45 degrees
        return figures["fps"] >= 5 and figures["px_frame"] <= 0.6 * dial

    figures = drawn("analog", hand_only)
    assert figures and hand_only(figures), figures
