# Sourced by the benchmarks: builds the targets they name, starts a virtual display and Wine
# with the stand-ins registered, and gives them a scratch folder ($out) and something moving on
# the screen. Everything is stopped and removed on exit.
#   bench_setup TARGET...            build, display, Wine, prefix, $out
#   bench_animate SECONDS WIDTH HEIGHT   the moving picture over (0, 0, WIDTH, HEIGHT)
#   winpath PATH                     the Linux path as Wine's Z: drive names it
#   bench_record_from_panel FOLDER SECONDS LOG [DEBUG_LOG]   Tavlo from FOLDER, Record pressed
#       on its panel (stopped after SECONDS); sets $tavlo and $driver (their pids) and $file, the
#       recording once it holds data ("" when none appeared within 90 s). With DEBUG_LOG, Tavlo's
#       debug strings (the filters' figures) go there. With BENCH_PAUSES=N set, the recording
#       is paused and resumed N times on the panel's Play/Pause button.
bench_setup() {
  [ -f "$TAVLO_BUILD/win64/build.ninja" ] || "$root/scripts/build.sh" win64 >/dev/null
  cmake --build "$TAVLO_BUILD/win64" --target "$@" >/dev/null
  . "$root/scripts/wine-env.sh"
  out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-bench.XXXXXX")
  animator=""
  trap bench_cleanup EXIT
  tavlo_start_display own
  tavlo_start_wine
  "$root/scripts/install-prefix.sh"
}

bench_cleanup() {
  [ -n "$animator" ] && kill "$animator" 2>/dev/null || true
  tavlo_stop_env
  rm -rf "$out"
}

bench_animate() {
  "$WINE" "$TAVLO_BUILD/win64/bench/bench_capture.exe" animate "$1" 0 0 "$2" "$3" \
    </dev/null >/dev/null 2>&1 &
  animator=$!
  sleep 2
}

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

bench_record_from_panel() {
  if [ -n "${4:-}" ]; then
    WINEDEBUG=+debugstr "$WINE" "$1/Tavlo.exe" </dev/null >/dev/null 2>"$4" &
  else
    "$WINE" "$1/Tavlo.exe" </dev/null >/dev/null 2>&1 &
  fi
  tavlo=$!
  "$WINE" "$TAVLO_BUILD/win64/tests/e2e/record_from_panel.exe" ${BENCH_PAUSES:+-p "$BENCH_PAUSES"} \
    "$2" "$(winpath "$1")" \
    </dev/null >"$3" 2>/dev/null &
  driver=$!
  file=""
  for _ in $(seq 900); do
    file=$(find "$1/Recordings" -type f -size +0 2>/dev/null | head -n1)
    [ -n "$file" ] && return 0
    sleep 0.1
  done
}
