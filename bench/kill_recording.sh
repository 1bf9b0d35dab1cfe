#!/usr/bin/env bash
# Killed mid-recording: for each format, Tavlo records from its panel and is killed (SIGKILL, no
# chance to finish the file) after SECONDS; then vidgrab, the outside recorder, is killed the same
# way while it records each container. Prints how much of each cut file ffprobe can still read
# against how long it was recorded; the goal is everything up to two seconds before the kill.
# Usage: bench/kill_recording.sh [seconds]   (default 6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
seconds=${1:-6}

. "$root/bench/bench_env.sh"
. "$root/tests/support/stream_end.sh"
bench_setup Tavlo record_from_panel vidgrab
tavlo_start_sound
verdict() {
  awk -v r="$1" -v s="$2" 'BEGIN {if (r == "unreadable" || r + 2 < s) print "FAIL"; else print "ok"}'
}
printf '%-34s %10s %10s %s\n' "what was killed" recorded_s readable_s verdict

# The recorder, each format: its own graph writes the file in its process.
for protocol in 1 3 0 2; do
  name=$(case $protocol in 0) echo MPEG-2;; 1) echo "Windows Media 9";; 2) echo MPEG-1;; 3) echo "Windows Media MPEG4";; esac)
  folder=$("$root/scripts/install-program.sh" "$out/tavlo$protocol")
  sed -i "s/^Protocol: 1\r/Protocol: $protocol\r/" "$folder/Settings.ini"
  bench_record_from_panel "$folder" $((seconds + 60)) /dev/null
  start=$(date +%s.%N)
  sleep "$seconds"
  # Every Wine process of this Tavlo: the program itself, killed outright.
  pkill -9 -f "tavlo$protocol/Tavlo.exe" || true
  end=$(date +%s.%N)
  kill "$driver" 2>/dev/null || true
  wait "$tavlo" "$driver" 2>/dev/null || true
  recorded=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}')
  if [ -z "$file" ]; then r=unreadable; else r=$(stream_end "$file"); fi
  printf '%-34s %10s %10s %s\n' "Tavlo, $name" "$recorded" "$r" "$(verdict "$r" "$recorded")"
done

# vidgrab, each container, started as the recorder starts it.
for fmt in 1 3 0; do
  ext=$(case $fmt in 0) echo mpg;; 1) echo wmv;; 3) echo avi;; esac)
  file=$out/vidgrab$fmt.$ext
  "$WINE" "$TAVLO_BUILD/win64/peers/programs/vidgrab.exe" -file "$(winpath "$file")" -fmt "$fmt" \
    -kv 1200 -ka 64 -fr 15 -va 0 -cap 0 -asrc "" -show 0 -xT 0 -yT 0 -xB 320 -yB 240 \
    -wnd Tavlo -aonly 0 </dev/null >/dev/null 2>&1 &
  vidgrab=$!
  for _ in $(seq 300); do [ -s "$file" ] && break; sleep 0.1; done
  start=$(date +%s.%N)
  sleep "$seconds"
  pkill -9 -f "vidgrab.exe -file" || true
  end=$(date +%s.%N)
  wait "$vidgrab" 2>/dev/null || true
  recorded=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}')
  r=$(stream_end "$file")
  printf '%-34s %10s %10s %s\n' "vidgrab, .$ext" "$recorded" "$r" "$(verdict "$r" "$recorded")"
done
