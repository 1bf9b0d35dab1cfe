#!/usr/bin/env bash
# Each writer on a drive that fills up: mounts a small tmpfs for each (as root, as CI runs; a
# run without root is skipped), runs full_drive_tests under Wine with the output folder (the
# drives below it) as Wine sees it, then reads every file it listed with ffprobe: the part
# written before the drive filled must read, with pictures and sound where recorded.
set -euo pipefail
. "$(dirname "$0")/../support/recorded_files.sh"
if [ "$(id -u)" != 0 ]; then
  echo "check_full_drive: needs root to mount the small drives; skipped"
  exit 77
fi
drives=()
# drive:size. The graphs fill theirs in seconds at 8 Mbit/s, WAV Dest at 1.4 Mbit/s; the join's
# drive holds less than either input.
set_up_out() {
  local spec d
  for spec in asf:1m avi:1536k mpeg:1536k wav:256k vgasf:1m vgavi:1m vgmpeg:1m join:512k; do
    d=$out/${spec%%:*}
    mkdir "$d"
    mount -t tmpfs -o "size=${spec#*:}" tmpfs "$d"
    drives+=("$d")
  done
}
clean_up_out() {
  local d
  for d in "${drives[@]}"; do umount "$d" 2>/dev/null || umount -l "$d" 2>/dev/null || true; done
}
run_recording_tests check_full_drive TAVLO_GRAPHS_OUT "$@"

while next_expected; do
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
