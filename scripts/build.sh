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

# These builds are what the tests run: they may be pointed at a stand-in product server.
cmake -S . -B "$dir" -G Ninja -DVT_WERROR=$werror -DVT_TEST_HOOKS=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
