#!/usr/bin/env bash
# Long recording: Tavlo records 1280x720 at 15 fps for MINUTES through its own panel (the
# record_from_panel driver presses Record and, at the end, Stop), with something moving on the
# screen. Once a minute it samples each process of the recording: handle count and private bytes
# as Windows sees them (bench_soak_sample), resident memory and open file descriptors as Linux
# sees them, and the same for the prefix's wineserver. (Under Wine a process's handle count is
# the size of its handle table in the wineserver, which grows in steps: a leak shows as a step.) At the end it reads the file with ffprobe:
# frames, and where the video and the audio end. Prints the series and the verdict: no growth
# after the first minute beyond noise, video and audio ending within one frame of each other.
# Usage: bench/soak.sh [minutes] [protocol]   (default 30; protocol as in Settings.ini, default
#   1 = Windows Media 9; 3 = Windows Media MPEG4, 0 = MPEG-2, 2 = MPEG-1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
minutes=${1:-30}
protocol=${2:-1}
width=1280 height=720 rate=15
seconds=$((minutes * 60))

. "$root/bench/bench_env.sh"
. "$root/tests/support/stream_end.sh"
bench_setup Tavlo auxrelay record_from_panel bench_capture bench_soak_sample
tavlo_start_sound
sampler=$TAVLO_BUILD/win64/bench/bench_soak_sample.exe

for value in Left=0 Top=0 Right=$width Bottom=$height FrameRate=$rate; do
  "$WINE" reg add 'HKLM\SOFTWARE\Unreal\Live\URevazaDarture' /v "${value%=*}" /t REG_DWORD \
    /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done
folder=$("$root/scripts/install-program.sh" "$out/program")
sed -i "s/^Protocol: 1\r/Protocol: $protocol\r/; s/^Frame Rate: [0-9]*\r/Frame Rate: $rate\r/" "$folder/Settings.ini"
bench_animate $((seconds + 180)) "$width" "$height"

bench_record_from_panel "$folder" "$seconds" "$out/driver.txt"
[ -n "$file" ] || { echo "soak: the recording did not start"; tr -d '\r' <"$out/driver.txt"; exit 1; }
start=$(date +%s)
echo "Recording ${width}x${height} at $rate fps for $minutes min into $(basename "$file") ($(date -u +%H:%M) UTC)"

# "minute process measure value" lines.
series=$out/series.txt
: >"$series"
programs="Tavlo.exe auxrelay.exe sonvu.exe vidgrab.exe clipweld.exe"
wineserver_pid=""
for pid in $(pgrep -x "wineserver(64)?" || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && wineserver_pid=$pid
done
unix_sample() {  # minute pid name
  local rss fds
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$2/status" 2>/dev/null) || return 0
  fds=$(ls "/proc/$2/fd" 2>/dev/null | wc -l)
  echo "$1 $3 rss_kb $rss" >>"$series"
  echo "$1 $3 fds $fds" >>"$series"
}
sample() {  # minute
  local name pid handles private ws cmd
  # shellcheck disable=SC2086
  "$WINE" "$sampler" $programs </dev/null 2>/dev/null | tr -d '\r' |
    while read -r name pid handles private ws; do
      [ "$name" = error: ] && continue
      echo "$1 $name handles $handles" >>"$series"
      echo "$1 $name private_kb $private" >>"$series"
    done
  while read -r pid cmd; do
    for name in $programs; do
      case "$cmd" in *"$name"*) unix_sample "$1" "$pid" "$name" ;; esac
      [ "$name" = Tavlo.exe ] && [[ "$cmd" == *"$name"* ]] && echo "$1 Tavlo.exe cpu_s $(awk \
        -v hz="$(getconf CLK_TCK)" '{printf "%.1f", ($14 + $15) / hz}' "/proc/$pid/stat")" >>"$series"
    done
  done < <(tavlo_prefix_programs)
  [ -n "$wineserver_pid" ] && unix_sample "$1" "$wineserver_pid" wineserver
}
for minute in $(seq 0 "$minutes"); do
  now=$(date +%s)
  # The last sample some seconds before the driver presses Stop.
  due=$((start + (minute < minutes ? minute * 60 : seconds - 15)))
  [ "$now" -lt "$due" ] && sleep $((due - now))
  kill -0 "$driver" 2>/dev/null || break
  sample "$minute"
  [ "$minute" -eq 0 ] || echo "  minute $minute sampled (load $(cut -d' ' -f1-3 /proc/loadavg))"
done
wait "$driver" || true
for _ in $(seq 300); do kill -0 "$tavlo" 2>/dev/null || break; sleep 0.1; done
recorded=$(( $(date +%s) - start ))

echo
echo "Series (minute 0 is the recording's start; memory in MB):"
awk '
  { key = $2 " " $3; if (!(key in seen)) { seen[key] = 1; keys[++n] = key }
    v[key, $1] = $4; if ($1 > last) last = $1 }
  END {
    printf "%-8s", "minute"
    for (i = 1; i <= n; i++) { split(keys[i], k, " "); sub(/\.exe$/, "", k[1]); sub(/_kb$/, "", k[2]); printf " %14s", k[1] "." k[2] }
    printf "\n"
    for (m = 0; m <= last; m++) {
      printf "%-8s", m
      for (i = 1; i <= n; i++) {
        x = v[keys[i], m]
        if (x == "") printf " %14s", "-"
        else if (keys[i] ~ /_kb$/) printf " %14.1f", x / 1024
        else printf " %14s", x
      }
      printf "\n"
    }
  }' "$series"

echo
echo "Growth after the first minute (last sample and largest against minute 1; noise: 5 % or 4 MB of memory, 16 handles or descriptors):"
awk '
  $3 == "cpu_s" { next }
  { key = $2 " " $3; v[key, $1] = $4; keys[key] = 1; if ($1 > last) last = $1 }
  END {
    bad = 0
    for (key in keys) {
      base = v[key, 1]; if (base == "") continue
      max = base; end = base
      for (m = 2; m <= last; m++) if (v[key, m] != "") { end = v[key, m]; if (end + 0 > max) max = end + 0 }
      if (key ~ /_kb$/) { limit = base * 0.05; if (limit < 4096) limit = 4096 } else limit = 16
      verdict = (end - base > limit || max - base > limit) ? "GROWS" : "ok"
      if (verdict != "ok") bad = 1
      printf "  %-30s minute 1 %10s  last %10s  largest %10s  %s\n", key, base, end, max, verdict
    }
    exit bad
  }' "$series" | sort && growth=ok || growth=GROWS

frames=$(ffprobe </dev/null -v error -count_packets -select_streams v:0 \
  -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$file" | head -n1)
vend=$(stream_end "$file" v:0)
aend=$(stream_end "$file" a:0)
sync=$(awk -v v="$vend" -v a="$aend" -v r="$rate" 'BEGIN {d = (v - a) * r; printf "%+.2f", d}')
cpu=$(awk '$2 == "Tavlo.exe" && $3 == "cpu_s" {c[$1] = $4; if ($1 > l) l = $1}
  END {if (l) printf "%.3f", (c[l] - c[0]) / (l * 60)}' "$series")
echo
echo "File: $(basename "$file"), $(stat -c %s "$file") bytes, recorded about $recorded s"
echo "  frames $frames of $((recorded * rate)) (${recorded} s x $rate), video ends $vend s, audio ends $aend s, video - audio $sync frames"
echo "  Tavlo CPU per recorded second: $cpu"
av=$(awk -v d="$sync" 'BEGIN {print (d <= 1 && d >= -1) ? "ok" : "FAIL"}')
echo "Verdict: memory and handles $growth; audio and video within one frame $av (load $(cut -d' ' -f1-3 /proc/loadavg))"
tr -d '\r' <"$out/driver.txt" | grep -E "FAILED|message box|stopped=" || true
