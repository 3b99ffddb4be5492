#!/usr/bin/env bash
# CPU and memory of one window showing a clock that ticks each second, next to xclock and conky on the
# same private display. CPU is the share of one core used by the whole process tree (the program and its
# web, network and GPU processes) over the measured span; memory is the tree's PSS at the end.
#
#   bench/clock_cpu.sh [--seconds N] [--settle N] [--both]
#
# --both also measures the program with GPU compositing on (hardware acceleration "always"), to show what
# the default (never) saves. Uses the test host; VT_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60 settle=8 both=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --both) both=1; shift ;;
    *) echo "usage: $0 [--seconds N] [--settle N] [--both]" >&2; exit 2 ;;
  esac
done

host=${VT_BUILD_DIR:-$root/build}/native/tests/platform/vt-platform-host
[ -x "$host" ] || { echo "build the test host first: $host" >&2; exit 1; }

desk=$(mktemp -d /tmp/vt-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  tests/harness/desktop-env.sh stop "$desk" >/dev/null
  rm -rf "$desk"
}
trap cleanup EXIT
eval "$(tests/harness/desktop-env.sh start "$desk" 1920x1080)" >/dev/null

cat >"$desk/conky.conf" <<'CONF'
conky.config = { out_to_x = true, own_window = true, own_window_type = 'normal', update_interval = 1,
                 double_buffer = true, use_xft = true, font = 'DejaVu Sans:size=120',
                 minimum_width = 900, minimum_height = 400 }
conky.text = [[${time %H:%M:%S}]]
CONF

# measure PID SECONDS: prints "cpu_percent pss_mib" for PID and all its descendants.
measure() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys, time
root, span = int(sys.argv[1]), float(sys.argv[2])
tick = os.sysconf("SC_CLK_TCK")

def tree():
    parents = {}
    for e in os.listdir("/proc"):
        if e.isdigit():
            try:
                parents[int(e)] = int(open(f"/proc/{e}/stat").read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    found, todo = {root}, [root]
    while todo:
        p = todo.pop()
        for child, parent in parents.items():
            if parent == p and child not in found:
                found.add(child); todo.append(child)
    return found

def cpu(pids):
    total = {}
    for p in pids:
        try:
            f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total[p] = int(f[11]) + int(f[12])
        except OSError:
            pass
    return total

def pss(pids):
    kib = 0
    for p in pids:
        try:
            for line in open(f"/proc/{p}/smaps_rollup"):
                if line.startswith("Pss:"):
                    kib += int(line.split()[1])
        except OSError:
            pass
    return kib / 1024

pids = tree()
start, t0 = cpu(pids), time.monotonic()
time.sleep(span)
end, t1 = cpu(tree()), time.monotonic()
span = t1 - t0
used = sum(end[p] - start.get(p, 0) for p in end) / tick
for p in sorted(end):  # the breakdown by process goes to stderr
    name = open(f"/proc/{p}/comm").read().strip() if os.path.exists(f"/proc/{p}/comm") else "?"
    print(f"  {name:<16} {100 * (end[p] - start.get(p, 0)) / tick / span:6.2f}% {pss([p]):7.1f} MiB",
          file=sys.stderr)
print(f"{100 * used / span:.2f} {pss(tree()):.1f}")
PY
}

run() {  # name command...: starts it, settles, measures, stops it
  local name=$1; shift
  "$@" >"$desk/$name.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep "$settle"
  read -r cpu mem < <(measure "$pid" "$seconds" 2>"$desk/$name.breakdown")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%s %s %s\n' "$name" "$cpu" "$mem" >>"$desk/results"
}

: >"$desk/results"
run vellumtide "$host" --instance=vt-bench --page=/host/clock.html
[ "$both" = 1 ] && run vellumtide-gpu "$host" --instance=vt-bench --page=/host/clock.html --hardware-acceleration
run xclock xclock -update 1 -digital -geometry 900x400
run conky conky -c "$desk/conky.conf"

echo "clock in one 900x400 window, ${seconds} s after ${settle} s settle"
awk '
  { name[NR] = $1; cpu[NR] = $2; mem[NR] = $3; if ($1 == "vellumtide") { vc = $2; vm = $3 } }
  END {
    printf "%-15s %9s %10s %14s %14s\n", "program", "CPU %", "PSS MiB", "vellumtide/CPU", "vellumtide/PSS"
    for (i = 1; i <= NR; i++) {
      rc = cpu[i] > 0 ? sprintf("%.1fx", vc / cpu[i]) : "-"
      rm = mem[i] > 0 ? sprintf("%.1fx", vm / mem[i]) : "-"
      printf "%-15s %9.2f %10.1f %14s %14s\n", name[i], cpu[i], mem[i], rc, rm
    }
  }' "$desk/results"
for f in "$desk"/vellumtide*.breakdown; do
  echo "$(basename "$f" .breakdown) by process:"
  cat "$f"
done
