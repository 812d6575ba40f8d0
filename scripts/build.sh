#!/usr/bin/env bash
# Builds the native core and tests (sanitizers on), and the Windows programs for x64 and x86.
# Usage: scripts/build.sh [native|x64|x86|fuzz|bench|all]...   (default: all)
# bench: the native build without sanitizers, optimised, for benchmarks (build/<prefix>bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TAVREL_JOBS:-$(nproc)}
targets=("$@"); [ ${#targets[@]} -eq 0 ] && targets=(all)
build() {
  local name=$1; shift
  local dir="$root/build/${TAVREL_BUILD_PREFIX:-}$name"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
for t in "${targets[@]}"; do
  case $t in
    native) build native ;;
    x64) build x64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" ;;
    x86) build x86 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" ;;
    fuzz) CC=clang CXX=clang++ build fuzz -DTAVREL_FUZZ=ON ;;
    bench) build bench -DTAVREL_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release ;;
    all) build native
         build x64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
         build x86 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" ;;
    *) echo "unknown build: $t" >&2; exit 2 ;;
  esac
done
