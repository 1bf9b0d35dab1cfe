# Sourced: a private 64-bit Wine prefix, a display, a virtual sound card and a persistent
# wineserver. TAVLO_BUILD names the build folder. Sets TAVLO_ENV_CLEANUP to a function to call.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
export WINEPREFIX=$build/wine
export WINEARCH=win64
# 64-bit Wine: the kernel here refuses 32-bit programs, so the 32-bit loader cannot start.
export WINE=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
_tavlo_started_xvfb=""

tavlo_start_display() {
  # $1: "own" always starts a virtual display; otherwise $DISPLAY is used when set.
  if [ "${1:-}" != own ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  _tavlo_started_xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

tavlo_start_sound() {
  if ! pulseaudio --check >/dev/null 2>&1; then
    pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
      --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix" \
      >/dev/null 2>&1 || echo "note: pulseaudio did not start; sound tests may fail" >&2
  fi
}

tavlo_start_wine() {
  mkdir -p "$build"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true  # complains about the absent 32-bit half
  fi
  # wineboot leaves a server behind that ends a few seconds after its last client: let it end,
  # then start one that stays for the whole run.
  wineserver -w 2>/dev/null || true
  wineserver -p 2>/dev/null || true
  # Wine's service processes must not inherit our output streams, or callers wait for them.
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

tavlo_fresh_prefix() {
  # $1: folder for a new prefix, as "wineboot -i" makes it, for tests of a first installation.
  # wineboot takes most of a minute, so it runs once per Wine version into build/wine-pristine;
  # each new prefix copies that, hard-linking the system DLLs (most of its 700 MB), which
  # nothing but an installer's override replaces: the DLLs named after $2... are copied whole.
  local dest=$1 template=$build/wine-pristine version
  shift
  version=$("$WINE" --version 2>/dev/null || true)
  if [ "$(cat "$template/wine-version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$template" "$template.new"
    WINEPREFIX=$template.new "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$template.new "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$template.new wineserver -w 2>/dev/null || true
    [ -f "$template.new/system.reg" ] || { echo "tavlo_fresh_prefix: wineboot failed" >&2; return 1; }
    echo "$version" >"$template.new/wine-version"
    mv "$template.new" "$template"
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  tar -C "$template" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$dest" -xf - || return 1
  cp -al "$template/drive_c/windows/system32" "$dest/drive_c/windows/" || return 1
  local name
  for name in "$@"; do
    [ -f "$dest/drive_c/windows/system32/$name" ] || continue
    cp --remove-destination "$template/drive_c/windows/system32/$name" "$dest/drive_c/windows/system32/$name"
  done
}

tavlo_stop_env() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$_tavlo_started_xvfb" ] && kill "$_tavlo_started_xvfb" 2>/dev/null || true
}
