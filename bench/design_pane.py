#!/usr/bin/env python3
"""CPU and memory of the program with the main window's design pane open on the built-in faces, then on the
catalogue once every category has been scrolled through, then on the built-in faces again; one private
desktop, one program, one run.

    bench/design_pane.py [--seconds N] [--settle N]

CPU is the share of one core used by the program's process tree over the span, memory the tree's PSS at its
end (bench/process_tree.py). The pane is shown in a 1280 x 720 WebDriver window, as in
bench/main_window_cpu.py. Beside each figure: the live design views in the page and the catalogue's size, so
a thumbnail left mounted off screen would show. VT_BUILD_DIR picks the build folder (default build/)."""
import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from main_window_cpu import end_desktop, fresh_desktop, main_page_session  # noqa: E402
from conftest import WebDriver  # noqa: E402
from process_tree import measure  # noqa: E402

CATEGORIES = "return [...document.querySelectorAll('#pane [data-fn=dcat]')].map(e => e.dataset.cat)"
VIEWS = "return document.querySelectorAll('.dz').length"


def scroll_through(session, category, step_pause):
    """Shows the category and scrolls its pane from top to bottom, a screenful at a time."""
    session.execute_script("document.querySelector(`#pane [data-cat='${arguments[0]}']`).click()", category)
    time.sleep(step_pause)
    while session.execute_script("""
            const p = document.getElementById('pane'), before = p.scrollTop;
            p.scrollTop += p.clientHeight;
            return p.scrollTop > before;"""):
        time.sleep(step_pause)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--settle", type=float, default=8)
    args = parser.parse_args()

    desktop = fresh_desktop()
    driver = None
    rows = []
    try:
        driver = WebDriver(desktop)
        session, pid = main_page_session(desktop, driver)
        session.execute_script("VTM.go('design')")
        total = session.execute_script("return VTC.LIST.length")

        def sample(name):
            time.sleep(args.settle)
            cpu, pss, _ = measure(pid, args.seconds)
            rows.append((name, cpu, pss, session.execute_script(VIEWS)))

        session.execute_script("document.querySelector(\"#pane [data-cat='builtin']\").click()")
        sample("built-in faces")
        catalogue = [c for c in session.execute_script(CATEGORIES) if c not in ("builtin", "mine")]
        most = 0
        for category in catalogue:
            scroll_through(session, category, 0.4)
            most = max(most, session.execute_script(VIEWS))
        sample(f"catalogue ({catalogue[-1]}, scrolled to its end)")
        session.execute_script("document.getElementById('pane').scrollTop = 0")
        sample(f"catalogue ({catalogue[-1]}, top)")
        session.execute_script("document.querySelector(\"#pane [data-cat='builtin']\").click()")
        sample("built-in faces again")
    finally:
        if driver:
            driver.close()
        end_desktop(desktop)

    print(f"design pane, 1280 x 720; {args.seconds:.0f} s after {args.settle:.0f} s settle; "
          f"catalogue of {total} designs in {len(catalogue)} categories, at most {most} live views while scrolling")
    print(f"{'case':<40} {'CPU %':>7} {'PSS MiB':>9} {'live views':>11}")
    for name, cpu, pss, views in rows:
        print(f"{name:<40} {cpu:7.2f} {pss:9.1f} {views:11d}")


if __name__ == "__main__":
    main()
