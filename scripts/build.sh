#!/usr/bin/env bash
# Configures and builds both trees: build/native (pure core, tests, fuzzers) and build/win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
what=${1:-all}
if [ "$what" = all ] || [ "$what" = native ]; then
  [ -f "$build/native/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build/native" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$build/native"
fi
if [ "$what" = all ] || [ "$what" = win ]; then
  [ -f "$build/win/build.ninja" ] || cmake -S "$root" -B "$build/win" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build/win"
fi
