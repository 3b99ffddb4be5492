#!/usr/bin/env bash
# CPU and memory of one window showing a clock that ticks each second, next to xclock and conky on the
# same private display. CPU is the share of one core used by the whole process tree (the program and its
# web, network and GPU processes) over the measured span; memory is the tree's PSS at the end.
#
#   bench/clock_cpu.sh [--seconds N] [--settle N] [--both] [--faces [--before BUILD_DIR]]
#
# --faces measures the program's own face windows instead, beside a bare engine window, on two monitors:
# shown, covered and blanked, and the time to their first paint (bench/face_windows.py; needs root for
# Xorg's dummy driver); --before measures an earlier build's program beside this one's.
# --both also measures the program with GPU compositing on (hardware acceleration "always"), to show what
# the default (never) saves. Uses the test host; VT_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60 settle=8 both=0 faces=0 before=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --both) both=1; shift ;;
    --faces) faces=1; shift ;;
    --before) before=(--before "$2"); shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--settle N] [--both] [--faces [--before BUILD_DIR]]" >&2; exit 2 ;;
  esac
done

[ "$faces" = 1 ] && exec /usr/bin/python3 bench/face_windows.py --seconds "$seconds" --settle "$settle" "${before[@]}"

host=${VT_BUILD_DIR:-$root/build}/native/tests/platform/vt-platform-host
[ -x "$host" ] || { echo "build the test host first: $host" >&2; exit 1; }

. bench/bench_desktop.sh

cat >"$desk/conky.conf" <<'CONF'
conky.config = { out_to_x = true, own_window = true, own_window_type = 'normal', update_interval = 1,
                 double_buffer = true, use_xft = true, font = 'DejaVu Sans:size=120',
                 minimum_width = 900, minimum_height = 400 }
conky.text = [[${time %H:%M:%S}]]
CONF

# measure PID SECONDS: prints "cpu_percent pss_mib" for PID and all its descendants.
measure() {
  /usr/bin/python3 "$root/bench/process_tree.py" "$1" "$2"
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
