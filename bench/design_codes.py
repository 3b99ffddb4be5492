"""Benchmark: the design engine's codes in the WebKitGTK engine the program ships.

Reports the time to clean, encode and decode a full 40-element design, and the time and the web
process's peak memory for refusing a decompression bomb (700 MB of JSON in a code of under 1 MB).
Run: /usr/bin/python3 bench/design_codes.py
"""
import base64
import json
import os
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "harness"))
from engine import engine  # noqa: E402

PAGE = '<!doctype html><meta charset="utf-8"><script src="frames.js"></script><script src="design.js"></script>'


def z_code(text):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return "z" + base64.urlsafe_b64encode(packer.compress(text.encode()) + packer.flush()).decode().rstrip("=")


def peak_rss_mb():
    """The highest peak resident size (VmHWM, MB) among this process's own web processes: other
    programs' WebKit processes on the machine must not count."""
    pids = subprocess.run(["pgrep", "-P", str(os.getpid()), "WebKitWebProces"], capture_output=True,
                          text=True).stdout.split()
    peak = 0
    for pid in pids:
        try:
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]) // 1024)
        except OSError:
            pass
    return peak


def main():
    page = engine().open_html(PAGE)
    full = page.eval_async("""
        const kinds = ['time', 'date', 'text', 'shape', 'analog', 'bar', 'widget', 'sec'];
        const d = VTD.clean({name: 'bench', els: Array.from({length: 40}, (_, i) =>
            VTD.el(kinds[i % kinds.length], {x: i * 2, grad: true, sh: true, text: 'x'.repeat(200)}))});
        const n = 200;
        let t = performance.now();
        for (let i = 0; i < n; i++) VTD.clean(d);
        const clean = (performance.now() - t) / n;
        t = performance.now();
        let code = '';
        for (let i = 0; i < n; i++) code = await VTD.encode(d);
        const encode = (performance.now() - t) / n;
        t = performance.now();
        for (let i = 0; i < n; i++) await VTD.decode(code);
        const decode = (performance.now() - t) / n;
        return {json: JSON.stringify(d).length, code: code.length, clean, encode, decode};
    """, timeout=120)
    print("40-element design: %(json)d bytes of JSON, code of %(code)d characters" % full)
    print("  clean %.3f ms, encode %.3f ms, decode %.3f ms" % (full["clean"], full["encode"], full["decode"]))

    bomb = z_code('{"name":"' + " " * (700 << 20) + '"}')
    before = peak_rss_mb()
    result = page.eval_async("""
        const t = performance.now();
        const d = await VTD.decode(%s);
        return {refused: d === null, ms: performance.now() - t};
    """ % json.dumps(bomb), timeout=300)
    print("bomb code of %d characters: refused %s in %.0f ms; web process peak %d MB (before %d MB)"
          % (len(bomb), result["refused"], result["ms"], peak_rss_mb(), before))
    page.close()


if __name__ == "__main__":
    main()
