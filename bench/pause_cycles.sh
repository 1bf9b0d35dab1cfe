#!/usr/bin/env bash
# Pause and resume: records in every format that pauses (Windows Media 9, Windows Media MPEG4,
# MPEG-2, MPEG-1) through the recording control, with CYCLES pause/resume cycles of about a
# second each, then reads each finished file with ffprobe: duration against the seconds recorded,
# and the end of the video against the end of the audio (in frames; the goal is at most one).
# Usage: bench/pause_cycles.sh [cycles]   (default 50; about 5 s per cycle and format)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
cycles=${1:-50}

. "$root/bench/bench_env.sh"
. "$root/tests/support/stream_end.sh"
bench_setup recording_tests Tavlo vidgrab clipweld
tavlo_start_sound
"$root/scripts/install-program.sh" "$out/program" >/dev/null
mkdir -p "$out/files"
TAVLO_PAUSE_CYCLES=$cycles TAVLO_PROGRAM_DIR=$(winpath "$out/program") \
  TAVLO_RECORDINGS_OUT=$(winpath "$out/files") \
  "$WINE" "$TAVLO_BUILD/win64/tests/recording/recording_tests.exe" --gtest_brief=1 \
  --gtest_filter='Formats/PauseCyclesTest.*' </dev/null || echo "(some cycles failed: see above)"

spans=$out/files/spans.txt
[ -f "$spans" ] || { echo "no recording was made"; exit 1; }
rate=15
printf '%-10s %6s %10s %10s %10s %10s %8s %12s\n' format cycles recorded_s file_s video_s audio_s frames "v-a frames"
while IFS= read -r line; do
  name=${line#*file=}
  name=${name//\\//}
  file=$out/files/$name
  recorded=$(sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$line")
  n=$(sed 's/.*cycles=\([0-9]*\).*/\1/' <<<"$line")
  format=$(sed 's/.*format=\([0-9]*\).*/\1/' <<<"$line")
  format=$(case $format in 0) echo MPEG-2;; 1) echo WM9;; 2) echo MPEG-1;; 3) echo WM-MP4;; esac)
  total=$(ffprobe </dev/null -v error -show_entries format=duration -of default=nw=1:nk=1 "$file")
  frames=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$file" | head -n1)
  vend=$(stream_end "$file" v:0)
  aend=$(stream_end "$file" a:0)
  gap=$(awk -v v="$vend" -v a="$aend" -v r="$rate" 'BEGIN {d = (v - a) * r; printf "%+.2f", d}')
  printf '%-10s %6s %10s %10.3f %10s %10s %8s %12s\n' "$format" "$n" "$recorded" "$total" "$vend" "$aend" "$frames" "$gap"
done <"$spans"
