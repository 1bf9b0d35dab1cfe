#!/usr/bin/env bash
# Runs the recording-graph tests under Wine (each records a file into a fresh folder and lists
# what the file must show in expect.txt), then reads every file with ffprobe: the video's size,
# frame rate and frame count (and codec where listed), the audio stream where audio was
# recorded (with its codec and bit rate where listed), and with kbps=N (N > 0) that the file
# holds N kbit/s within 20 % over the video's length. Where both were recorded, the sound ends
# with the picture: within one picture (pictures=N: a picture coded as repeated frames lasts
# them all), and one audio packet (a coded frame ends padded).
set -euo pipefail
. "$(dirname "$0")/../support/recorded_files.sh"
. "$(dirname "$0")/../support/stream_end.sh"
run_recording_tests check_graphs TAVLO_GRAPHS_OUT "$@"

while next_expected; do
  summary="$name:"

  if [ "${want[video]}" = 1 ]; then
    info=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
      -show_entries stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_frames -of default=nw=1 "$file") ||
      { fail "$name: ffprobe cannot read the video"; continue; }
    get() { sed -n "s/^$1=//p" <<<"$info" | head -n1; }
    [ -n "$(get width)" ] || { fail "$name: no video stream"; continue; }
    [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
    [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
    # The container's rate, or the average one where the container keeps none (ASF).
    rate_near "$(get r_frame_rate)" "${want[rate]}" || rate_near "$(get avg_frame_rate)" "${want[rate]}" ||
      fail "$name: frame rate $(get r_frame_rate) / $(get avg_frame_rate), expected ${want[rate]}"
    [ -z "${want[vcodec]:-}" ] || [ "$(get codec_name)" = "${want[vcodec]}" ] ||
      fail "$name: video codec $(get codec_name), expected ${want[vcodec]}"
    frames=$(get nb_read_frames)
    frames_within "$frames" "${want[min]}" "${want[max]}" ||
      fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
    summary+=" $(get width)x$(get height) $(get r_frame_rate) fps, $frames frames"
    check_kbps "$name" "$file" "$frames" "${want[rate]}" "${want[kbps]:-0}"
  fi

  audio=$(ffprobe </dev/null -v error -count_packets -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels,bit_rate,nb_read_packets -of default=nw=1 "$file") ||
    { fail "$name: ffprobe cannot read the audio"; continue; }
  packets=$(sed -n 's/^nb_read_packets=//p' <<<"$audio" | head -n1)
  if [ "${want[audio]}" = 1 ]; then
    [ "${packets:-0}" -gt 0 ] 2>/dev/null || fail "$name: no audio recorded"
    [ -z "${want[acodec]:-}" ] || grep -qx "codec_name=${want[acodec]}" <<<"$audio" ||
      fail "$name: audio codec: $audio"
    [ -z "${want[abitrate]:-}" ] || grep -qx "bit_rate=${want[abitrate]}" <<<"$audio" ||
      fail "$name: audio bit rate: $audio"
    summary+=", audio $(sed -n 's/^codec_name=//p' <<<"$audio" | head -n1) $(sed -n 's/^sample_rate=//p' <<<"$audio" | head -n1) Hz, $packets packets"
    if [ "${want[video]}" = 1 ]; then
      vend=$(stream_end "$file" v:0) aend=$(stream_end "$file" a:0)
      awk -v v="$vend" -v a="$aend" -v r="${want[pictures]:-${want[rate]}}" 'BEGIN {d = v - a; if (d < 0) d = -d; exit !(d <= 1 / r + 0.03)}' ||
        fail "$name: video ends at $vend s, audio at $aend s"
      summary+=", ending at $vend / $aend s"
    fi
  else
    [ -z "$packets" ] || fail "$name: an audio stream where none was recorded"
  fi
  echo "$summary"
done <"$out/expect.txt"

finish_checks check_graphs "all recordings verified"
