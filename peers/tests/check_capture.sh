#!/usr/bin/env bash
# Runs the capture-graph tests under Wine (they record AVI files into a fresh folder and list
# what each file must show in expect.txt), then checks every file with ffprobe and ffmpeg:
# size, frame rate, frame count and the pixels at the corners of the first frame.
set -euo pipefail
. "$(dirname "$0")/../../tests/support/recorded_files.sh"
run_recording_tests check_capture TAVLO_PEERS_OUT "$@"

while next_expected; do
  info=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,r_frame_rate,nb_read_frames,pix_fmt -of default=nw=1 "$file") ||
    { fail "$name: ffprobe cannot read it"; continue; }
  get() { sed -n "s/^$1=//p" <<<"$info"; }
  [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
  [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
  [ "$(get r_frame_rate)" = "${want[rate]}/1" ] || fail "$name: rate $(get r_frame_rate), expected ${want[rate]}/1"
  frames=$(get nb_read_frames)
  frames_within "$frames" "${want[min]}" "${want[max]}" ||
    fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
  echo "$name: ${want[width]}x${want[height]} $(get pix_fmt) $(get r_frame_rate) fps, $frames frames"

  # The first frame as RGBA (A reads 255 for 24-bit video and must for 32-bit video).
  ffmpeg -nostdin -v error -y -i "$file" -frames:v 1 -f rawvideo -pix_fmt rgba "$out/frame.raw" ||
    { fail "$name: ffmpeg cannot decode a frame"; continue; }
  check_rgba_probes "$name" "${want[width]}" "$out/frame.raw"
done <"$out/expect.txt"

finish_checks check_capture "all recordings verified"
