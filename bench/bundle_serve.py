"""Benchmark: serving the embedded files to a webview of the real program.

Every request decompresses its file again (nothing is cached), so each clock window that opens
the clock-face page pays for its scripts and style sheets. Reports, over 30 rounds, the time a
page of the program takes to fetch that set from the program's origin, and the largest file alone.
Needs a built program (build/, or VT_BUILD_DIR) and WebKitWebDriver.
Run: /usr/bin/python3 bench/bundle_serve.py
"""
import os
import shutil
import statistics
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))
from conftest import Desktop, WebDriver, program  # noqa: E402

# What a clock window loads: the page, its scripts and style sheets, its language's texts and the icons.
FACE_PAGE_SET = ["/face.html", "/app.css", "/app.js", "/frames.js", "/desk/face-design.js", "/desk/face-pre.js",
                 "/desk/face.css", "/desk/face.js", "/extras.css", "/extras.js", "/sound.js", "/icons.js",
                 "/desk/face-texts.js", "/l/en.js", "/favicon.svg"]

ROUNDS = """
    const [paths, rounds] = arguments;
    const times = [];
    let bytes = 0;
    for (let r = 0; r < rounds; r++) {
        const t = performance.now();
        const bodies = await Promise.all(paths.map(p => fetch(p, {cache: 'no-store'}).then(x => x.arrayBuffer())));
        times.push(performance.now() - t);
        bytes = bodies.reduce((n, b) => n + b.byteLength, 0);
    }
    return {times, bytes};
"""


def report(name, result):
    times = sorted(result["times"])
    print("%s: %d bytes, median %.2f ms, best %.2f ms, worst %.2f ms" % (
        name, result["bytes"], statistics.median(times), times[0], times[-1]))


def main():
    folder = tempfile.mkdtemp(prefix="vt-bench-")
    desktop = Desktop(folder)
    driver = None
    try:
        driver = WebDriver(desktop)
        session = driver.session(program("vellumtide"))
        session.get("vellumtide://app/app/ident.html")
        report("clock-face page set (%d files, in parallel)" % len(FACE_PAGE_SET),
               session.execute_script(ROUNDS, FACE_PAGE_SET, 30))
        report("/i18n-studio.js alone", session.execute_script(ROUNDS, ["/i18n-studio.js"], 30))
    finally:
        if driver:
            driver.close()
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
