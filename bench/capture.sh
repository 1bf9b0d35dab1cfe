#!/usr/bin/env bash
# Screen capture benchmark: records WIDTHxHEIGHT at RATE fps for SECONDS s on a virtual display
# with something moving on it, first through URevazaDarture -> AVI Mux -> file writer under
# Wine, then with ffmpeg -f x11grab (raw video) on the same display, region and rate. Prints
# frames delivered, dropped and in the file, and CPU seconds per recorded second, for both.
# Usage: bench/capture.sh [seconds] [width] [height] [rate] [screen]
#   (defaults 20 1280 720 30, on a virtual screen of WIDTHxHEIGHT or 1280x1024, whichever is
#   larger). bench/capture.sh alone runs 1280x720 and then 1920x1080 on a 1920x1080 screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
if [ $# -eq 0 ]; then
  "$0" 20 1280 720 30
  echo
  exec "$0" 20 1920 1080 30 1920x1080
fi
seconds=${1:-20}
width=${2:-1280}
height=${3:-720}
rate=${4:-30}
screen=${5:-$((width > 1280 ? width : 1280))x$((height > 1024 ? height : 1024))}
export TAVLO_SCREEN=$screen
requested=$((seconds * rate))

# Only what this benchmark needs (the bench program, the screen source, the file writer).
. "$root/bench/bench_env.sh"
bench_setup bench_capture
bench=$TAVLO_BUILD/win64/bench/bench_capture.exe
xvfb=$_tavlo_started_xvfb

# CPU ticks (user + system) of a process so far.
ticks() { [ -n "$1" ] && [ -r "/proc/$1/stat" ] && awk '{print $14 + $15}' "/proc/$1/stat" || echo 0; }
hz=$(getconf CLK_TCK)
# The wineserver of our prefix (there may be others on the machine).
wineserver_pid=""
for pid in $(pgrep -x "wineserver(64)?" || true); do
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
    wineserver_pid=$pid
  fi
done
# Children's CPU seconds from the `times` builtin's second line ("0m1.234s 0m0.567s").
child_cpu() {
  sed -n 2p "$1" | awk '{
    n = split($1 " " $2, t, " "); s = 0
    for (i = 1; i <= n; i++) { split(t[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.2f", s }'
}

# Something moving over the recorded rectangle for both recordings.
bench_animate $((2 * seconds + 30)) "$width" "$height"

echo "Recording ${width}x${height} at $rate fps for $seconds s on $DISPLAY ($screen, $requested frames requested)..."

# --- URevazaDarture -> AVI Mux -> file writer, under Wine ---
x0=$(ticks "$xvfb"); w0=$(ticks "$wineserver_pid")
(
  WINEDEBUG=+debugstr "$WINE" "$bench" record "$seconds" 0 0 "$width" "$height" "$rate" \
    "Z:${out//\//\\}\\tavlo.avi" </dev/null >"$out/tavlo.txt" 2>"$out/tavlo.log"
  times >"$out/tavlo.times"
)
x1=$(ticks "$xvfb"); w1=$(ticks "$wineserver_pid")
result=$(tr -d '\r' <"$out/tavlo.txt")
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
t_delivered=$(field delivered "$result")
t_dropped=$(field dropped "$result")
t_cpu=$(field cpu "$result")
t_seconds=$(field seconds "$result")
t_process=$(child_cpu "$out/tavlo.times")
t_file=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=nw=1:nk=1 "$out/tavlo.avi" </dev/null)
t_x=$(awk -v a="$x0" -v b="$x1" -v hz="$hz" 'BEGIN{printf "%.2f", (b - a) / hz}')
t_ws=$(awk -v a="$w0" -v b="$w1" -v hz="$hz" 'BEGIN{printf "%.2f", (b - a) / hz}')
rm -f "$out/tavlo.avi"

# --- ffmpeg -f x11grab, raw video ---
x0=$(ticks "$xvfb")
(
  ffmpeg -nostdin -v error -progress "$out/ffmpeg.progress" -f x11grab -framerate "$rate" \
    -video_size "${width}x${height}" -i "$DISPLAY+0,0" -t "$seconds" -c:v rawvideo -f rawvideo \
    -y "$out/x11.raw"
  times >"$out/ffmpeg.times"
)
x1=$(ticks "$xvfb")
f_delivered=$(sed -n 's/^frame=//p' "$out/ffmpeg.progress" | tail -1)
f_dropped=$(sed -n 's/^drop_frames=//p' "$out/ffmpeg.progress" | tail -1)
f_dup=$(sed -n 's/^dup_frames=//p' "$out/ffmpeg.progress" | tail -1)
f_process=$(child_cpu "$out/ffmpeg.times")
f_file=$(ffprobe -v error -f rawvideo -video_size "${width}x${height}" -pixel_format bgr0 \
  -framerate "$rate" -count_frames -show_entries stream=nb_read_frames -of default=nw=1:nk=1 \
  "$out/x11.raw" </dev/null)
f_x=$(awk -v a="$x0" -v b="$x1" -v hz="$hz" 'BEGIN{printf "%.2f", (b - a) / hz}')

per() { awk -v c="$1" -v s="$2" 'BEGIN{printf "%.3f", c / s}'; }
pct() { awk -v n="$1" -v d="$requested" 'BEGIN{printf "%.1f%%", 100 * n / d}'; }
load=$(cut -d' ' -f1-3 /proc/loadavg)
t_rate=$(per "$t_cpu" "$t_seconds")
t_all=$(per "$(awk -v a="$t_process" -v b="$t_x" -v c="$t_ws" 'BEGIN{print a + b + c}')" "$seconds")
f_rate=$(per "$f_process" "$seconds")
f_all=$(per "$(awk -v a="$f_process" -v b="$f_x" 'BEGIN{print a + b}')" "$seconds")

printf '\n%-46s %14s %14s\n' "" "URevazaDarture" "ffmpeg x11grab"
printf '%-46s %14s %14s\n' "frames requested" "$requested" "$requested"
printf '%-46s %14s %14s\n' "frames delivered" "$t_delivered" "$f_delivered"
printf '%-46s %14s %14s\n' "frames dropped" "$t_dropped" "$f_dropped"
printf '%-46s %14s %14s\n' "frames duplicated to fill gaps" "0" "$f_dup"
printf '%-46s %14s %14s\n' "frames in the file (ffprobe -count_frames)" "$t_file" "$f_file"
printf '%-46s %14s %14s\n' "distinct captured frames in the file" "$t_file" "$((f_file - f_dup))"
printf '%-46s %14s %14s\n' "  share of requested (distinct)" "$(pct "$t_file")" "$(pct "$((f_file - f_dup))")"
printf '%-46s %14s %14s\n' "CPU s per recorded s (recording process)" "$t_rate" "$f_rate"
printf '%-46s %14s %14s\n' "CPU s per recorded s (process+X server+wineserver)" "$t_all" "$f_all"
printf '\nratio URevazaDarture / ffmpeg, CPU per recorded second: %s (process), %s (with X server)\n' \
  "$(awk -v a="$t_rate" -v b="$f_rate" 'BEGIN{printf "%.2f", a / b}')" \
  "$(awk -v a="$t_all" -v b="$f_all" 'BEGIN{printf "%.2f", a / b}')"
sed -n 's/.*OutputDebugStringA "\(URevazaDarture: .*\)\\n"$/\1/p' "$out/tavlo.log"
echo "load average at the end: $load (2 cores)"
printf '(recording process: URevazaDarture over the %.2f s between Run and Stop by GetProcessTimes;\n whole Wine process incl. start-up %s s; ffmpeg whole process; X server %s s vs %s s; wineserver %s s)\n' \
  "$t_seconds" "$t_process" "$t_x" "$f_x" "$t_ws"
