#!/usr/bin/env python3
"""The program's memory while it installs a large update: the installed program (cmake --install of the
build into a private prefix) on a private desktop, a signed release of 251 MiB (a program and 251 MiB of
random bytes, which do not compress) on the stand-in update server, installed from the tray.

    bench/update_memory.py [--filler-mib 251]

The new program empties itself when tried, so starting it fails and the program goes on: its peak
(VmHWM) is then read with the installation's download, verification and unpack behind it. At rest is
VmRSS once the tray entry shows, before the installation. VT_BUILD_DIR picks the build folder (default
build/)."""
import argparse
import base64
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "program"))

from conftest import wait_until  # noqa: E402
from main_window_cpu import end_desktop, fresh_desktop  # noqa: E402
from shell_program import Tray, tray_name  # noqa: E402
from stand_in_server import StandInServer  # noqa: E402
from test_update_install import ARCHIVE, install, release  # noqa: E402


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise RuntimeError(f"no {field} for {pid}")


def large_tree(folder, filler_mib):
    tree = folder / "tree"
    (tree / "bin").mkdir(parents=True)
    (tree / "bin" / "vellumtide").write_text('#!/bin/sh\necho "Vellumtide 0.2.0"\n: > "$0"\n')
    os.chmod(tree / "bin" / "vellumtide", 0o755)
    (tree / "share").mkdir()
    with open(tree / "share" / "filler", "wb") as filler:
        for _ in range(filler_mib):
            filler.write(os.urandom(1 << 20))
    return tree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--filler-mib", type=int, default=251)
    args = parser.parse_args()
    desktop = fresh_desktop()
    try:
        server = StandInServer(desktop)
        prefix = desktop.folder / "prefix"
        install(prefix)
        keys = desktop.folder / "keys"
        keys.mkdir()
        subprocess.run(["minisign", "-G", "-W", "-p", keys / "update.pub", "-s", keys / "update.key"], check=True,
                       capture_output=True)
        out = release(desktop.folder, server, large_tree(desktop.folder, args.filler_mib))
        server.routes({"GET /latest.json": {"file": str(out / "latest.json")},
                       f"GET /releases/{ARCHIVE}": {"file": str(out / ARCHIVE)}})
        base = f"https://127.0.0.1:{server.ready['port']}"
        flags = [f"--update-endpoint={base}/latest.json",
                 f"--update-key={base64.b64encode((keys / 'update.pub').read_bytes()).decode()}",
                 f"--update-ca={server.ready['ca']}"]
        process = desktop.start([str(prefix / "bin" / "vellumtide"), *server.program_args(), *flags],
                                env={**desktop.env, "TMPDIR": tempfile.gettempdir()})
        wait_until(lambda: tray_name(desktop, process.pid), timeout=30, what="the tray icon")
        tray = Tray(desktop, process.pid)
        wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=60,
                   what="the tray entry")
        at_rest = status_kib(process.pid, "VmRSS")
        tray.click("Install update (0.2.0)")
        wait_until(lambda: "the new version cannot start" in process.log_path.read_text(), timeout=600,
                   what="the installation to end")
        peak = status_kib(process.pid, "VmHWM")
        size = (out / ARCHIVE).stat().st_size
    finally:
        end_desktop(desktop)
    print(f"archive {size / (1 << 20):.1f} MiB")
    print(f"at rest {at_rest / 1024:.1f} MiB (VmRSS), peak {peak / 1024:.1f} MiB (VmHWM), "
          f"rise {(peak - at_rest) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
