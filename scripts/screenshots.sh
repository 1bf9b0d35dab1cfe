#!/usr/bin/env bash
# The README's picture, taken from the running program on a virtual display so it shows what
# the build does today: docs/screenshots/panel.png (the panel, and the two corner markers
# around the region to record).
# Builds the test build first (--no-build: uses it as it is). Commit the pictures it writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVLO_BUILD=${TAVLO_BUILD:-$root/build}
out=$root/docs/screenshots
if [ "${1:-}" != --no-build ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh" win64
fi
. "$root/scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-shots.XXXXXX")
trap 'tavlo_stop_env; rm -rf "$work"' EXIT
tavlo_start_display own
tavlo_start_sound
tavlo_start_wine
"$root/scripts/install-prefix.sh"
mkdir -p "$out"

# The region between the markers: the middle of the screen, a 640 x 360 picture.
left=320 top=300 right=960 bottom=660
for value in Left=$left Top=$top Right=$right Bottom=$bottom FrameRate=15; do
  "$WINE" reg add 'HKLM\SOFTWARE\Unreal\Live\URevazaDarture' /v "${value%=*}" /t REG_DWORD \
    /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done
folder=$("$root/scripts/install-program.sh" "$work/program")

# Crops the screen to the panel and the region, with a margin.
shoot() {
  local geometry x y w h
  geometry=$(xwininfo -name Tavlo 2>/dev/null) || { echo "screenshots: no panel on $DISPLAY" >&2; return 1; }
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  w=$(awk '/Width:/ {print $2}' <<<"$geometry")
  h=$(awk '/Height:/ {print $2}' <<<"$geometry")
  local x0=$(( (x < left ? x : left) - 24 )) y0=$(( (y < top ? y : top) - 24 ))
  local x1=$(( (x + w > right ? x + w : right) + 24 )) y1=$(( (y + h > bottom ? y + h : bottom) + 24 ))
  ((x0 < 0)) && x0=0
  ((y0 < 0)) && y0=0
  import -display "$DISPLAY" -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$1"
  echo "screenshots: $1"
}
wait_for_panel() {
  for _ in $(seq 120); do xwininfo -name Tavlo >/dev/null 2>&1 && return 0; sleep 0.5; done
  echo "screenshots: the panel did not appear" >&2
  return 1
}

# Show Markers on the panel puts the two corner markers at the region's corners.
show_markers() {
  local geometry x y
  geometry=$(xwininfo -name Tavlo)
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  xdotool mousemove $((x + 72)) $((y + 88)) click 1
  sleep 2
}

# The panel after its first tick, with the markers shown.
"$WINE" "$folder/Tavlo.exe" </dev/null >/dev/null 2>&1 &
tavlo=$!
wait_for_panel
sleep 4
show_markers
shoot "$out/panel.png"
kill "$tavlo" 2>/dev/null || true
