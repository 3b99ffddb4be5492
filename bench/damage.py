"""The screen area the X server reports as drawn while a page runs (bench/damage_meter.c, built on first
use with the system's C compiler into a temporary folder).

    meter = DamageMeter()          # None-safe: .start() returns None when no compiler or Xdamage is there
    run = meter.start(seconds)     # on the current DISPLAY
    ...                            # let the page run
    figures = run.result()         # {"fps": .., "px_frame": .., "px_s": .., "rects_s": ..} or None
"""
import atexit
import os
import shutil
import subprocess
import tempfile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "damage_meter.c")


class MeterRun:
    def __init__(self, process):
        self._process = process

    def result(self, timeout=30):
        try:
            out, _ = self._process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.communicate()
            return None
        fields = out.split()
        if self._process.returncode != 0 or len(fields) != 4:
            return None
        fps, px_frame, px_s, rects_s = (float(v) for v in fields)
        return {"fps": fps, "px_frame": px_frame, "px_s": px_s, "rects_s": rects_s}


class DamageMeter:
    def __init__(self):
        self._binary = None
        self.problem = None

    def _build(self):
        if self._binary or self.problem:
            return self._binary
        compiler = shutil.which("cc") or shutil.which("gcc")
        if not compiler:
            self.problem = "no C compiler"
            return None
        folder = tempfile.mkdtemp(prefix="vt-damage-")
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        binary = os.path.join(folder, "damage_meter")
        built = subprocess.run([compiler, "-O2", "-o", binary, SOURCE, "-lX11", "-lXdamage"],
                               capture_output=True, text=True)
        if built.returncode != 0:
            self.problem = "damage meter not built: " + built.stderr.strip()[-300:]
            return None
        self._binary = binary
        return binary

    def start(self, seconds):
        """Starts counting on the current DISPLAY for `seconds`; None when the meter cannot be built."""
        binary = self._build()
        if not binary:
            return None
        return MeterRun(subprocess.Popen([binary, "%g" % seconds], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True))
