#!/usr/bin/env bash
# Registers the stand-ins for the outside components in the Wine prefix. Builds nothing; run
# after scripts/wine-env.sh has started the prefix (./test and ./run do). Idempotent, and
# quick when nothing changed: what was registered is remembered inside the prefix.
#   scripts/install-prefix.sh --list   prints what it installs, one "KIND PATH" a line (kinds:
#                                      com, override), for the test build's installer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
peers=$build/win64/peers

# Wine sees the Unix root as drive Z:.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# One line per installed file: path, size and modification time.
describe() { stat -c '%n %s %Y' "$@"; }

# COM stand-ins: every DLL made with dsb_add_filter_dll lands in peers/com and registers
# itself (class keys and filter-mapper entries) through regsvr32. Stand-ins of system DLLs
# that are no COM servers (the Windows Media runtime wmvcore.dll) land in peers/override.
shopt -s nullglob
com_dlls=("$peers"/com/*.dll)
overrides=("$peers"/override/*.dll)
shopt -u nullglob

if [ "${1:-}" = --list ]; then
  for dll in "${com_dlls[@]}"; do echo "com $dll"; done
  for dll in "${overrides[@]}"; do echo "override $dll"; done
  exit 0
fi
: "${WINEPREFIX:?source scripts/wine-env.sh and start Wine first}"
wine=${WINE:-/usr/lib/wine/wine64}
stamp=$WINEPREFIX/tavlo-peers.stamp

# No window manager runs on the virtual display: without this, Wine waits two seconds for one
# each time an activated window is hidden or destroyed.
if ! grep -qs '"Managed"="N"' "$WINEPREFIX/user.reg"; then
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
fi

# The maker's update server: here the loopback address, where nothing listens, so Tavlo's
# update check contacts no outside host and ends at once (connection refused). Tests that want
# an answer point the value at their own server for the time they run.
if ! grep -qs '"Update Server"="127.0.0.1"' "$WINEPREFIX/user.reg"; then
  "$wine" reg add 'HKCU\Software\Tavlo Software\Tavlo' /v "Update Server" /d 127.0.0.1 /f \
    </dev/null >/dev/null 2>&1 || true
fi

# The default browser: the stand-in (peers/browser) lists every http address the shell is asked
# to open in opened-addresses.txt of the prefix; nothing is fetched.
browser=$peers/programs/browser.exe
if [ -f "$browser" ] && ! grep -qs 'peers\\\\programs\\\\browser.exe' "$WINEPREFIX/system.reg"; then
  "$wine" reg add 'HKCR\http\shell\open\command' /ve /f \
    /d "\"$(winpath "$browser")\" \"$(winpath "$WINEPREFIX/opened-addresses.txt")\" \"%1\"" \
    </dev/null >/dev/null 2>&1 || true
fi

# A Wine update re-registers the platform's own classes (CLSID_FileWriter among them).
state=$("$wine" --version 2>/dev/null || true)
[ ${#com_dlls[@]} -gt 0 ] && state+=$'\n'$(describe "${com_dlls[@]}")
[ ${#overrides[@]} -gt 0 ] && state+=$'\n'$(describe "${overrides[@]}")
previous=""
[ -f "$stamp" ] && previous=$(cat "$stamp")
if [ "$previous" = "$state" ]; then
  exit 0
fi
# After a Wine update everything registers again; otherwise only DLLs new or rebuilt since.
[ "$(head -n1 <<<"$previous")" = "$(head -n1 <<<"$state")" ] || previous=""

for dll in "${com_dlls[@]}"; do
  grep -qxF "$(describe "$dll")" <<<"$previous" && continue
  if ! "$wine" regsvr32 /s "$(winpath "$dll")" </dev/null >/dev/null 2>&1; then
    echo "install-prefix: regsvr32 failed for $dll" >&2
    rm -f "$stamp"
    exit 1
  fi
done

# Further stand-ins that install differently go here (and into installer/make_msi.py).

# Overrides (wmvcore.dll): copied over the prefix's own copy in system32 (never into a program
# folder), and Wine told to load that file rather than its built-in one.
for dll in "${overrides[@]}"; do
  name=$(basename "$dll" .dll)
  if ! cp "$dll" "$WINEPREFIX/drive_c/windows/system32/$name.dll" ||
    ! "$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v "$name" /d native /f \
      </dev/null >/dev/null 2>&1; then
    echo "install-prefix: cannot install $dll" >&2
    rm -f "$stamp"
    exit 1
  fi
done

printf '%s' "$state" >"$stamp"
