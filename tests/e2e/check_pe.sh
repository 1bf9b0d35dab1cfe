#!/usr/bin/env bash
# Each shipped program: PE32 for Intel 80386, Windows GUI subsystem, importing only system DLLs
# that Wine's 32-bit build provides (no MinGW runtime DLL has to travel with it), and carrying
# its application manifest (check_manifest.py reads it back and checks what it declares).
set -u
# The names of Wine's system DLLs: its 32-bit build when installed, else its 64-bit build, which
# ships the same DLLs (this machine installs nothing of the i386 architecture).
system32=${WINE_I386_DLLS:-/usr/lib/i386-linux-gnu/wine/i386-windows}
[ -f "$system32/kernel32.dll" ] || system32=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
status=0
for exe in "$@"; do
  header=$(i686-w64-mingw32-objdump -p "$exe")
  grep -q "file format pei-i386" <<<"$header" || { echo "$exe: not PE32 i386"; status=1; }
  grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]" <<<"$header" || { echo "$exe: not a GUI program"; status=1; }
  imports=$(grep "DLL Name:" <<<"$header" | awk '{print tolower($3)}')
  [ -n "$imports" ] || { echo "$exe: no imports found"; status=1; }
  for dll in $imports; do
    [ -f "$system32/$dll" ] || { echo "$exe: imports $dll, which is no system DLL"; status=1; }
  done
  echo "$(basename "$exe"): $(tr '\n' ' ' <<<"$imports")"
done
python3 "$(dirname "$0")/check_manifest.py" "$@" || status=1
exit $status
