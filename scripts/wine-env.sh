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
_tavlo_started_wine=""

tavlo_start_display() {
  # $1: "own" always starts a virtual display; otherwise $DISPLAY is used when set.
  if [ "${1:-}" != own ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  # TAVLO_SCREEN (WIDTHxHEIGHT) sizes the virtual screen, for benchmarks of larger captures.
  Xvfb ":$n" -screen 0 "${TAVLO_SCREEN:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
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
  # A null sink left idle renders in blocks of up to two seconds, so a recording from its
  # monitor would get its first sound that late; a sound card records from the moment it is
  # started. One quiet listener keeps the sink running in short blocks.
  if ! pgrep -f "^parec --latency-msec=20 -d nul.monitor" >/dev/null; then
    setsid parec --latency-msec=20 -d nul.monitor --raw >/dev/null 2>&1 </dev/null &
  fi
}

# Programs (not Wine's own services) running in our prefix, one "pid name" line each.
tavlo_prefix_programs() {
  local dir pid exe cmd
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    exe=$(readlink "$dir/exe" 2>/dev/null) || continue
    case "$exe" in */wine64-preloader|*/wine-preloader|*/wine64|*/wine) ;; *) continue ;; esac
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    cmd=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null)
    case "$cmd" in
      *\\system32\\services.exe*|*\\system32\\winedevice.exe*|*\\system32\\plugplay.exe*|\
      *\\system32\\explorer.exe*|*\\system32\\svchost.exe*|*\\system32\\rpcss.exe*|\
      *\\system32\\conhost.exe*|*\\system32\\start.exe*|*\\system32\\wineboot.exe*) continue ;;
    esac
    echo "$pid ${cmd% }"
  done
}

tavlo_start_wine() {
  mkdir -p "$build"
  # One prefix serves one run at a time: a Tavlo left open by an earlier ./run (or a test still
  # running) would make this one wait for its Wine server for ever.
  local busy
  busy=$(tavlo_prefix_programs)
  if [ -n "$busy" ]; then
    echo "Another run is using this build's Wine prefix ($WINEPREFIX):" >&2
    echo "$busy" | sed 's/^/  /' >&2
    echo "Close it (Exit on Tavlo's panel), or end everything in that prefix with:" >&2
    echo "  WINEPREFIX=$WINEPREFIX wineserver -k" >&2
    echo "then start again. (TAVLO_BUILD=<another folder> runs a separate build beside it.)" >&2
    return 1
  fi
  # A server left behind by a run that was killed serves nothing: end it rather than wait.
  wineserver -k 2>/dev/null || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true  # complains about the absent 32-bit half
  fi
  # wineboot leaves a server behind that ends a few seconds after its last client: let it end,
  # then start one that stays for the whole run.
  timeout 30 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
  wineserver -p 2>/dev/null || true
  _tavlo_started_wine=1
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
  # Only our own server: a prefix found in use by another run is left to it.
  [ -n "$_tavlo_started_wine" ] && { wineserver -k >/dev/null 2>&1 || true; }
  [ -n "$_tavlo_started_xvfb" ] && kill "$_tavlo_started_xvfb" 2>/dev/null || true
}
