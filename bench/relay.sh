#!/usr/bin/env bash
# Relay benchmark: records per second and p50/p99 latency (record-ready signalled to the
# packet handled by the receiver) through auxrelay, for 4 KB and 32 KB hook records, next to a
# bare round trip over a mapping and two events, with the ratio. Goal: at least 5000 records
# of 4 KB a second with p99 under 2 ms.
# Then round trips of 4 KB records on the other paths: the relay not armed, armed with the
# KelWave program as receiver, armed without a receiver.
# Usage: bench/relay.sh [records per size (default 5000)] [relay|floor|unarmed|kelwave|no-recv]
#   (a path alone, one size: for a trace of its requests to the Wine server, wineserver -d1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
records=${1:-5000}
. "$root/bench/bench_env.sh"
bench_setup bench_relay auxrelay sndtap kelwave
uptime
"$WINE" "$TAVLO_BUILD/win64/bench/bench_relay.exe" "$records" ${2:+"$2"} </dev/null 2>/dev/null
