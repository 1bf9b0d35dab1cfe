#!/usr/bin/env bash
# A long fuzzing campaign (not part of ./test): every fuzz target of the native tree runs for
# RUNS inputs (default 1,000,000), starting from the seeds committed in tests/fuzz/corpus. Inputs
# that reach new code are merged back into those seed folders (commit them); a crash, leak,
# input slower than 30 s (on a busy machine slow is not hung) or sanitizer report stops that
# target and leaves its input in build/fuzz-findings/<target>/. The targets are built in their
# own optimised tree (build/fuzz, same sanitizers as build/native): several times the runs a
# second of the debug build.
#   scripts/fuzz-campaign.sh [RUNS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
runs=${1:-1000000}
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh" fuzz >/dev/null
fuzz_dir=$build/fuzz/tests/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$fuzz_dir"/*_fuzz; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
fi
failed=()
printf '%-24s %10s %10s %8s %s\n' target runs seconds seeds result
for t in "${targets[@]}"; do
  seeds=$root/tests/fuzz/corpus/$t
  work=$build/fuzz-campaign/$t
  findings=$build/fuzz-findings/$t
  mkdir -p "$seeds" "$work" "$findings"
  start=$(date +%s)
  log=$build/fuzz-campaign/$t.log
  if "$fuzz_dir/$t" -runs="$runs" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log and $findings)"
    failed+=("$t")
  fi
  # Keep only what adds coverage to the committed seeds.
  "$fuzz_dir/$t" -merge=1 "$seeds" "$work" >/dev/null 2>&1 || true
  done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-24s %10s %10s %8s %s\n' "$t" "$done_runs" "$(( $(date +%s) - start ))" \
    "$(ls "$seeds" | wc -l)" "$result"
done
[ ${#failed[@]} -eq 0 ] || { echo "findings: ${failed[*]}"; exit 1; }
