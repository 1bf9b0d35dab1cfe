#!/usr/bin/env bash
# MPEG recording benchmark: records WIDTHxHEIGHT at RATE fps for SECONDS s through the
# recorder's MPEG graph under Wine, on a virtual display with something moving on it (the
# capture benchmark's animation), and prints the pictures the encoder wrote, how many of them
# repeat a frame time the source skipped, the pictures ffprobe counts, and CPU seconds per
# recorded second. Run once per size.
# Usage: bench/mpeg.sh [seconds] [width] [height] [rate] [kbit/s]   (defaults 20 1280 720 30 6000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
seconds=${1:-20}
width=${2:-1280}
height=${3:-720}
rate=${4:-30}
kbps=${5:-6000}
requested=$((seconds * rate))

. "$root/bench/bench_env.sh"
bench_setup bench_mpeg bench_capture peer_mpeg
bench_animate $((seconds + 30)) "$width" "$height"

echo "Recording ${width}x${height} at $rate fps, $kbps kbit/s, for $seconds s on $DISPLAY ($requested frame times)..."
WINEDEBUG=+debugstr "$WINE" "$TAVLO_BUILD/win64/bench/bench_mpeg.exe" record "$seconds" 0 0 "$width" \
  "$height" "$rate" "$kbps" "Z:${out//\//\\}\\bench.mpg" </dev/null >"$out/result.txt" 2>"$out/log.txt"
result=$(tr -d '\r' <"$out/result.txt")
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$result"; }
probe=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,duration \
  -of default=nw=1 "$out/bench.mpg" </dev/null)
size=$(stat -c %s "$out/bench.mpg")

printf '\n%-48s %s\n' "frame times requested" "$requested"
printf '%-48s %s\n' "pictures written by the encoder" "$(field pictures)"
printf '%-48s %s\n' "  of them repeats of a skipped frame time" "$(field repeated)"
printf '%-48s %s\n' "  frames dropped by the encoder" "$(field dropped)"
printf '%-48s %s\n' "pictures in the file (ffprobe -count_frames)" "$(sed -n 's/^nb_read_frames=//p' <<<"$probe")"
printf '%-48s %s\n' "duration in the file (s)" "$(sed -n 's/^duration=//p' <<<"$probe")"
printf '%-48s %s\n' "file size (bytes)" "$size"
printf '%-48s %s\n' "CPU s per recorded s (recording process)" \
  "$(awk -v c="$(field cpu)" -v s="$(field seconds)" 'BEGIN{printf "%.3f", c / s}')"
sed -n 's/.*OutputDebugStringA "\(\(URevazaDarture\|MainConcept MPEG-2\)[^"]*\)\\n"$/\1/p' "$out/log.txt"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (2 cores)"
