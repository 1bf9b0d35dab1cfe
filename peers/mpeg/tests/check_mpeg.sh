#!/usr/bin/env bash
# Runs the MPEG graph tests under Wine (they record program streams into a fresh folder and
# list what each file must show in expect.txt), then checks every file with ffprobe and
# ffmpeg: the video's codec, size and rate, its picture count (exactly what the encoder wrote,
# and within one picture of duration x rate), the Layer II audio stream and its rate, the
# colours of the first picture, for an appended file the earlier segment it must start with,
# and with sound=S that the sound lasts the S seconds the test tone gave.
set -euo pipefail
. "$(dirname "$0")/../../../tests/support/recorded_files.sh"
. "$(dirname "$0")/../../../tests/support/stream_end.sh"
run_recording_tests check_mpeg TAVLO_PEERS_OUT "$@"

while next_expected; do
  video=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration -of default=nw=1 "$file" 2>&1 </dev/null) ||
    { fail "$name: ffprobe cannot read it: $video"; continue; }
  get() { sed -n "s/^$1=//p" <<<"$video"; }
  [ "$(get codec_name)" = "${want[codec]}" ] || fail "$name: video codec '$(get codec_name)', expected ${want[codec]}"
  [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
  [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
  [ "$(get r_frame_rate)" = "${want[rate]}" ] || fail "$name: rate $(get r_frame_rate), expected ${want[rate]}"
  frames=$(get nb_read_frames)
  duration=$(get duration)
  [ "$frames" = "${want[frames]}" ] || fail "$name: $frames pictures, the encoder wrote ${want[frames]}"
  # Within one picture of duration x rate.
  if ! awk -v f="$frames" -v d="$duration" -v r="${want[rate]}" \
      'BEGIN { split(r, q, "/"); e = d * q[1] / q[2]; exit !(f - e <= 1 && e - f <= 1) }'; then
    fail "$name: $frames pictures in $duration s at ${want[rate]}"
  fi

  audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate \
    -of default=nw=1 "$file" 2>&1 </dev/null) || true
  IFS=: read -r rate channels abitrate <<<"${want[audio]}"
  grep -qx "codec_name=mp2" <<<"$audio" || fail "$name: no Layer II audio stream: $audio"
  grep -qx "bit_rate=$abitrate" <<<"$audio" || fail "$name: audio bit rate: $audio"
  grep -qx "sample_rate=$rate" <<<"$audio" || fail "$name: audio rate: $audio"
  grep -qx "channels=$channels" <<<"$audio" || fail "$name: audio channels: $audio"
  if [ -n "${want[sound]:-}" ]; then
    # All the sound given, none held back at the stop: its last frame padded, no more.
    first=$(stream_start "$file" a:0)
    last=$(stream_end "$file" a:0)
    awk -v a="$first" -v e="$last" -v s="${want[sound]}" \
      'BEGIN { d = e - a; exit !(d >= s - 0.001 && d <= s + 1152 / 44100 + 0.001) }' ||
      fail "$name: the sound lasts $first..$last s, ${want[sound]} s were given"
  fi

  if [ -n "${want[prefix]:-}" ]; then
    base=$out/${want[prefix]}
    keep=$(( $(stat -c %s "$base") - 4 ))  # all but the earlier end code
    cmp -s -n "$keep" "$base" "$file" || fail "$name: does not start with ${want[prefix]}"
  fi
  echo "$name: ${want[width]}x${want[height]} $(get r_frame_rate) fps, $frames pictures in $duration s; audio $rate Hz x $channels"

  # The first picture as RGB: lossy, so within a tolerance.
  ffmpeg -nostdin -v error -y -i "$file" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$out/frame.raw" ||
    { fail "$name: ffmpeg cannot decode a picture"; continue; }
  for probe in "${probes[@]}"; do
    IFS=: read -r x y r g b <<<"$probe"
    offset=$(( (y * want[width] + x) * 3 ))
    read -r pr pg pb < <(od -An -tu1 -j "$offset" -N3 "$out/frame.raw")
    for pair in "$pr:$r" "$pg:$g" "$pb:$b"; do
      got=${pair%%:*}
      expected=${pair#*:}
      diff=$(( got > expected ? got - expected : expected - got ))
      if [ "$diff" -gt 12 ]; then
        fail "$name: pixel ($x,$y) is $pr $pg $pb, expected about $r $g $b"
        break
      fi
    done
  done
done <"$out/expect.txt"

finish_checks check_mpeg "all recordings verified"
