#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [release|asan|app]
#   release  build/: what the tests run (with test hooks: a stand-in product and update server may be named)
#   asan     build-asan/: the core logic under the sanitizers
#   app      build-app/: the program users run and install (scripts/run.sh, cmake --install), no test hooks
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
targets=()
case "$kind" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TEST_HOOKS=ON) ;;
  # Sanitizers cover the core logic; the GTK/WebKit program is exercised under Xvfb instead.
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_DESKTOP=OFF -DVT_TEST_HOOKS=ON) ;;
  app) dir=build-app; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TEST_HOOKS=OFF); targets=(--target vellumtide) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

# ccache, where installed, keeps compiled files across build folders and clones: paths below the
# repository are hashed relative to it, so another clone of the same sources finds them too.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=true
fi

cmake -S . -B "$dir" -G Ninja -DVT_WERROR=$werror "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
