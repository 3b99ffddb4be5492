#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [release|asan]
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
case "$kind" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # Sanitizers cover the core logic; the GTK/WebKit program is exercised under Xvfb instead.
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_DESKTOP=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

# ccache, where installed, keeps compiled files across build folders and clones: paths below the
# repository are hashed relative to it, so another clone of the same sources finds them too.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=true
fi

# These builds are what the tests run: they may be pointed at a stand-in product server.
cmake -S . -B "$dir" -G Ninja -DVT_WERROR=$werror -DVT_TEST_HOOKS=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
