#!/usr/bin/env bash
# The 32-bit Windows DLLs with which 64-bit Wine runs 32-bit console programs (its WoW64 mode),
# for the core's tests in the shipped 32-bit form. Debian's libwine:i386 of the installed Wine's
# version holds them: downloaded through a private apt state that lists the i386 architecture
# (the machine's own apt state and architectures stay as they are), unpacked, and only its
# i386-windows folder kept, in <build>/wow64/dlls. Quick when they are there. A machine that
# cannot run 32-bit code at all gets no download, only a note that the tests read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${TAVLO_BUILD:-$root/build}/wow64
version=$(dpkg-query -W -f='${Version}' libwine:amd64)
[ "$(cat "$dir/dlls/version" 2>/dev/null)" = "$version" ] && exit 0
mkdir -p "$dir"
rm -f "$dir/unavailable"
[ "$dir/probe" -nt "$root/scripts/wow64-probe.c" ] ||
  gcc -O2 -no-pie -static "$root/scripts/wow64-probe.c" -o "$dir/probe"
if ! ("$dir/probe"; exit $?) >/dev/null 2>&1; then
  echo "this machine runs no 32-bit x86 code (its kernel offers no 32-bit code segment)" >"$dir/unavailable"
  exit 0
fi
echo "setup: fetching Wine's 32-bit DLLs (libwine:i386 $version)"
apt_dir=$dir/apt
rm -rf "$apt_dir" "$dir/dlls.new"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dir/dlls.new"
options=(-q -o APT::Architectures::=i386 -o APT::Architecture=i386 -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache" -o Dir::State::status=/dev/null)
[ "$(id -u)" -eq 0 ] && options+=(-o APT::Sandbox::User=root)
apt-get "${options[@]}" update >/dev/null
(cd "$apt_dir" && apt-get "${options[@]}" download "libwine:i386=$version" >/dev/null)
dpkg-deb --fsys-tarfile "$apt_dir"/libwine_*_i386.deb |
  tar -C "$dir/dlls.new" -x --strip-components=5 ./usr/lib/i386-linux-gnu/wine/i386-windows
[ -f "$dir/dlls.new/i386-windows/kernel32.dll" ] || { echo "wow64-dlls: no kernel32.dll in the package" >&2; exit 1; }
echo "$version" >"$dir/dlls.new/version"
rm -rf "$dir/dlls" "$apt_dir"
mv "$dir/dlls.new" "$dir/dlls"
