#!/usr/bin/env bash
# Runs the capture-graph tests under Wine (they record AVI files into a fresh folder and list
# what each file must show in expect.txt), then checks every file with ffprobe and ffmpeg:
# size, frame rate, frame count and the pixels at the corners of the first frame.
set -euo pipefail
exe=$1
shift
out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-peers.XXXXXX")
trap 'rm -rf "$out"' EXIT

TAVLO_PEERS_OUT="Z:${out//\//\\}" "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1 "$@"
[ -f "$out/expect.txt" ] || { echo "check_capture: the tests listed no files" >&2; exit 1; }

failures=0
declare -A want
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

while read -r line; do
  [ -n "$line" ] || continue
  want=()
  probes=()
  for field in $line; do
    key=${field%%=*}
    value=${field#*=}
    if [ "$key" = probe ]; then probes+=("$value"); else want[$key]=$value; fi
  done
  file=$out/${want[file]}
  name=${want[file]}
  info=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,r_frame_rate,nb_read_frames,pix_fmt -of default=nw=1 "$file") ||
    { fail "$name: ffprobe cannot read it"; continue; }
  get() { sed -n "s/^$1=//p" <<<"$info"; }
  [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
  [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
  [ "$(get r_frame_rate)" = "${want[rate]}/1" ] || fail "$name: rate $(get r_frame_rate), expected ${want[rate]}/1"
  frames=$(get nb_read_frames)
  if [ "$frames" -lt "${want[min]}" ] || [ "$frames" -gt "${want[max]}" ]; then
    fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
  fi
  echo "$name: ${want[width]}x${want[height]} $(get pix_fmt) $(get r_frame_rate) fps, $frames frames"

  # The first frame as RGBA (A reads 255 for 24-bit video and must for 32-bit video).
  ffmpeg -nostdin -v error -y -i "$file" -frames:v 1 -f rawvideo -pix_fmt rgba "$out/frame.raw" ||
    { fail "$name: ffmpeg cannot decode a frame"; continue; }
  for probe in "${probes[@]}"; do
    IFS=: read -r x y r g b <<<"$probe"
    offset=$(( (y * want[width] + x) * 4 ))
    read -r pr pg pb pa < <(od -An -tu1 -j "$offset" -N4 "$out/frame.raw")
    if [ "$pr $pg $pb $pa" != "$r $g $b 255" ]; then
      fail "$name: pixel ($x,$y) is $pr $pg $pb alpha $pa, expected $r $g $b alpha 255"
    fi
  done
done <"$out/expect.txt"

if [ "$failures" -gt 0 ]; then
  echo "check_capture: $failures check(s) failed" >&2
  exit 1
fi
echo "check_capture: all recordings verified"
