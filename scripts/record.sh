#!/usr/bin/env bash
# Records with Tavlo as a user would: lays out a program folder (scripts/install-program.sh),
# starts Tavlo, presses Record on its panel, waits SECONDS, presses Record again to stop, and
# prints the recording's path and what ffprobe reads in it. Needs the environment of
# scripts/wine-env.sh started (display, sound, Wine) and the prefix's stand-ins installed
# (scripts/install-prefix.sh); ./run --record does all of it.
#   scripts/record.sh [--installed] SECONDS [PROGRAM_FOLDER]
# --installed: the folder was installed already (by the installer); nothing is laid out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
installed=""
if [ "${1:-}" = --installed ]; then installed=1; shift; fi
seconds=${1:?seconds}
: "${WINEPREFIX:?source scripts/wine-env.sh and start Wine first}"
wine=${WINE:-/usr/lib/wine/wine64}
driver=$build/win64/tests/e2e/record_from_panel.exe
[ -f "$driver" ] || { echo "record: $driver is missing (scripts/build.sh win64)" >&2; exit 1; }
folder=${2:-$build/program}
[ -n "$installed" ] || folder=$("$root/scripts/install-program.sh" "$folder")
folder=$(cd "$folder" && pwd)

"$wine" "$folder/Tavlo.exe" </dev/null >/dev/null 2>&1 &
tavlo=$!
log=$(mktemp "${TMPDIR:-/tmp}/tavlo-record.XXXXXX")
trap 'rm -f "$log"; kill "$tavlo" 2>/dev/null || true' EXIT

echo "Tavlo started from $folder; pressing Record when its panel is up."
result=0
"$wine" "$driver" "$seconds" "Z:${folder//\//\\}" </dev/null 2>/dev/null | tr -d '\r' | tee "$log" ||
  result=$?
# The driver closes the panel, which ends Tavlo.
for _ in $(seq 100); do kill -0 "$tavlo" 2>/dev/null || break; sleep 0.1; done
grep -q '^FAILED' "$log" && result=1
[ "$result" -eq 0 ] || { echo "record: the recording did not complete" >&2; exit 1; }

windows_path=$(sed -n 's/^file=//p' "$log")
file=$("$wine" winepath -u "$windows_path" 2>/dev/null | tr -d '\r')
[ -s "$file" ] || { echo "record: no file at $windows_path" >&2; exit 1; }
echo
echo "Recording: $file"
ffprobe -v error -show_entries format=format_name,duration,size -of default=nw=1 "$file"
ffprobe -v error -count_frames -show_entries \
  stream=index,codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels \
  -of compact=p=0 "$file"
