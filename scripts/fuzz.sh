#!/usr/bin/env bash
# Fuzzes for a bounded time with libFuzzer (clang, ASan, UBSan), each target built straight from its
# sources: the settings text reader, the settings and account writers fed arbitrary bytes, and the
# updater's readers of what the update server sends (manifest, version, signature).
# Ends with "N passed, N failed" (one per target); exits non-zero on a crash.
#   FUZZ_SECONDS=45 FUZZ_WRITER_SECONDS=15 scripts/fuzz.sh
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-fuzz
src=$root/native/src
fuzz=$root/native/tests/state/fuzz
update_fuzz=$root/native/tests/update/fuzz
state_sources=("$src/state/json_read.cpp" "$src/state/json_text.cpp" "$src/state/read_rules.cpp"
               "$src/state/json_numbers.cpp" "$src/state/json_write.cpp" "$src/state/json_document.cpp"
               "$src/platform/utf8.cpp")
update_sources=("$src/update/minisign.cpp" "$src/update/version_order.cpp" "$src/update/manifest.cpp"
                "$src/bundle/version.cpp")
# The project's version, which CMake gives bundle/version.cpp.
read -r major minor patch < <(sed -nE 's/^project\(.* VERSION ([0-9]+)\.([0-9]+)\.([0-9]+).*/\1 \2 \3/p' CMakeLists.txt)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$src"
       -DVT_VERSION_MAJOR="$major" -DVT_VERSION_MINOR="$minor" -DVT_VERSION_PATCH="$patch")
passed=0
failed=0

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
  echo "clang++ not found"
  echo "0 passed, 1 failed"
  exit 1
fi

# compile SOURCE...: one compiler per source, side by side (each spends seconds on the json templates);
# prints the objects.
compile() {
  local pids=() source object ok=true
  for source in "$@"; do
    object=$out/obj/$(basename "$source" .cpp).o
    echo "$object"
    "$cxx" "${flags[@]}" -c "$source" -o "$object" >&2 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || ok=false; done
  $ok
}

mkdir -p "$out/obj"
echo "== building the fuzz targets"
mapfile -t objects < <(compile "${state_sources[@]}" "${update_sources[@]}" "$fuzz/settings_text_fuzz.cpp" \
  "$fuzz/settings_writer_fuzz.cpp" "$update_fuzz/update_input_fuzz.cpp")
built=$?
state_objects=("${objects[@]:0:${#state_sources[@]}}")
update_objects=("${objects[@]:${#state_sources[@]}:${#update_sources[@]}}")

# fuzz_target NAME SECONDS SEEDS [libFuzzer options...]: links NAME with the objects and libraries in
# `link` and runs it from the seed folder (none when empty).
fuzz_target() {
  local name=$1 seconds=$2 seeds=$3
  shift 3
  local dir=$out/$name
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ "$built" -ne 0 ] || ! "$cxx" "${flags[@]}" "${link[@]}" "$out/obj/$name.o" -o "$dir/$name"; then
    failed=$((failed + 1))
    return
  fi
  echo "== fuzzing $name for ${seconds}s"
  # The seeds stay in the repository; what the run finds goes to the build folder's corpus.
  "$dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$@" "$dir/corpus" ${seeds:+"$seeds"} 2>&1 |
    tail -n 25
  if [ "${PIPESTATUS[0]}" -eq 0 ]; then
    passed=$((passed + 1))
  else
    echo "crash inputs of $name: $(ls "$dir/artifacts" 2>/dev/null | tr '\n' ' ')"
    failed=$((failed + 1))
  fi
}

link=("${state_objects[@]}")
fuzz_target settings_text_fuzz "${FUZZ_SECONDS:-45}" "$fuzz/corpus" -max_len=4096 -dict="$fuzz/settings.dict"
fuzz_target settings_writer_fuzz "${FUZZ_WRITER_SECONDS:-15}" "" -max_len=1024 -len_control=0
link=("${state_objects[@]}" "${update_objects[@]}" -lsodium)
fuzz_target update_input_fuzz "${FUZZ_UPDATE_SECONDS:-15}" "$update_fuzz/corpus" -max_len=2048

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
