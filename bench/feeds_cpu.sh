#!/usr/bin/env bash
# CPU of the ticker, metrics and media threads with the program idle (no face window), beside the rest
# of the same process, in one run: each thread's user+system time over the span as a share of one core.
#
#   bench/feeds_cpu.sh [--seconds N] [--settle N]
#
# The program starts with --autostart (the main window stays hidden), the system and media widgets on,
# a fake tray watcher and a fake notification daemon. VT_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60 settle=5
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--settle N]" >&2; exit 2 ;;
  esac
done

binary=${VT_BUILD_DIR:-$root/build}/native/vellumtide
[ -x "$binary" ] || { echo "build the program first: $binary" >&2; exit 1; }

. bench/bench_desktop.sh
export HOME=$desk/home XDG_CONFIG_HOME=$desk/home/.config
mkdir -p "$XDG_CONFIG_HOME/com.vellumtide.desktop"
echo '{"widgets": {"sys": true, "media": true}}' >"$XDG_CONFIG_HOME/com.vellumtide.desktop/settings.json"

/usr/bin/python3 tests/harness/fake_sni_watcher.py >"$desk/watcher.log" 2>&1 & pids+=($!)
/usr/bin/python3 tests/harness/fake_notifications.py >"$desk/notify.log" 2>&1 & pids+=($!)
sleep 0.5
"$binary" --autostart >"$desk/program.log" 2>&1 & pids+=($!)
program=$!
sleep "$settle"

/usr/bin/python3 - "$program" "$seconds" <<'PY'
import os, sys, time
pid, span = int(sys.argv[1]), float(sys.argv[2])

# Time on a processor in nanoseconds (schedstat's first field: finer than the stat file's clock ticks,
# which at 10 ms each would round a quiet thread's minute to nothing).
def threads():
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            found[tid] = (name, int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0]))
        except OSError:
            pass
    return found

before = threads()
time.sleep(span)
after = threads()
feeds, rest = {}, 0
for tid, (name, ticks) in after.items():
    used = ticks - before.get(tid, (name, 0))[1]
    if name in ("vt-ticker", "vt-metrics", "vt-media"):
        feeds[name] = feeds.get(name, 0) + used
    else:
        rest += used
share = lambda ns: 100.0 * ns / 1e9 / span
print(f"span {span:.0f} s")
print("| thread | CPU % of one core |")
print("|---|---|")
for name in ("vt-ticker", "vt-metrics", "vt-media"):
    print(f"| {name} | {share(feeds.get(name, 0)):.3f} |")
print(f"| the three together | {share(sum(feeds.values())):.3f} |")
print(f"| the rest of the program (main loop, GTK, D-Bus threads) | {share(rest):.3f} |")
PY
