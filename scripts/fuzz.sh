#!/usr/bin/env bash
# Fuzzes the settings text reader for a bounded time with libFuzzer (clang, ASan, UBSan).
# Built straight from the state sources. Ends with "N passed, N failed"; exits non-zero on a crash.
#   FUZZ_SECONDS=45 scripts/fuzz.sh
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-45}
out=$root/build-fuzz
src=$root/native/src/state
fuzz=$root/native/tests/state/fuzz
mkdir -p "$out/corpus" "$out/artifacts"

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
  echo "clang++ not found"
  echo "0 passed, 1 failed"
  exit 1
fi

echo "== building the settings text fuzzer"
if ! "$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/native/src" \
    "$fuzz/settings_text_fuzz.cpp" \
    "$src/json_read.cpp" "$src/json_text.cpp" "$src/read_rules.cpp" \
    "$src/json_numbers.cpp" "$src/json_write.cpp" "$src/json_document.cpp" \
    -o "$out/settings_text_fuzz"; then
  echo "0 passed, 1 failed"
  exit 1
fi

echo "== fuzzing for ${seconds}s"
# The seeds stay in the repository; what the run finds goes to the build folder's corpus.
"$out/settings_text_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict="$fuzz/settings.dict" -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/corpus" "$fuzz/corpus" 2>&1 | tail -n 25
rc=${PIPESTATUS[0]}

if [ "$rc" -eq 0 ]; then
  echo "1 passed, 0 failed"
else
  echo "crash inputs: $(ls "$out/artifacts" 2>/dev/null | tr '\n' ' ')"
  echo "0 passed, 1 failed"
  exit 1
fi
