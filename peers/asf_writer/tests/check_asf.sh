#!/usr/bin/env bash
# Runs the ASF writer tests under Wine (they record into a fresh folder and list each file with
# what it must show in expect.txt), then checks every file with ffprobe and ffmpeg: streams,
# codecs (MPEG-4 video, Layer II audio), size, frame rate, frame count against duration x rate
# (or exactly), the picture the right way up (red top half, blue bottom half) and an audible
# tone.
set -euo pipefail
. "$(dirname "$0")/../../../tests/support/recorded_files.sh"
CHECK_MAY_RECORD_NOTHING=1 run_recording_tests check_asf TAVLO_ASF_OUT "$@"

probe() { ffprobe -v error -count_frames -select_streams "$1" -show_entries "stream=$2" -of default=nw=1 "$3"; }
field() { sed -n "s/^$1=//p" <<<"$2"; }
# awk decides comparisons of decimals.
holds() { awk "BEGIN { exit !($1) }"; }

while next_expected; do
  seconds=${want[seconds]}
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | sort | tr '\n' ' ') ||
    { fail "$name: ffprobe cannot read it"; continue; }
  expected=""
  [ "${want[audio]}" = 1 ] && expected+="audio "
  [ "${want[video]}" = 1 ] && expected+="video "
  [ "$streams" = "$expected" ] || fail "$name: streams '$streams', expected '$expected'"

  vdur=""
  if [ "${want[video]}" = 1 ]; then
    info=$(probe v:0 width,height,r_frame_rate,nb_read_frames,duration,codec_name "$file")
    w=$(field width "$info"); h=$(field height "$info"); rate=$(field r_frame_rate "$info")
    frames=$(field nb_read_frames "$info"); vdur=$(field duration "$info")
    [ "$(field codec_name "$info")" = mpeg4 ] || fail "$name: video codec $(field codec_name "$info"), expected mpeg4"
    [ "$w" = "${want[width]}" ] || fail "$name: width $w, expected ${want[width]}"
    [ "$h" = "${want[height]}" ] || fail "$name: height $h, expected ${want[height]}"
    [ "$rate" = "${want[rate]}/1" ] || fail "$name: rate $rate, expected ${want[rate]}/1"
    holds "$vdur >= $seconds * 0.7 && $vdur <= $seconds + 0.6" ||
      fail "$name: video lasts $vdur s, recorded for $seconds s"
    holds "($frames - $vdur * ${want[rate]}) <= 1 && ($vdur * ${want[rate]} - $frames) <= 1" ||
      fail "$name: $frames frames in $vdur s at ${want[rate]} fps"
    [ -z "${want[frames]:-}" ] || [ "$frames" = "${want[frames]}" ] ||
      fail "$name: $frames frames, expected ${want[frames]}"
    # The middle of each half of the first frame.
    if [ "${want[picture]:-}" = halves ]; then
      ffmpeg -nostdin -v error -y -i "$file" -map 0:v:0 -frames:v 1 -f rawvideo -pix_fmt rgb24 "$out/frame.raw" ||
        fail "$name: ffmpeg cannot decode a frame"
      x=$((w / 2))
      for spot in "$((h / 4)) red" "$((h * 3 / 4)) blue"; do
        read -r y colour <<<"$spot"
        read -r r g b < <(od -An -tu1 -j $(((y * w + x) * 3)) -N3 "$out/frame.raw")
        if [ "$colour" = red ]; then ok=$((r > 200 && g < 60 && b < 60)); else ok=$((b > 200 && r < 60 && g < 60)); fi
        [ "$ok" = 1 ] || fail "$name: pixel ($x,$y) is $r $g $b, expected $colour"
      done
    fi
    echo "$name: video ${w}x${h} at $rate, $frames frames in $vdur s"
  fi

  if [ "${want[audio]}" = 1 ]; then
    info=$(probe a:0 codec_name,sample_rate,channels,bit_rate,duration "$file")
    codec=$(field codec_name "$info"); srate=$(field sample_rate "$info")
    channels=$(field channels "$info"); adur=$(field duration "$info"); abits=$(field bit_rate "$info")
    [ "$codec $srate $channels" = "mp2 44100 2" ] ||
      fail "$name: audio $codec $srate Hz $channels channels, expected mp2 44100 Hz 2 channels"
    [ -z "${want[abitrate]:-}" ] || [ "$abits" = "${want[abitrate]}" ] ||
      fail "$name: audio at $abits bit/s, expected ${want[abitrate]}"
    holds "$adur >= $seconds * 0.5 && $adur <= $seconds + 0.6" ||
      fail "$name: audio lasts $adur s, recorded for $seconds s"
    [ -z "$vdur" ] || holds "($adur - $vdur) <= 0.6 && ($vdur - $adur) <= 0.6" ||
      fail "$name: audio lasts $adur s, video $vdur s"
    peak=$(ffmpeg -nostdin -v info -i "$file" -map 0:a:0 -af volumedetect -f null - 2>&1 |
      sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB.*/\1/p')
    holds "${peak:--99} > -30" || fail "$name: audio peak ${peak:-none} dB, expected the tone"
    echo "$name: audio $codec $srate Hz $channels ch, $adur s, peak $peak dB"
  fi
done <"$out/expect.txt"

finish_checks check_asf "all recordings verified"
