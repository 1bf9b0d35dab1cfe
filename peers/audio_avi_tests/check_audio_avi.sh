#!/usr/bin/env bash
# Runs the audio and MPEG-4 AVI graph tests under Wine (they record into a fresh folder and
# list what each file must show in expect.txt), then checks every file with one ffprobe and
# one ffmpeg run:
#   kind=wav: read as WAV, the audio format and duration, and not silent;
#   kind=avi: video codec (when listed), size, rate, frame count and corner pixels of the
#             first frame, and the audio stream (codec, channels, rate, not silent) when one
#             is expected.
set -euo pipefail
. "$(dirname "$0")/../../tests/support/recorded_files.sh"
run_recording_tests check_audio_avi TAVLO_PEERS_OUT "$@"
in_range() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "" && v >= lo && v <= hi) }'; }
# Not silent: the loudest sample is above -40 dBFS.
loud_enough() { awk -v v="$1" 'BEGIN { exit !(v != "" && v > -40) }'; }

while next_expected; do
  # field(stream kind, key): a value of the first video or audio stream, or of the format.
  info=$(ffprobe </dev/null -v error -count_frames -show_entries \
    stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,channels,sample_rate,sample_fmt:format=format_name,duration \
    -of compact=p=0:nk=0 "$file") || { fail "$name: ffprobe cannot read it"; continue; }
  field() { grep -m1 -e "$1" <<<"$info" | tr '|' '\n' | sed -n "s/^$2=//p"; }
  video=codec_type=video audio=codec_type=audio format=format_name

  # One ffmpeg run: the first video frame as RGBA (when there is video) and the loudness.
  args=(-nostdin -v info -y -i "$file")
  if [ "${want[kind]}" = avi ]; then
    args+=(-map 0:v:0 -frames:v 1 -f rawvideo -pix_fmt rgba "$out/frame.raw")
  fi
  if [ "${want[kind]}" = wav ] || [ -n "${want[audio]:-}" ]; then
    args+=(-map 0:a:0 -af volumedetect -f null -)
  fi
  log=$(ffmpeg "${args[@]}" 2>&1) || { fail "$name: ffmpeg cannot decode it"; continue; }
  volume=$(sed -n 's/.*max_volume: \(-\{0,1\}[0-9.]*\) dB.*/\1/p' <<<"$log" | tail -1)

  if [ "${want[kind]}" = wav ]; then
    [ "$(field "$format" format_name)" = wav ] || fail "$name: not read as WAV"
    duration=$(field "$format" duration)
    in_range "$duration" "${want[min]}" "${want[max]}" || fail "$name: $duration s, expected ${want[min]}..${want[max]}"
    got="$(field "$audio" codec_name):$(field "$audio" sample_fmt):$(field "$audio" channels):$(field "$audio" sample_rate)"
    [ "$got" = "pcm_s16le:${want[format]}:${want[channels]}:${want[rate]}" ] ||
      fail "$name: audio $got, expected pcm_s16le:${want[format]}:${want[channels]}:${want[rate]}"
    loud_enough "$volume" || fail "$name: the audio is silent (max volume ${volume:-?} dB)"
    echo "$name: WAV $got, $duration s, max volume $volume dB"
    continue
  fi

  [ -z "${want[vcodec]:-}" ] || [ "$(field "$video" codec_name)" = "${want[vcodec]}" ] ||
    fail "$name: video codec $(field "$video" codec_name), expected ${want[vcodec]}"
  [ "$(field "$video" width)x$(field "$video" height)" = "${want[width]}x${want[height]}" ] ||
    fail "$name: size $(field "$video" width)x$(field "$video" height), expected ${want[width]}x${want[height]}"
  [ "$(field "$video" r_frame_rate)" = "${want[rate]}/1" ] ||
    fail "$name: rate $(field "$video" r_frame_rate), expected ${want[rate]}/1"
  frames=$(field "$video" nb_read_frames)
  frames_within "$frames" "${want[min]}" "${want[max]}" || fail "$name: $frames frames, expected ${want[min]}..${want[max]}"
  echo "$name: ${want[width]}x${want[height]} $(field "$video" r_frame_rate) fps, $frames frames"
  check_rgba_probes "$name" "${want[width]}" "$out/frame.raw" "${want[tolerance]:-0}"
  if [ -n "${want[audio]:-}" ]; then
    got="$(field "$audio" codec_name):$(field "$audio" channels):$(field "$audio" sample_rate)"
    [ "$got" = "${want[audio]}" ] || fail "$name: audio ${got}, expected ${want[audio]}"
    loud_enough "$volume" || fail "$name: the audio is silent (max volume ${volume:-?} dB)"
    echo "$name: audio $got, max volume $volume dB"
  fi
done <"$out/expect.txt"

finish_checks check_audio_avi "all recordings verified"
