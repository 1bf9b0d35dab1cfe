#!/usr/bin/env bash
# Runs a stand-in program's tests under Wine (they write files into a fresh folder and list what
# each must show in expect.txt), then reads every listed file with ffprobe: the video's size,
# rate and frame count, codec (vcodec=) and bit rate (kbps=, within 20 %) where listed; the audio
# stream and its codec (acodec=); with loud=1 that the audio is not silence.
set -euo pipefail
. "$(dirname "$0")/../../../tests/support/recorded_files.sh"
run_recording_tests check_programs TAVLO_PROGRAMS_OUT "$@"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  want=()
  # file=<name with blanks> comes first; the other fields have no blanks.
  rest=${line#file=}
  name=$(sed -E 's/ [a-z_]+=.*$//' <<<"$rest")
  for field in ${rest#"$name"}; do want[${field%%=*}]=${field#*=}; done
  file=$out/$name
  [ -s "$file" ] || { fail "$name: missing or empty"; continue; }
  summary="$name:"

  if [ -n "${want[width]:-}" ]; then
    info=$(ffprobe </dev/null -v error -count_frames -select_streams v:0 \
      -show_entries stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_frames -of default=nw=1 "$file") ||
      { fail "$name: ffprobe cannot read the video"; continue; }
    get() { sed -n "s/^$1=//p" <<<"$info" | head -n1; }
    [ "$(get width)" = "${want[width]}" ] || fail "$name: width $(get width), expected ${want[width]}"
    [ "$(get height)" = "${want[height]}" ] || fail "$name: height $(get height), expected ${want[height]}"
    rate_near "$(get r_frame_rate)" "${want[rate]}" || rate_near "$(get avg_frame_rate)" "${want[rate]}" ||
      fail "$name: frame rate $(get r_frame_rate) / $(get avg_frame_rate), expected ${want[rate]}"
    frames=$(get nb_read_frames)
    if [ -n "${want[frames]:-}" ]; then
      [ "$frames" = "${want[frames]}" ] || fail "$name: $frames frames, expected ${want[frames]}"
    elif ! frames_within "$frames" "${want[min]}" "${want[max]}"; then
      fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
    fi
    [ -z "${want[vcodec]:-}" ] || [ "$(get codec_name)" = "${want[vcodec]}" ] ||
      fail "$name: video codec $(get codec_name), expected ${want[vcodec]}"
    summary+=" $(get codec_name) $(get width)x$(get height) $(get r_frame_rate) fps, $frames frames"
    check_kbps "$name" "$file" "$frames" "${want[rate]}" "${want[kbps]:-0}"
  fi

  if [ "${want[audio]:-0}" = 1 ]; then
    audio=$(ffprobe </dev/null -v error -count_packets -select_streams a:0 \
      -show_entries stream=codec_name,sample_rate,nb_read_packets -of default=nw=1 "$file") ||
      { fail "$name: ffprobe cannot read the audio"; continue; }
    packets=$(sed -n 's/^nb_read_packets=//p' <<<"$audio" | head -n1)
    [ "${packets:-0}" -gt 0 ] 2>/dev/null || fail "$name: no audio"
    [ -z "${want[acodec]:-}" ] || grep -qx "codec_name=${want[acodec]}" <<<"$audio" ||
      fail "$name: audio codec: $audio"
    summary+=", audio $(sed -n 's/^codec_name=//p' <<<"$audio" | head -n1) $(sed -n 's/^sample_rate=//p' <<<"$audio" | head -n1) Hz"
    if [ "${want[loud]:-0}" = 1 ]; then
      peak=$(ffmpeg -nostdin -v info -i "$file" -map 0:a:0 -af volumedetect -f null - 2>&1 |
        sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB.*/\1/p' | head -n1)
      awk -v p="${peak:--99}" 'BEGIN { exit !(p > -20) }' || fail "$name: the audio is silent (peak ${peak:-none} dB)"
      summary+=", peak $peak dB"
    fi
  fi
  echo "$summary"
done <"$out/expect.txt"

finish_checks check_programs "all files verified"
