# Sourced by the shell benchmarks: a private desktop (Xvfb, openbox, a session bus) in $desk, ended
# with every process whose PID the benchmark adds to pids.
desk=$(mktemp -d /tmp/vt-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  tests/harness/desktop-env.sh stop "$desk" >/dev/null
  rm -rf "$desk"
}
trap cleanup EXIT
eval "$(tests/harness/desktop-env.sh start "$desk" 1920x1080)" >/dev/null
