#!/usr/bin/env bash
# Lays out a program folder: the programs and what lies beside them. Prints the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
dest=${1:?folder}
mkdir -p "$dest"
cp "$build/${TAVLO_TREE:-win64}/Tavlo.exe" "$build/${TAVLO_TREE:-win64}/auxrelay.exe" "$dest/"
# The outside programs the recorder starts from its own folder (stand-ins of the test build):
# vidgrab.exe, clipweld.exe and sonvu.exe.
for program in vidgrab clipweld sonvu; do
  stand_in=$build/win64/peers/programs/$program.exe
  if [ -f "$stand_in" ]; then cp "$stand_in" "$dest/"; fi
done
echo "$dest"
