# Sourced by checks and benchmarks that ask where a recording's streams begin and end.
#   stream_start FILE STREAM   the time of STREAM's first packet, as ffprobe prints it
#   stream_end FILE [STREAM]   where the last packet of STREAM (ffprobe's selector, e.g. v:0;
#                              every stream when left out) ends, in seconds with three decimals,
#                              or "unreadable" when ffprobe reads no packet. Taken from the
#                              packets, since containers differ in what durations they declare.
stream_end() {
  ffprobe </dev/null -v error ${2:+-select_streams "$2"} -show_entries packet=pts_time,duration_time \
    -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$1 != "N/A" {e = $1 + ($2 == "N/A" ? 0 : $2); if (e > m) m = e; n++}
             END {if (n) printf "%.3f", m; else print "unreadable"}'
}

stream_start() {
  ffprobe </dev/null -v error -select_streams "$2" -show_entries packet=pts_time -of csv=p=0 "$1" 2>/dev/null |
    awk 'NR == 1'
}
