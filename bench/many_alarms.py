#!/usr/bin/env python3
"""How long `set_settings` takes to answer with many alarms, as the main page sees it: the program started
at login on a private desktop, its main page in WebDriver's view, the settings sent with 1,000, 5,000 and
20,000 alarms (each size three times; the best time counts).

    bench/many_alarms.py [--sizes 1000,5000,20000] [--runs 3]

The time is the page's own, from the call to the answer: reading the arguments, applying and saving the
settings and the events that follow, all on the program's main loop. VT_BUILD_DIR picks the build folder
(default build/)."""
import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from main_window_cpu import end_desktop, fresh_desktop, main_page_session  # noqa: E402
from conftest import WebDriver  # noqa: E402

TIMED_SET = """
    const [count] = arguments;
    const all = await VTN.invoke('get_all');
    all.settings.alarms = Array.from({length: count}, (_, i) =>
        ({id: i + 1, h: i % 24, m: i % 60, label: 'alarm ' + i, on: i % 3 !== 0, days: [true, false, true, false, true, false, true]}));
    const start = performance.now();
    await VTN.invoke('set_settings', {settings: all.settings});
    return performance.now() - start;"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="1000,5000,20000")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(n) for n in args.sizes.split(",")]

    desktop = fresh_desktop()
    driver = None
    best = {}
    try:
        driver = WebDriver(desktop)
        session, _pid = main_page_session(desktop, driver)
        session.set_script_timeout(600)
        for size in sizes:
            best[size] = min(session.execute_script(TIMED_SET, size) for _ in range(args.runs)) / 1000
    finally:
        if driver:
            driver.close()
        end_desktop(desktop)

    print(f"set_settings, best of {args.runs}")
    print(f"{'alarms':>8} {'seconds':>9} {'ms per 1000':>12}")
    for size, seconds in best.items():
        print(f"{size:>8} {seconds:9.3f} {seconds * 1e6 / size:12.1f}")


if __name__ == "__main__":
    main()
