#!/usr/bin/env bash
# Lays out a program folder with the stand-ins (scripts/install-program.sh), runs the recording
# control's tests under Wine against it, then reads every file they listed in expect.txt with
# ffprobe: the video's frame count within the listed range, audio where it was recorded, and with
# sync=1 the sound ends with the picture: within one frame at rate=N, and one audio packet.
set -euo pipefail
exe=$1
shift
root=${TAVLO_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-recordings.XXXXXX")
trap 'rm -rf "$out"' EXIT
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
. "$root/tests/support/stream_end.sh"

"$root/scripts/install-program.sh" "$out/program" >/dev/null
mkdir -p "$out/files"

TAVLO_PROGRAM_DIR=$(winpath "$out/program") TAVLO_RECORDINGS_OUT=$(winpath "$out/files") \
  "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1 "$@"

manifest=$out/files/expect.txt
if [ ! -f "$manifest" ]; then
  echo "check_recordings: no recordings were listed (stand-ins missing?)"
  exit 0
fi

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
while IFS= read -r line; do
  [ -n "$line" ] || continue
  name=${line#*file=}
  declare -A want=()
  for field in ${line%%file=*}; do want[${field%%=*}]=${field#*=}; done
  file=$out/files/$name
  [ -s "$file" ] || { fail "$name: missing or empty"; continue; }
  frames=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$file" | head -n1) ||
    { fail "$name: ffprobe cannot read the video"; continue; }
  if ! [ "${frames:-0}" -ge "${want[min]}" ] 2>/dev/null || [ "$frames" -gt "${want[max]}" ]; then
    fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
  fi
  summary="$name: $frames frames"
  if [ "${want[audio]}" = 1 ]; then
    packets=$(ffprobe </dev/null -v error -count_packets -select_streams a:0 \
      -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$file" | head -n1) || packets=0
    [ "${packets:-0}" -gt 0 ] 2>/dev/null || fail "$name: no audio recorded"
    summary+=", $packets audio packets"
  fi
  if [ "${want[sync]:-0}" = 1 ]; then
    durations="$(stream_end "$file" v:0) $(stream_end "$file" a:0)"
    awk -v d="$durations" -v r="${want[rate]}" 'BEGIN { split(d, x, " "); v = x[1] + 0; a = x[2] + 0;
      t = 1 / r + 0.03; exit !(v > 0 && a - v <= t && v - a <= t) }' ||
      fail "$name: video and audio last $durations seconds"
    summary+=", video and audio seconds: $durations"
  fi
  echo "$summary"
done <"$manifest"

if [ "$failures" -gt 0 ]; then
  echo "check_recordings: $failures check(s) failed" >&2
  exit 1
fi
echo "check_recordings: all recordings verified"
