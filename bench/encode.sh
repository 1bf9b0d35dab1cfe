#!/usr/bin/env bash
# Encoder benchmark: our stand-ins' encoders against ffmpeg's encoders of the same formats at
# the same bit rates, on the same two clips, in one run:
#   desktop  a real recording of a moving desktop (ffmpeg x11grab of the virtual display while
#            the capture benchmark's animation runs on it), kept as raw yuv420p;
#   text     a synthetic page of text scrolling up 2 rows a frame (ffmpeg drawtext).
# For each row it prints the bit rate against the target, the PSNR (ffmpeg's psnr filter against
# the source), the encoding speed in frames per second on one core, and our figures over
# ffmpeg's. A row is added with one bench_row call (format, clip, kbit/s, our encoder's format
# name for bench_encode, ffmpeg's encoder options).
# Usage: bench/encode.sh [seconds] [width] [height] [fps]   (defaults 6 1280 720 30)
#   BENCH_ENCODE=path/bench_encode.exe runs another build of our side (say, an older revision's)
#   against the same ffmpeg rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
seconds=${1:-6}
width=${2:-1280}
height=${3:-720}
fps=${4:-30}
frames=$((seconds * fps))

. "$root/bench/bench_env.sh"
bench_setup bench_encode bench_capture
bench_animate $((seconds + 30)) "$width" "$height"

raw() { echo "-f rawvideo -pix_fmt yuv420p -s ${width}x${height} -r $fps"; }
echo "Making the clips (${width}x${height}, $fps fps, $frames frames)..."
ffmpeg -nostdin -v error -f x11grab -framerate "$fps" -video_size "${width}x${height}" -i "$DISPLAY+0,0" \
  -frames:v "$frames" -pix_fmt yuv420p -f rawvideo -y "$out/desktop.yuv"
text=$out/text.txt
for _ in $(seq 6); do tr -cd '[:alnum:][:space:].,;:()-' <"$root/README.md"; done >"$text"
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
ffmpeg -nostdin -v error -f lavfi -i "color=c=white:s=${width}x${height}:r=$fps" -frames:v "$frames" \
  -vf "drawtext=fontfile=$font:textfile=$text:fontsize=18:fontcolor=black:line_spacing=4:x=24:y=24-2*n" \
  -pix_fmt yuv420p -f rawvideo -y "$out/text.yuv"

# psnr FILE CLIP: the average PSNR of FILE's pictures against the clip, picture by picture
# (decoded to raw first, so that no time stamp shifts one against the other).
psnr() {
  ffmpeg -nostdin -v error -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y "$out/decoded.yuv"
  ffmpeg -nostdin -v info $(raw) -i "$out/decoded.yuv" $(raw) -i "$out/$2.yuv" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR .*average:\([0-9.inf]*\).*/\1/p' | tail -n1
}
kbits() { awk -v b="$(stat -c %s "$1")" -v s="$seconds" 'BEGIN { printf "%.0f", b * 8 / s / 1000 }'; }

printf '\n%-8s %-8s %7s | %7s %6s %7s | %7s %6s %7s | %6s %6s\n' format clip target \
  "ours" "PSNR" "fps" "ffmpeg" "PSNR" "fps" "dPSNR" "speed"
printf '%-8s %-8s %7s | %7s %6s %7s | %7s %6s %7s | %6s %6s\n' "" "" "kbit/s" "kbit/s" "dB" "1 core" \
  "kbit/s" "dB" "1 core" "dB" "ratio"

bench_row() {
  local format=$1 clip=$2 kbps=$3 ours=$4
  shift 4
  local mine=$out/ours.$ours theirs=$out/theirs.$ours result cpu ours_fps ff_fps
  result=$("$WINE" "${BENCH_ENCODE:-$TAVLO_BUILD/win64/bench/bench_encode.exe}" "$ours" "Z:${out//\//\\}\\$clip.yuv" \
    "$width" "$height" "$fps" "$kbps" "Z:${mine//\//\\}" </dev/null | tr -d '\r')
  cpu=$(sed -n 's/.*cpu=\([0-9.]*\).*/\1/p' <<<"$result")
  ours_fps=$(awk -v f="$frames" -v c="$cpu" 'BEGIN { printf "%.1f", (c > 0 ? f / c : 0) }')
  # ffmpeg on one thread; its user time covers reading the raw clip too (the cheap part).
  cpu=$(ffmpeg -nostdin -benchmark $(raw) -i "$out/$clip.yuv" -threads 1 "$@" -b:v "${kbps}k" \
    -g $((2 * fps)) -bf 0 -y "$theirs" 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p')
  ff_fps=$(awk -v f="$frames" -v c="$cpu" 'BEGIN { printf "%.1f", (c > 0 ? f / c : 0) }')
  local a b ka kb
  a=$(psnr "$mine" "$clip")
  b=$(psnr "$theirs" "$clip")
  ka=$(kbits "$mine")
  kb=$(kbits "$theirs")
  printf '%-8s %-8s %7s | %7s %6s %7s | %7s %6s %7s | %6s %6s\n' "$format" "$clip" "$kbps" \
    "$ka ($(awk -v a="$ka" -v t="$kbps" 'BEGIN { printf "%+.0f%%", (a / t - 1) * 100 }'))" "$a" "$ours_fps" \
    "$kb" "$b" "$ff_fps" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%+.2f", a - b }')" \
    "$(awk -v a="$ours_fps" -v b="$ff_fps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}

for clip in desktop text; do
  bench_row MPEG-2 "$clip" 3000 mpeg2 -c:v mpeg2video -f mpeg2video
  bench_row MPEG-2 "$clip" 6000 mpeg2 -c:v mpeg2video -f mpeg2video
  bench_row MPEG-1 "$clip" 3000 mpeg1 -c:v mpeg1video -f mpeg1video
  bench_row MPEG-4 "$clip" 1200 mpeg4 -c:v mpeg4 -f m4v
  bench_row MPEG-4 "$clip" 3000 mpeg4 -c:v mpeg4 -f m4v
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (2 cores)"
