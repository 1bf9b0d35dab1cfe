#!/usr/bin/env bash
# The whole recording job against ffmpeg's, side by side in one sitting: Tavlo records the full
# screen (1920x1080 at 30 fps, something moving on it) from its panel in each format, and
# ffmpeg records the same screen (x11grab) and sound (PulseAudio, the monitor Tavlo's "Stereo
# Mix" records) with the nearest codec at the same rates:
#   Windows Media 9      3000 kbit/s   ffmpeg mpeg4 + mp2 in ASF (the stand-in codes MPEG-4 Part 2)
#   Windows Media MPEG4  3000 kbit/s   ffmpeg mpeg4 + mp2 in AVI
#   MPEG-2               6000 kbit/s   ffmpeg mpeg2video + mp2 in an MPEG program stream
#   MPEG-1               3000 kbit/s   ffmpeg mpeg1video + mp2 in an MPEG program stream
# Each pair runs REPEAT times, Tavlo then ffmpeg, so both sides see the machine alike. For each
# recording it prints the frames kept (captured frames in the file over the frames of its
# length), the video bit rate against the set one, CPU seconds per recorded second of the
# recording process (Tavlo from Record to "Recording Stopped"; ffmpeg whole) and their ratio,
# and where the video and the audio end. For Tavlo it also names where the frames it lost went
# (the screen source's counters: slots that passed before it could grab them, frames refused
# because the encoder's queue was full, and others: refused downstream or discarded by a pause).
# Ends with each format's medians over the runs.
# Usage: bench/whole_job.sh [-s SECONDS] [-r REPEAT] [-f "FORMATS"] [-p PAUSES] [-k DIR]
#   defaults: 30 s, 2 repeats, formats "1 3 0 2" (Settings.ini's Protocol: 1 Windows Media 9,
#   3 Windows Media MPEG4, 0 MPEG-2, 2 MPEG-1). -p pauses Tavlo's recording PAUSES times with
#   the panel's Play/Pause button (about 1.5 s each, evenly through SECONDS of recording; ffmpeg
#   records SECONDS straight). -k keeps Tavlo's recordings, debug logs and the drivers' reports in DIR.
#   A short try: bench/whole_job.sh -s 8 -r 1
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
seconds=30 repeat=2 formats="1 3 0 2" pauses=0 keep=""
while getopts "s:r:f:p:k:" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    r) repeat=$OPTARG ;;
    f) formats=$OPTARG ;;
    p) pauses=$OPTARG ;;
    k) keep=$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd) ;;
    *) sed -n '2,26p' "$0"; exit 2 ;;
  esac
done
[ "$pauses" -gt 0 ] && export BENCH_PAUSES=$pauses
width=1920 height=1080 rate=30 audio_kbps=64
export TAVLO_SCREEN=${width}x${height}

. "$root/bench/bench_env.sh"
. "$root/tests/support/stream_end.sh"
bench_setup Tavlo auxrelay clipweld record_from_panel bench_capture
tavlo_start_sound
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo ""; }
# Children's CPU seconds from the `times` builtin's second line ("0m1.234s 0m0.567s").
child_cpu() {
  sed -n 2p "$1" | awk '{
    n = split($1 " " $2, t, " "); s = 0
    for (i = 1; i <= n; i++) { split(t[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.2f", s }'
}

for value in Left=0 Top=0 Right=$width Bottom=$height FrameRate=$rate; do
  "$WINE" reg add 'HKLM\SOFTWARE\Unreal\Live\URevazaDarture' /v "${value%=*}" /t REG_DWORD \
    /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done
count=$(wc -w <<<"$formats")
bench_animate $((repeat * count * 2 * (seconds + 60 + 5 * pauses))) "$width" "$height"

name_of() { case $1 in 0) echo MPEG-2 ;; 1) echo "Windows Media 9" ;; 2) echo MPEG-1 ;; 3) echo "Windows Media MPEG4" ;; esac; }
kbps_of() { [ "$1" = 0 ] && echo 6000 || echo 3000; }
# ffmpeg's nearest codec and container for a format.
ffmpeg_args() {
  case $1 in
    0) echo "-c:v mpeg2video -f mpeg" ;;
    1) echo "-c:v mpeg4 -f asf" ;;
    2) echo "-c:v mpeg1video -f mpeg" ;;
    3) echo "-c:v mpeg4 -f avi" ;;
  esac
}
ext_of() { case $1 in 0 | 2) echo mpg ;; 1) echo wmv ;; 3) echo avi ;; esac; }

# figures FILE: "video_end audio_end video_kbit/s video_length" as ffprobe reads the file. The
# length runs from the first video packet: MPEG program streams (ours and ffmpeg's) start their
# times about half a second in, which frames kept and rates must not count.
figures() {
  local v a s bytes
  v=$(stream_end "$1" v:0)
  a=$(stream_end "$1" a:0)
  s=$(stream_start "$1" v:0)
  bytes=$(ffprobe </dev/null -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" |
    awk -F, '{s += $1} END {print s + 0}')
  awk -v b="$bytes" -v v="$v" -v a="$a" -v s="${s:-0}" 'BEGIN {
    if (s == "N/A") s = 0
    d = v - s
    printf "%s %s %.0f %.3f\n", v, a, (d > 0 ? b * 8 / d / 1000 : 0), d }'
}

results=$out/results.txt
: >"$results"
printf '\nRecording %sx%s at %s fps for %s s, %s time(s) each, on %s (load %s at the start, 2 cores)\n' \
  "$width" "$height" "$rate" "$seconds" "$repeat" "$DISPLAY" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n%-20s %3s %-7s %8s %13s %8s %6s %8s %8s %7s\n' format run side kept "video kbit/s" "CPU/s" ratio \
  "v end" "a end" "a-v"
for run in $(seq "$repeat"); do
  for protocol in $formats; do
    name=$(name_of "$protocol")
    kbps=$(kbps_of "$protocol")

    # --- Tavlo, from its panel
    folder=$("$root/scripts/install-program.sh" "$out/tavlo-$protocol-$run")
    sed -i "s/^Protocol: 1\r/Protocol: $protocol\r/; s/^Frame Rate: [0-9]*\r/Frame Rate: $rate\r/; \
s/^Video Bitrate: [0-9]*\r/Video Bitrate: $kbps\r/; s/^Audio Bitrate: [0-9]*\r/Audio Bitrate: $audio_kbps\r/" \
      "$folder/Settings.ini"
    log=$out/tavlo-$protocol-$run.log
    bench_record_from_panel "$folder" "$seconds" "$out/driver-$protocol-$run.txt" "$log"
    # Wine's loader turns into the program's process: its pid is Tavlo's.
    pid=$tavlo
    t0=$(ticks "$pid") t1=$t0
    # Tavlo's CPU up to the moment the panel shows the recording stopped (it then closes).
    while kill -0 "$driver" 2>/dev/null; do
      now=$(ticks "$pid")
      [ -n "$now" ] && t1=$now
      grep -q "stopped=" "$out/driver-$protocol-$run.txt" 2>/dev/null && break
      sleep 0.2
    done
    wait "$driver" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$tavlo" 2>/dev/null || break; sleep 0.1; done
    if [ -z "$file" ] || [ -z "$t0" ]; then
      echo "$name: Tavlo's recording did not start:"
      tr -d '\r' <"$out/driver-$protocol-$run.txt" | sed 's/^/  /'
      continue
    fi
    read -r vend aend vkbps vlen <<<"$(figures "$file")"
    [ -n "$keep" ] && cp "$log" "$out/driver-$protocol-$run.txt" "$keep/"
    # The source's figures of each segment (one per run of its graph): delivered, late, busy,
    # refused downstream + discarded at a pause.
    read -r delivered late busy other <<<"$(tr -d '\r' <"$log" | sed -n \
      's/.*URevazaDarture: .* \([0-9]*\) frames delivered, [0-9]* dropped (\([0-9]*\) late, \([0-9]*\) with downstream busy, \([0-9]*\) refused downstream, \([0-9]*\) at pause).*/\1 \2 \3 \4 \5/p' |
      awk '{d += $1; l += $2; b += $3; o += $4 + $5} END {print d + 0, l + 0, b + 0, o + 0}')"
    t_cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v d="$vlen" 'BEGIN {printf "%.3f", (b - a) / hz / d}')
    t_kept=$(awk -v n="${delivered:-0}" -v d="$vlen" -v r="$rate" 'BEGIN {printf "%.1f%%", 100 * n / (d * r)}')
    echo "$protocol $run tavlo $t_cpu $vend $aend $vkbps $t_kept" >>"$results"

    # --- ffmpeg, the same screen and sound
    theirs=$out/ffmpeg-$protocol-$run.$(ext_of "$protocol")
    # shellcheck disable=SC2046
    (
      ffmpeg -nostdin -v error -progress "$out/ffmpeg.progress" -thread_queue_size 64 \
        -f x11grab -framerate "$rate" -video_size "${width}x${height}" -i "$DISPLAY+0,0" \
        -thread_queue_size 64 -f pulse -i nul.monitor -t "$seconds" \
        $(ffmpeg_args "$protocol") -b:v "${kbps}k" -g $((2 * rate)) -bf 0 -c:a mp2 -b:a "${audio_kbps}k" \
        -y "$theirs"
      times >"$out/ffmpeg.times"
    )
    f_process=$(child_cpu "$out/ffmpeg.times")
    read -r fvend faend fvkbps fvlen <<<"$(figures "$theirs")"
    frames=$(sed -n 's/^frame=//p' "$out/ffmpeg.progress" | tail -n1)
    dup=$(sed -n 's/^dup_frames=//p' "$out/ffmpeg.progress" | tail -n1)
    f_cpu=$(awk -v c="$f_process" -v d="$fvlen" 'BEGIN {printf "%.3f", c / d}')
    f_kept=$(awk -v n="$((${frames:-0} - ${dup:-0}))" -v d="$fvlen" -v r="$rate" 'BEGIN {printf "%.1f%%", 100 * n / (d * r)}')
    echo "$protocol $run ffmpeg $f_cpu $fvend $faend $fvkbps $f_kept" >>"$results"

    ratio=$(awk -v a="$t_cpu" -v b="$f_cpu" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    row() {  # side kept kbit/s cpu ratio vend aend
      printf '%-20s %3s %-7s %8s %13s %8s %6s %8s %8s %7s\n' "$name" "$run" "$1" "$2" \
        "$3 ($(awk -v a="$3" -v t="$kbps" 'BEGIN {printf "%+.0f%%", (a / t - 1) * 100}'))" "$4" "$5" "$6" "$7" \
        "$(awk -v v="$6" -v a="$7" 'BEGIN {printf "%+.3f", a - v}')"
    }
    row Tavlo "$t_kept" "$vkbps" "$t_cpu" "$ratio" "$vend" "$aend"
    printf '%-20s %3s %-7s lost: %s late, %s with the encoder busy, %s other\n' "" "" "" "$late" "$busy" "$other"
    row ffmpeg "$f_kept" "$fvkbps" "$f_cpu" "" "$fvend" "$faend"
    [ -n "$keep" ] && mv "$file" "$keep/tavlo-$protocol-$run.$(ext_of "$protocol")"
    rm -f "$theirs" "$file"
  done
done

echo
echo "Medians over the runs (Tavlo / ffmpeg): frames kept (goal >= 99.5 %), CPU per recorded second,"
echo "their ratio (goal <= 1.5), audio end minus video end (goal: within one frame, $(awk -v r="$rate" 'BEGIN {printf "%.3f", 1 / r}') s)"
for protocol in $formats; do
  awk -v p="$protocol" -v name="$(name_of "$protocol")" '
    function median(a, n,   i, j, x) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == p && $3 == "tavlo" {tc[$2] = $4; tav[$2] = $6 - $5; tk[$2] = $8 + 0}
    $1 == p && $3 == "ffmpeg" {fc[$2] = $4; fav[$2] = $6 - $5; fk[$2] = $8 + 0}
    END {
      n = 0
      for (r in tc) if (r in fc && fc[r] > 0) {
        ++n; ratio[n] = tc[r] / fc[r]; a[n] = tk[r]; b[n] = fk[r]; c[n] = tc[r]; d[n] = fc[r]
        e[n] = tav[r]; f[n] = fav[r]
      }
      if (!n) { printf "  %-20s no complete pair\n", name; exit }
      printf "  %-20s kept %5.1f%% / %5.1f%%   CPU/s %.3f / %.3f   ratio %.2f   a-v %+.3f / %+.3f   (%d run(s))\n",
        name, median(a, n), median(b, n), median(c, n), median(d, n), median(ratio, n), median(e, n), median(f, n), n
    }' "$results"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (2 cores)"
echo "(Tavlo's process from the recording's first bytes to \"Recording Stopped\", ffmpeg's whole process;"
echo " frames kept: captured frames over length x rate, the length from the first video packet to"
echo " the last one's end; a-v: audio end minus video end, s)"
