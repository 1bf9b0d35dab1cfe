#!/usr/bin/env bash
# Each program: PE32 for Intel 80386, Windows GUI subsystem, importing only system DLLs.
set -u
status=0
for exe in "$@"; do
  header=$(i686-w64-mingw32-objdump -p "$exe")
  grep -q "file format pei-i386" <<<"$header" || { echo "$exe: not PE32 i386"; status=1; }
  grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]" <<<"$header" || { echo "$exe: not a GUI program"; status=1; }
  imports=$(grep "DLL Name:" <<<"$header" | awk '{print tolower($3)}')
  for dll in $imports; do
    case "$dll" in
      libgcc*|libstdc++*|libwinpthread*) echo "$exe: needs $dll"; status=1 ;;
    esac
    [ -f "${WINEPREFIX:-/nonexistent}/drive_c/windows/system32/$dll" ] || { echo "$exe: $dll is not a system DLL"; status=1; }
  done
  echo "$exe: $(tr '\n' ' ' <<<"$imports")"
done
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
