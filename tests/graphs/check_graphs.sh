#!/usr/bin/env bash
# Runs the recording-graph tests under Wine (each records a file into a fresh folder and lists
# what the file must show in expect.txt), then reads every file with ffprobe: the video's size,
# frame rate and frame count, and the audio stream where audio was recorded.
set -euo pipefail
exe=$1
shift
out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-graphs.XXXXXX")
trap 'rm -rf "$out"' EXIT

TAVLO_GRAPHS_OUT="Z:${out//\//\\}" "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1 "$@"
[ -f "$out/expect.txt" ] || { echo "check_graphs: the tests listed no files" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
declare -A want

while read -r line; do
  [ -n "$line" ] || continue
  want=()
  for field in $line; do want[${field%%=*}]=${field#*=}; done
  name=${want[file]}
  file=$out/$name
  [ -s "$file" ] || { fail "$name: missing or empty"; continue; }
  summary="$name:"

  if [ "${want[video]}" = 1 ]; then
    info=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
      -show_entries stream=width,height,r_frame_rate,avg_frame_rate,nb_read_frames -of default=nw=1 "$file") ||
      { fail "$name: ffprobe cannot read the video"; continue; }
    get() { sed -n "s/^$1=//p" <<<"$info" | head -n1; }
    [ -n "$(get width)" ] || { fail "$name: no video stream"; continue; }
    [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
    [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
    # The container's rate, or the average one where the container keeps none (ASF).
    rate_ok=0
    for r in "$(get r_frame_rate)" "$(get avg_frame_rate)"; do
      awk -v r="$r" -v w="${want[rate]}" 'BEGIN { split(r, f, "/"); if (f[2] == 0) exit 1;
        d = f[1] / f[2] - w; exit !(d < 0.05 * w && d > -0.05 * w) }' && rate_ok=1 && break
    done
    [ "$rate_ok" = 1 ] || fail "$name: frame rate $(get r_frame_rate) / $(get avg_frame_rate), expected ${want[rate]}"
    frames=$(get nb_read_frames)
    if ! [ "${frames:-0}" -ge "${want[min]}" ] 2>/dev/null || [ "$frames" -gt "${want[max]}" ]; then
      fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
    fi
    summary+=" $(get width)x$(get height) $(get r_frame_rate) fps, $frames frames"
  fi

  audio=$(ffprobe </dev/null -v error -count_packets -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels,nb_read_packets -of default=nw=1 "$file") ||
    { fail "$name: ffprobe cannot read the audio"; continue; }
  packets=$(sed -n 's/^nb_read_packets=//p' <<<"$audio" | head -n1)
  if [ "${want[audio]}" = 1 ]; then
    [ "${packets:-0}" -gt 0 ] 2>/dev/null || fail "$name: no audio recorded"
    summary+=", audio $(sed -n 's/^codec_name=//p' <<<"$audio" | head -n1) $(sed -n 's/^sample_rate=//p' <<<"$audio" | head -n1) Hz, $packets packets"
  else
    [ -z "$packets" ] || fail "$name: an audio stream where none was recorded"
  fi
  echo "$summary"
done <"$out/expect.txt"

if [ "$failures" -gt 0 ]; then
  echo "check_graphs: $failures check(s) failed" >&2
  exit 1
fi
echo "check_graphs: all recordings verified"
