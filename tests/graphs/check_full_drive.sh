#!/usr/bin/env bash
# Each writer on a drive that fills up: mounts a small tmpfs for each (as root, as CI runs; a
# run without root is skipped), runs full_drive_tests under Wine with the output folder (the
# drives below it) as Wine sees it, then reads every file it listed with ffprobe: the part
# written before the drive filled must read, with pictures and sound where recorded.
set -euo pipefail
. "$(dirname "$0")/../support/recorded_files.sh"
exe=$1
if [ "$(id -u)" != 0 ]; then
  echo "check_full_drive: needs root to mount the small drives; skipped"
  exit 77
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-full-drive.XXXXXX")
drives=()
cleanup() {
  local d
  for d in "${drives[@]}"; do umount "$d" 2>/dev/null || umount -l "$d" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT
# drive:size. The graphs fill theirs in seconds at 8 Mbit/s, WAV Dest at 1.4 Mbit/s; the join's
# drive holds less than either input.
for spec in asf:1m avi:1536k mpeg:1536k wav:256k vgasf:1m vgavi:1m vgmpeg:1m join:512k; do
  d=$out/${spec%%:*}
  mkdir "$d"
  mount -t tmpfs -o "size=${spec#*:}" tmpfs "$d"
  drives+=("$d")
done
TAVLO_GRAPHS_OUT="Z:${out//\//\\}" "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1
[ -f "$out/expect.txt" ] || { echo "check_full_drive: the tests listed no files" >&2; exit 1; }

while read -r line; do
  [ -n "$line" ] || continue
  parse_fields "$line"
  name=${want[file]}
  file=$out/$name
  [ -s "$file" ] || { fail "$name: missing or empty"; continue; }
  summary="$name: $(stat -c %s "$file") bytes"
  for kind in video audio; do
    [ "${want[$kind]}" = 1 ] || continue
    packets=$(ffprobe </dev/null -v error -count_packets -select_streams "${kind:0:1}:0" \
      -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$file") ||
      { fail "$name: ffprobe cannot read the $kind"; continue; }
    [ "${packets:-0}" -gt 0 ] 2>/dev/null || { fail "$name: no $kind read"; continue; }
    summary+=", $packets $kind packets"
  done
  echo "$summary"
done <"$out/expect.txt"
finish_checks check_full_drive "every writer reported the full drive and left a readable file"
