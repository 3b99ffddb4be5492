#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer:
#   C++ unit tests (plain and sanitized), page logic under Node, fuzzing,
#   and whole-program tests under a private X display and session bus.
# Whole-program tests run in parallel, a worker per core (VT_TEST_WORKERS overrides).
# Each phase says how long it took; tests/out/phases has the times.
# Ends with one line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/tests/out
mkdir -p "$out"
: >"$out/counts"
: >"$out/phases"

# Sets cpu_used to the CPU seconds (user + system) that this script's finished children have used.
# `times` runs in this shell itself: in a subshell it would count only the subshell's children.
note_cpu() {
  times >"$out/times"
  cpu_used=$(tail -n1 "$out/times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] }
                                             printf "%d", s }')
}

# phase NAME COMMAND...: runs one step and notes its wall time and the CPU time it took.
phase() {
  local name=$1 start=$SECONDS cpu_start rc
  shift
  echo "== $name"
  note_cpu
  cpu_start=$cpu_used
  "$@"
  rc=$?
  note_cpu
  echo "$name: $((SECONDS - start)) s, CPU $((cpu_used - cpu_start)) s" | tee -a "$out/phases"
  return $rc
}

phase "packages" bash scripts/deps.sh --test || exit 1
phase "build" bash scripts/build.sh release || { echo "0 passed, 1 failed"; exit 1; }
phase "sanitized build" bash scripts/build.sh asan || { echo "0 passed, 1 failed"; exit 1; }
# The program users run and install, without test hooks: the tests check that it refuses them.
phase "app build" bash scripts/build.sh app || { echo "0 passed, 1 failed"; exit 1; }

count() { echo "$1 $2 $3" >>"$out/counts"; }

ctest_layer() {  # name build-dir
  local log=$out/ctest-$1.log
  ctest --test-dir "$2" -j "$(nproc)" --output-on-failure >"$log" 2>&1
  local total failed
  total=$(grep -oE 'out of [0-9]+' "$log" | grep -oE '[0-9]+' | tail -n1)
  failed=$(grep -oE '[0-9]+ tests failed' "$log" | grep -oE '[0-9]+' | tail -n1)
  total=${total:-0}; failed=${failed:-0}
  [ "$total" -eq 0 ] && ! grep -q 'No tests were found' "$log" && failed=1
  grep -E '^\s*[0-9]+ - |tests passed|Failed|\*\*\*' "$log" | tail -n 20
  count "$1" $((total - failed)) "$failed"
}

node_layer() {
  local files=()
  mapfile -t files < <(find tests/pages -name '*.test.js' | sort)
  [ ${#files[@]} -eq 0 ] && return
  local log=$out/node.log
  node --test "${files[@]}" >"$log" 2>&1
  local pass fail
  pass=$(grep -E '^# pass [0-9]+' "$log" | grep -oE '[0-9]+' | tail -n1)
  fail=$(grep -E '^# fail [0-9]+' "$log" | grep -oE '[0-9]+' | tail -n1)
  grep -E '^not ok|^# (tests|pass|fail)' "$log"
  count pages "${pass:-0}" "${fail:-1}"
}

script_layer() {  # name script: the script prints its own "N passed, N failed" last line
  [ -x "$2" ] || return
  local log=$out/$1.log
  "$2" >"$log" 2>&1
  local rc=$? line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n1)
  tail -n 5 "$log"
  if [ -n "$line" ]; then
    count "$1" "$(echo "$line" | cut -d' ' -f1)" "$(echo "$line" | cut -d' ' -f3)"
  else
    count "$1" 0 1
  fi
  [ $rc -ne 0 ] && [ -n "$line" ] && [ "$(echo "$line" | cut -d' ' -f3)" = 0 ] && count "$1-exit" 0 1
}

# pytest_pass NAME ARGS...: one pytest run over the whole-program tests, logged to tests/out/NAME.log.
pytest_pass() {
  local name=$1 log=$out/$1.log
  shift
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$@" >"$log" 2>&1
  local rc=$? last pass fail
  [ $rc -eq 5 ] && return  # no test selected for this pass
  last=$(grep -E '^=*\s*[0-9]+ (passed|failed|errors?)' "$log" | tail -n1)
  pass=$(echo "$last" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+')
  fail=$(echo "$last" | grep -oE '[0-9]+ (failed|errors?)' | awk '{ s += $1 } END { print s + 0 }')
  grep -E '^(FAILED|ERROR)' "$log" | head -n 20
  echo "$name: $last"
  count "$name" "${pass:-0}" "${fail:-0}"
  # A run that crashed or reported nothing counts as one failure of its own.
  if [ $rc -ne 0 ] && [ "${fail:-0}" -eq 0 ]; then
    echo "pytest ended with status $rc"
    count "$name-exit" 0 1
  fi
}

program_layer() {
  local files=()
  mapfile -t files < <(find tests/program -name 'test_*.py' | sort)
  [ ${#files[@]} -eq 0 ] && return
  # Each test has a private desktop, so they run side by side, a worker per core; a worker that crashes
  # counts its test as failed. Tests marked serial use something one machine has once and run after.
  local workers=${VT_TEST_WORKERS:-$(nproc)}
  pytest_pass program -n "$workers" --dist load -m "not serial" "${files[@]}"
  pytest_pass program-serial -m serial "${files[@]}"
}

phase "C++ unit tests"            ctest_layer unit build
phase "C++ unit tests, sanitized" ctest_layer asan build-asan
phase "page logic"                node_layer
phase "fuzzing"                   script_layer fuzz scripts/fuzz.sh
phase "whole program"             program_layer

echo "== summary"
awk '{ printf "%-12s %4d passed, %d failed\n", $1, $2, $3; p += $2; f += $3 }
     END { printf "%d passed, %d failed\n", p, f; exit (f > 0) }' "$out/counts"
