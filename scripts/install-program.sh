#!/usr/bin/env bash
# Lays out a program folder: the programs and what lies beside them. Prints the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
dest=${1:?folder}
mkdir -p "$dest"
cp "$build/${TAVLO_TREE:-win64}/Tavlo.exe" "$build/${TAVLO_TREE:-win64}/auxrelay.exe" "$dest/"
echo "$dest"
