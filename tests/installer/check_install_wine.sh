#!/usr/bin/env bash
# The test build's installer under Wine, as a user meets it on a fresh prefix: msiexec /i /qn
# installs; Tavlo starts from the installed folder and records 3 s through the stand-ins the
# installer registered (ffprobe reads the file); msiexec /x /qn removes every installed file,
# the shortcut and the programs' registry entries, and leaves the recording.
# Runs under ./test (display and sound up) with a prefix and wineserver of its own.
#   check_install_wine.sh MSI
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
msi=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
: "${DISPLAY:?a display is needed (./test starts one)}"
. "$root/scripts/wine-env.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-msi-wine.XXXXXX")
# The installer replaces these system DLLs: the new prefix gets its own copies of them.
overrides=$(msiinfo export "$msi" File | tr -d '\r' | awk -F'\t' '$2 == "StandInOverrides" {print $3}')
# shellcheck disable=SC2086
tavlo_fresh_prefix "$tmp/wine" $overrides
export WINEPREFIX=$tmp/wine
# No desktop menu entries on the machine running the test.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
wineserver -p
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
unix() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
folder_of() { unix "$("$WINE" cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')"; }
key_exists() { "$WINE" reg query "$1" ${2:+/v "$2"} </dev/null >/dev/null 2>&1; }
winmsi="Z:${msi//\//\\}"
program=$(folder_of LOCALAPPDATA)/Programs/Tavlo
shortcut="$(folder_of APPDATA)/Microsoft/Windows/Start Menu/Programs/Tavlo.lnk"
files=$(msiinfo export "$msi" File | tr -d '\r' | tail -n +4 | awk -F'\t' '{print $2 "\t" $3}' |
  sed 's/\t.*|/\t/')
where() {  # component → installed folder
  case $1 in
    ProgramFolder) echo "$program" ;;
    StandInServers) echo "$(dirname "$program")/Tavlo stand-ins" ;;
    StandInOverrides) echo "$WINEPREFIX/drive_c/windows/system32" ;;
  esac
}

"$WINE" msiexec /i "$winmsi" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /i exited with $?"
while IFS=$'\t' read -r component name; do
  [ -f "$(where "$component")/$name" ] || fail "not installed: $(where "$component")/$name"
done <<<"$files"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$failures" -eq 0 ] || exit 1

out=$("$root/scripts/record.sh" --installed 3 "$program") || { echo "$out"; fail "recording"; }
recording=$(sed -n 's/^Recording: \(\/.*\)$/\1/p' <<<"$out")
grep -qE 'codec_type=video\|' <<<"$out" || { echo "$out"; fail "ffprobe reads no video in the recording"; }
duration=$(sed -n 's/^duration=//p' <<<"$out")
awk -v d="${duration:-0}" 'BEGIN { exit !(d >= 2 && d <= 20) }' || fail "the recording lasts $duration s"
key_exists 'HKCU\Software\Orlenta\AudioTrell\counterparts' auxrelay.exe || fail "the relay entry was not written"

"$WINE" msiexec /x "$winmsi" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /x exited with $?"
while IFS=$'\t' read -r component name; do
  [ ! -e "$(where "$component")/$name" ] || fail "left behind: $(where "$component")/$name"
done <<<"$files"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
[ ! -e "$program" ] || fail "the program folder is left: $(ls -A "$program" | tr '\n' ' ')"
[ ! -e "$(where StandInServers)" ] || fail "the stand-ins' folder is left"
key_exists 'HKCU\Software\Orlenta\AudioTrell\counterparts' auxrelay.exe && fail "the relay entry is left"
key_exists 'HKLM\Software\Unreal\Live\URevazaDarture' && fail "the capture region key is left"
key_exists 'HKCU\Software\Tavlo Software' && fail "the installer's key is left"
key_exists 'HKCU\Software\Wine\DllOverrides' wmvcore && fail "the wmvcore override is left"
[ -s "$recording" ] || fail "the recording was removed"
[ "$failures" -eq 0 ] || exit 1
echo "check_install_wine: installed, recorded $duration s into $recording, uninstalled"
