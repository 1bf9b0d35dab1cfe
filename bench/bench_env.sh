# Sourced by the benchmarks: builds the targets they name, starts a virtual display and Wine
# with the stand-ins registered, and gives them a scratch folder ($out) and something moving on
# the screen. Everything is stopped and removed on exit.
#   bench_setup TARGET...            build, display, Wine, prefix, $out
#   bench_animate SECONDS WIDTH HEIGHT   the moving picture over (0, 0, WIDTH, HEIGHT)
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
