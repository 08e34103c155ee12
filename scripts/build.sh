#!/usr/bin/env bash
# Configures and builds one flavour of the program.
#   build.sh release   -> build/release (optimised program, tests included)
#   build.sh asan      -> build/asan (AddressSanitizer + UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
dir=build/$flavour
args=(-G Ninja -S . -B "$dir")
case $flavour in
  release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTANE_SANITIZE=ON -DVORTANE_BENCH=OFF) ;;
  debug) args+=(-DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
[ "${CI:-}" = "true" ] && args+=(-DVORTANE_WERROR=ON)
[ -f "$dir/build.ninja" ] || cmake "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
