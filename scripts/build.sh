#!/usr/bin/env bash
# Configures and builds the trees: build/native (pure core, tests, fuzzers), build/win32, build/win64;
# build/fuzz (the native tree optimised, for long fuzzing campaigns) only when asked for.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
what=${1:-all}
# Compiler outputs are cached across clones of the tree (paths below the tree are hashed
# relative to it), so a fresh clone rebuilds only what changed.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ "$what" = all ] || [ "$what" = native ]; then
  [ -f "$build/native/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build/native" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
  cmake --build "$build/native"
fi
if [ "$what" = fuzz ]; then
  [ -f "$build/fuzz/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$build/fuzz"
fi
# win32: the shipped 32-bit programs. win64: the same sources with the Windows tests and the
# stand-ins, run under 64-bit Wine (this machine runs no 32-bit code).
for tree in win32 win64; do
  if [ "$what" = all ] || [ "$what" = win ] || [ "$what" = "$tree" ]; then
    toolchain=$root/cmake/mingw-i686.cmake
    [ "$tree" = win64 ] && toolchain=$root/cmake/mingw-x86_64.cmake
    [ -f "$build/$tree/build.ninja" ] || cmake -S "$root" -B "$build/$tree" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build "$build/$tree"
  fi
done
