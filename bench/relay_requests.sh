#!/usr/bin/env bash
# Where a relayed record's time goes under Wine: every wait, event, mutex and cross-thread
# message is a request to the Wine server, and the server answers them one at a time. Counts
# the server's requests per 4 KB record on each path of bench/relay (floor, relay, unarmed,
# kelwave, no-recv) from its trace: a run of 1100 records less a run of 100, over 1000.
# Small fractions are mostly the prefix's own background (its desktop), counted per second.
# Usage: bench/relay_requests.sh [path...]   (default: all five)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
. "$root/bench/bench_env.sh"
bench_setup bench_relay auxrelay sndtap kelwave
# A server that traces each request (-d1) to a file, in place of the quiet one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -f -p -d1 2>"$out/server.log" &
sleep 1
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1

# Requests in the trace from line $1 on, one "count name" a line.
requests() {
  tail -n +"$1" "$out/server.log" | grep -E '^[0-9a-f]{4}: [a-z_]+\(' | grep -v ') = ' |
    sed -E 's/^[0-9a-f]{4}: ([a-z_]+)\(.*/\1/' | sort | uniq -c
}
run() {  # path records -> file of request counts
  local from
  from=$(($(wc -l <"$out/server.log") + 1))
  "$WINE" "$TAVLO_BUILD/win64/bench/bench_relay.exe" "$2" "$1" </dev/null >/dev/null 2>&1
  sleep 1
  requests "$from" >"$out/$1.$2"
}
# A first run lets the prefix's own start-up requests pass before anything is counted.
"$WINE" "$TAVLO_BUILD/win64/bench/bench_relay.exe" 50 floor </dev/null >/dev/null 2>&1
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(floor relay unarmed kelwave no-recv)
for path in "${paths[@]}"; do
  run "$path" 100
  run "$path" 1100
  echo "== $path: server requests per record"
  join -1 2 -2 2 -a 2 -e 0 -o 0,1.1,2.1 <(sort -k2 "$out/$path.100") <(sort -k2 "$out/$path.1100") |
    awk '{d = ($3 - $2) / 1000; if (d >= 0.05) { printf "%6.2f %s\n", d, $1; t += d } }
         END { printf "%6.2f in all\n", t }' | sort -rn
done
