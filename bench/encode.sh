#!/usr/bin/env bash
# Encoder benchmark: our stand-ins' encoders against ffmpeg's encoders of the same formats at
# the same bit rates, on the same two clips, in one run:
#   desktop  a real recording of a moving desktop (ffmpeg x11grab of the virtual display while
#            the capture benchmark's animation runs on it), kept as raw yuv420p;
#   text     a synthetic page of text scrolling up 2 rows a frame (ffmpeg drawtext).
# For each row it prints both encoders' actual bit rates against the target, the PSNR (ffmpeg's
# psnr filter against the source), the encoding speed in frames per second on one core, and
# our figures over ffmpeg's. A row is added with one bench_row call (format, clip, kbit/s, our
# encoder's format name for bench_encode, our decoder buffer in kbit, ffmpeg's options).
# Quality is compared at the same rate ("same"): ffmpeg gets our rate as its target and as the
# fill rate of a buffer the size of ours (-maxrate, -bufsize); where it lands more than 3 %
# from our actual rate it encodes up to twice more, its target scaled by our rate over what it
# reached, and its PSNR at our rate is read off the line between the runs below and above it.
# Where ffmpeg cannot reach our rate at all (at its finest or coarsest quantiser), both are
# compared at the rate it came nearest to: ours is run once more there. dPSNR is ours minus
# ffmpeg's at that rate.
# Usage: bench/encode.sh [seconds] [width] [height] [fps]   (defaults 6 1280 720 30)
#   BENCH_ENCODE=path/bench_encode.exe runs another build of our side (say, an older revision's)
#   against the same ffmpeg rows; BENCH_CLIPS=folder keeps the clips there for the next run;
#   BENCH_ROWS=regex runs only the rows whose "format clip kbit/s" it matches ("MPEG-4 desktop").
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

raw() { echo "-f rawvideo -pix_fmt yuv420p -s ${width}x${height} -r $fps"; }
# With BENCH_CLIPS set, the clips are kept in that folder and the next run of the same size and
# length takes them from there (the desktop clip differs a little from one grab to the next).
clips=${BENCH_CLIPS:-$out}
mkdir -p "$clips"
# $desktop and $text: the clips' files (bench_row names a clip by its variable).
desktop=$clips/desktop-${width}x${height}-$frames.yuv
text=$clips/text-${width}x${height}-$frames.yuv
if [ ! -s "$desktop" ]; then
  echo "Grabbing the desktop clip (${width}x${height}, $fps fps, $frames frames)..."
  bench_animate $((seconds + 30)) "$width" "$height"
  ffmpeg -nostdin -v error -f x11grab -framerate "$fps" -video_size "${width}x${height}" -i "$DISPLAY+0,0" \
    -frames:v "$frames" -pix_fmt yuv420p -f rawvideo -y "$desktop"
fi
if [ ! -s "$text" ]; then
  for _ in $(seq 6); do tr -cd '[:alnum:][:space:].,;:()-' <"$root/README.md"; done >"$out/text.txt"
  font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  ffmpeg -nostdin -v error -f lavfi -i "color=c=white:s=${width}x${height}:r=$fps" -frames:v "$frames" \
    -vf "drawtext=fontfile=$font:textfile=$out/text.txt:fontsize=18:fontcolor=black:line_spacing=4:x=24:y=24-2*n" \
    -pix_fmt yuv420p -f rawvideo -y "$text"
fi

# psnr FILE CLIP: the average PSNR of FILE's pictures against the clip, picture by picture
# (decoded to raw first, so that no time stamp shifts one against the other).
psnr() {
  ffmpeg -nostdin -v error -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y "$out/decoded.yuv"
  ffmpeg -nostdin -v info $(raw) -i "$out/decoded.yuv" $(raw) -i "${!2}" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR .*average:\([0-9.inf]*\).*/\1/p' | tail -n1
}
kbits() { awk -v b="$(stat -c %s "$1")" -v s="$seconds" 'BEGIN { printf "%.0f", b * 8 / s / 1000 }'; }

line='%-7s %-7s %6s | %11s %6s %6s | %7s %6s %6s | %7s %6s %6s | %6s %5s\n'
printf "\n$line" format clip target "ours" "PSNR" "fps" "ffmpeg" "PSNR" "fps" "same" "ours" "ffmpeg" "dPSNR" speed
printf "$line" "" "" "kbit/s" "kbit/s" "dB" "1 core" "kbit/s" "dB" "1 core" "kbit/s" "dB" "dB" "dB" "ratio"

calc() { awk "BEGIN { $1 }"; }
# ffmpeg_run OUT CLIP KBPS BUFSIZE OPTIONS...: ffmpeg on one thread at KBPS through a buffer of
# BUFSIZE kbit; prints its user time (which covers reading the raw clip too, the cheap part).
ffmpeg_run() {
  local file=$1 clip=$2 kbps=$3 bufsize=$4
  shift 4
  ffmpeg -nostdin -benchmark $(raw) -i "${!clip}" -threads 1 "$@" -b:v "${kbps}k" -maxrate "${kbps}k" \
    -bufsize "${bufsize}k" -g $((2 * fps)) -bf 0 -y "$file" 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p'
}
# ours_run OUT CLIP KBPS FORMAT: our encoder; prints its CPU seconds.
ours_run() {
  "$WINE" "${BENCH_ENCODE:-$TAVLO_BUILD/win64/bench/bench_encode.exe}" "$4" "$(winpath "${!2}")" \
    "$width" "$height" "$fps" "$3" "$(winpath "$1")" </dev/null | tr -d '\r' | sed -n 's/.*cpu=\([0-9.]*\).*/\1/p'
}
# at_rate K: from lines "kbit/s PSNR" of runs, the PSNR at K on the line between the nearest
# runs below and above it, or where no two runs bracket K, the nearest run's "kbit/s PSNR".
at_rate() {
  awk -v ka="$1" '
    { k[NR] = $1; p[NR] = $2 }
    END {
      for (i = 1; i <= NR; i++) {
        if (k[i] <= ka && (lo == "" || k[i] > k[lo])) lo = i
        if (k[i] >= ka && (hi == "" || k[i] < k[hi])) hi = i
        if (near == "" || (k[i] - ka) ^ 2 < (k[near] - ka) ^ 2) near = i
      }
      if (lo != "" && hi != "" && k[hi] > k[lo]) printf "%.0f %.2f\n", ka, p[lo] + (p[hi] - p[lo]) * (ka - k[lo]) / (k[hi] - k[lo])
      else printf "%.0f %.2f\n", k[near], p[near]
    }'
}
off() { calc "exit !($1 < $2 * 0.97 || $1 > $2 * 1.03)"; }  # whether rate $1 is more than 3 % from $2

bench_row() {
  local format=$1 clip=$2 kbps=$3 ours=$4 bufsize=$5
  shift 5
  [[ "$format $clip $kbps" =~ ${BENCH_ROWS:-.} ]] || return 0
  local mine=$out/ours.$ours theirs=$out/theirs.$ours again=$out/again.$ours cpu ours_fps ff_fps
  cpu=$(ours_run "$mine" "$clip" "$kbps" "$ours")
  ours_fps=$(calc "printf \"%.1f\", ($cpu > 0 ? $frames / $cpu : 0)")
  cpu=$(ffmpeg_run "$theirs" "$clip" "$kbps" "$bufsize" "$@")
  ff_fps=$(calc "printf \"%.1f\", ($cpu > 0 ? $frames / $cpu : 0)")
  local a b ka kb
  a=$(psnr "$mine" "$clip")
  b=$(psnr "$theirs" "$clip")
  ka=$(kbits "$mine")
  kb=$(kbits "$theirs")
  # ffmpeg more than 3 % off our rate: up to two more runs, each with the target (and the
  # buffer) scaled by our rate over what its nearest run reached.
  local runs="$kb $b" near_k=$kb near_want=$kbps try want k2 b2
  for try in 1 2; do
    off "$near_k" "$ka" || break
    want=$(calc "printf \"%.0f\", $near_want * $ka / $near_k")
    ffmpeg_run "$again" "$clip" "$want" "$(calc "printf \"%.0f\", $bufsize * $want / $kbps")" "$@" >/dev/null
    k2=$(kbits "$again")
    b2=$(psnr "$again" "$clip")
    runs="$runs
$k2 $b2"
    if calc "exit !(($k2 - $ka) ^ 2 < ($near_k - $ka) ^ 2)"; then
      near_k=$k2
      near_want=$want
    fi
  done
  # The rate both are compared at: ours, or where ffmpeg cannot reach it (its finest or
  # coarsest quantiser), the rate ffmpeg came nearest to, which ours is run at once more.
  local same ff_at ours_at mine_runs="$ka $a"
  read -r same ff_at < <(at_rate "$ka" <<<"$runs")
  if off "$same" "$ka"; then
    ours_run "$again" "$clip" "$(calc "printf \"%.0f\", $kbps * $same / $ka")" "$ours" >/dev/null
    mine_runs="$mine_runs
$(kbits "$again") $(psnr "$again" "$clip")"
  fi
  read -r _ ours_at < <(at_rate "$same" <<<"$mine_runs")
  printf "$line" "$format" "$clip" "$kbps" "$ka ($(calc "printf \"%+.0f%%\", ($ka / $kbps - 1) * 100"))" \
    "$(calc "printf \"%.2f\", $a")" "$ours_fps" "$kb" "$(calc "printf \"%.2f\", $b")" "$ff_fps" "$same" "$ours_at" \
    "$ff_at" "$(calc "printf \"%+.2f\", $ours_at - $ff_at")" \
    "$(calc "printf \"%.2f\", ($ff_fps > 0 ? $ours_fps / $ff_fps : 0)")"
}

# Our decoders' buffers: MPEG-2's and MPEG-1's as their sequence headers declare them (597 and
# 1023 units of 16,384 bits); MPEG-4 declares none, its rate control settles over the 2-second
# key interval.
for clip in desktop text; do
  bench_row MPEG-2 "$clip" 3000 mpeg2 9781 -c:v mpeg2video -f mpeg2video
  bench_row MPEG-2 "$clip" 6000 mpeg2 9781 -c:v mpeg2video -f mpeg2video
  bench_row MPEG-1 "$clip" 3000 mpeg1 16761 -c:v mpeg1video -f mpeg1video
  bench_row MPEG-4 "$clip" 1200 mpeg4 2400 -c:v mpeg4 -f m4v
  bench_row MPEG-4 "$clip" 3000 mpeg4 6000 -c:v mpeg4 -f m4v
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (2 cores)"
