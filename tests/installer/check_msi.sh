#!/usr/bin/env bash
# An installer's tables, read with msitools (the 32-bit one cannot be run here): every table
# reads, the package is per user for its platform, its files are exactly what
# scripts/install-program.sh lays out (byte for byte, as the build staged them), the Start-menu
# shortcut starts the installed Tavlo.exe, and the shipped one carries no stand-in and only
# PE32 GUI programs with system imports.
#   check_msi.sh win32|win64 MSI
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=${1:?tree}
msi=$(realpath "${2:?msi}")
stage=$(dirname "$msi")/installer
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-msi.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
table() { msiinfo export "$msi" "$1" 2>/dev/null | tail -n +4 | tr -d "\r"; }

tables=$(msiinfo tables "$msi") || { echo "FAIL: msiinfo cannot open $msi"; exit 1; }
for t in $tables; do
  [ "$t" = _SummaryInformation ] || [ "$t" = _ForceCodepage ] && continue
  msiinfo export "$msi" "$t" >/dev/null 2>&1 || fail "table $t does not read"
done
platform=Intel
[ "$tree" = win64 ] && platform=x64
msiinfo suminfo "$msi" | grep -qx "Template: $platform;1033" || fail "the package is not for $platform"
# Per user: no ALLUSERS, and the program folder under the user's local application data.
table Property | grep -q '^ALLUSERS' && fail "the package installs for all users"
table Directory | grep -qP '^INSTALLDIR\tUserPrograms\tTavlo$' || fail "INSTALLDIR is not Programs\\Tavlo"
table Directory | grep -qP '^UserPrograms\tLocalAppDataFolder\tPrograms$' ||
  fail "the program folder is not under the user's local application data"
table Shortcut | grep -qP '^TavloShortcut\tProgramMenuFolder\tTavlo\t\S+\t\[INSTALLDIR\]Tavlo\.exe\t' ||
  fail "no Start-menu shortcut to the installed Tavlo.exe"

# The program folder: the staged files, and nothing else.
expected=$(cd "$stage/program" && ls | sort)
listed=$(table File | awk -F'\t' '$3 !~ /^$/ {print $3}' | sed 's/.*|//' | sort)
for name in Tavlo.exe auxrelay.exe Settings.ini; do
  grep -qx "$name" <<<"$expected" || fail "install-program.sh lays out no $name"
done
(cd "$tmp" && msiextract -C "$tmp" "$msi" >/dev/null) || fail "msiextract cannot unpack the package"
installed=$tmp/Programs/Tavlo
for name in $expected; do
  cmp -s "$stage/program/$name" "$installed/$name" || fail "$name is not installed as staged"
done
[ "$(cd "$installed" && ls | sort)" = "$expected" ] ||
  fail "the program folder holds $(cd "$installed" && ls | tr '\n' ' '), expected $(tr '\n' ' ' <<<"$expected")"
grep -q $'^Recording Folder: \r$' "$installed/Settings.ini" ||
  fail "the first Settings.ini names a recordings folder of the build machine"
table RemoveFile | grep -qP '\tNorvProf\.prx\tINSTALLDIR\t2$' || fail "the profile file stays on uninstall"

if [ "$tree" = win32 ]; then
  # Shipped: the programs alone, 32-bit.
  grep -Eiq '^(vidgrab|clipweld|sonvu)\.exe$|^peer_|^wmvcore' <<<"$listed" &&
    fail "the shipped package carries stand-ins: $(tr '\n' ' ' <<<"$listed")"
  table CustomAction | grep -q . && fail "the shipped package runs custom actions"
  mapfile -t programs < <(find "$installed" -iname '*.exe' -o -iname '*.dll' | sort)
  bash "$root/tests/e2e/check_pe.sh" "${programs[@]}" >"$tmp/pe.txt" || { cat "$tmp/pe.txt"; fail "PE check"; }
else
  # Test build: every stand-in of the prefix, the COM servers registered and unregistered.
  for kind in com override; do
    for dll in "$stage/$kind"/*.dll; do
      name=$(basename "$dll")
      grep -qx "$name" <<<"$listed" || fail "the stand-in $name is missing"
      if [ "$kind" = com ]; then
        for verb in Register Unregister; do
          table CustomAction | grep -P "^${verb}_" | grep -qF "\"[#f_$name]\"" ||
            fail "$name: no $verb action"
        done
      fi
    done
  done
  table Registry | grep -qP '\tSoftware\\Wine\\DllOverrides\twmvcore\tnative\t' ||
    fail "no DLL override for the stand-in wmvcore.dll"
fi
[ "$failures" -eq 0 ] || exit 1
echo "check_msi: $(basename "$msi") holds $(wc -l <<<"$listed") files"
